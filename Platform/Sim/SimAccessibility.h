#pragma once

// An accessibility tree a test builds node by node: roles, texts, selections, frames, menus and
// their shortcuts, the focused element and the application of each process. Every read is
// counted and may run a test's hook (to move a fake clock, say). Main thread only.

#include "Platform/Accessibility.h"

#include <functional>
#include <map>

namespace velmo {

namespace Platform {

class SimAccessibility : public Accessibility {
public:
    struct Node {
        std::optional<AccessibleRole> role;
        std::optional<std::string> name;
        std::optional<AccessibleElement> parent;
        std::optional<std::vector<AccessibleElement>> children;
        std::optional<Rect> frame;
        std::optional<bool> valueSettable;
        std::optional<bool> editableAncestor;
        std::optional<bool> enabled;
        std::optional<bool> showing;
        std::string text;
        std::optional<TextSpan> selection;
        // Per character range; the whole selection's bounds by default.
        std::optional<Rect> selectionBounds;
        std::vector<AttributeRun> runs;
        std::optional<std::map<std::string, std::string>> documentAttributes;
        std::optional<MenuShortcut> shortcut;
        std::optional<AccessibleElement> window;
        std::optional<AccessibleElement> menuBar;
        // What `elementAtPoint` answers from this node; unset: the deepest descendant, through the
        // smallest child whose frame holds the point at each level.
        std::optional<AccessibleElement> atPoint;
        PressOutcome pressOutcome = PressOutcome::pressed;
        // The element's application never answers: every read of it gives nothing, a snapshot
        // says it timed out.
        bool silent = false;
        std::int32_t processIdentifier = 0;
    };

    // Adds or replaces a node; its element is (bus, path) with `path` as given.
    AccessibleElement add(const std::string& path, Node node);
    Node& node(const AccessibleElement& element) { return nodes_[element]; }
    // Makes `child` the last child of `parent` and `parent` its parent.
    void attach(const AccessibleElement& parent, const AccessibleElement& child);

    void setFocused(std::optional<AccessibleElement> element) { focused_ = std::move(element); }
    void setApplication(std::int32_t processIdentifier, AccessibleElement element) {
        applications_[processIdentifier] = std::move(element);
    }
    void setAvailable(bool available) { available_ = available; }
    // Runs before every read.
    void setOnRead(std::function<void()> onRead) { onRead_ = std::move(onRead); }
    // Called with the element and what `press` did.
    void setOnPress(std::function<void(const AccessibleElement&)> onPress) { onPress_ = std::move(onPress); }

    int reads() const { return reads_; }
    // The paths of the elements read, in order.
    const std::vector<std::string>& readPaths() const { return readPaths_; }
    std::chrono::milliseconds timeout() const { return timeout_; }
    const std::vector<AccessibleElement>& pressed() const { return pressed_; }

    void setTimeout(std::chrono::milliseconds timeout) override { timeout_ = timeout; }
    bool available() override { return available_; }
    std::optional<AccessibleElement> focusedElement(std::int32_t frontProcess) override;
    std::optional<AccessibleElement> applicationElement(std::int32_t processIdentifier) override;
    std::optional<std::int32_t> processIdentifier(const AccessibleElement& element) override;
    std::optional<AccessibleRole> role(const AccessibleElement& element) override;
    std::optional<std::string> name(const AccessibleElement& element) override;
    std::optional<AccessibleElement> parent(const AccessibleElement& element) override;
    std::optional<std::vector<AccessibleElement>> children(const AccessibleElement& element) override;
    std::optional<Rect> frame(const AccessibleElement& element) override;
    bool isFocused(const AccessibleElement& element) override;
    std::optional<bool> isValueSettable(const AccessibleElement& element) override;
    std::optional<bool> hasEditableAncestor(const AccessibleElement& element) override;
    std::optional<bool> isEnabled(const AccessibleElement& element) override;
    std::optional<bool> isShowing(const AccessibleElement& element) override;
    std::optional<TextSpan> selectedRange(const AccessibleElement& element) override;
    std::optional<std::string> text(const AccessibleElement& element, TextSpan span) override;
    std::optional<Rect> bounds(const AccessibleElement& element, TextSpan span) override;
    std::optional<std::vector<AttributeRun>> attributeRuns(const AccessibleElement& element,
                                                           TextSpan span) override;
    TextSnapshot textSnapshot(const AccessibleElement& element) override;
    std::optional<std::map<std::string, std::string>>
    documentAttributes(const AccessibleElement& element) override;
    std::optional<AccessibleElement> elementAtPoint(const AccessibleElement& root, Point point) override;
    std::optional<AccessibleElement> focusedWindow(const AccessibleElement& application) override;
    std::optional<AccessibleElement> menuBar(const AccessibleElement& application) override;
    std::optional<MenuShortcut> menuShortcut(const AccessibleElement& item) override;
    PressOutcome press(const AccessibleElement& element) override;

private:
    // Counts the read; nothing for an element the tree lacks or whose application is silent.
    const Node* read(const AccessibleElement& element);

    std::map<AccessibleElement, Node> nodes_;
    std::map<std::int32_t, AccessibleElement> applications_;
    std::optional<AccessibleElement> focused_;
    std::chrono::milliseconds timeout_{0};
    bool available_ = true;
    std::function<void()> onRead_;
    std::function<void(const AccessibleElement&)> onPress_;
    std::vector<AccessibleElement> pressed_;
    std::vector<std::string> readPaths_;
    int reads_ = 0;
};

} // namespace Platform

} // namespace velmo
