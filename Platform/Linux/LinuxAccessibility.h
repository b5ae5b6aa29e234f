#pragma once

// Other applications' accessibility trees over AT-SPI 2, spoken directly over D-Bus (GDBus), so
// that every call has a time-out of its own: a frozen application costs one time-out per call,
// never the library's process-wide 25 s.
//
// At start the client asks the session bus for the accessibility bus ("org.a11y.Bus" GetAddress),
// switches accessibility on for the session ("org.a11y.Status" IsEnabled; toolkits that start
// afterwards publish their trees), and registers for the focus and text-selection events, which
// many toolkits send only to registered listeners. The focused element is the sender of the last
// selection change when that came from the front process, else the last element that gained the
// focus in it, else what a bounded walk of the front process's active window finds focused.
//
// Roles are the bus's role numbers as they come. Rectangles are asked in screen coordinates. An
// element's process is its bus connection's, as the accessibility bus tells it.
//
// Questions that do not wait on each other's answers go out together and their answers are waited
// for together (a text snapshot, a range's rectangle, an element's states with its children or its
// parent on a walk), so that they cost one round trip and at most one time-out. Every question also
// costs the application a turn of its loop, so a snapshot asks only what decides something: with a
// selection, its role, states and range, then the range's text and rectangle; the characters'
// rectangles only from connections known to answer a range's with nothing; the frame and the caret
// only where no text is selected. The windows of an application are asked one by one: the first is
// most often the active one.
//
// Each process's application element is kept once found, until its connection leaves the bus, the
// registry's list of applications changes or a question finds it gone; so is the finding that a
// process has none (an X terminal, whose every selection would ask the registry again), until the
// registry's list changes.
//
// Thread contract: calls from any thread (GDBus calls are thread-safe, each batch waits in a main
// context of its own; the process and application caches and the event record are guarded by
// lock_). Events are taken in on a thread of the client's own. Without a session bus or an
// accessibility bus every read gives nothing.

#include "Base/Mutex.h"
#include "Platform/Accessibility.h"

#include <atomic>
#include <map>
#include <memory>
#include <set>
#include <string_view>
#include <thread>

struct _GDBusConnection;
struct _GMainContext;
struct _GMainLoop;

namespace velmo {

namespace Platform {

class LinuxAccessibility : public Accessibility {
public:
    struct Options {
        // Where the session bus is; none: the environment's.
        std::optional<std::string> sessionBusAddress;
        // How long the session bus may take to name the accessibility bus.
        std::chrono::milliseconds connectTimeout{1000};
    };

    LinuxAccessibility();
    explicit LinuxAccessibility(Options options);
    ~LinuxAccessibility() override;
    LinuxAccessibility(const LinuxAccessibility&) = delete;
    LinuxAccessibility& operator=(const LinuxAccessibility&) = delete;

    // The shortcut in a toolkit's key binding text ("Ctrl+C", "<Control>c", "c;<Alt>e:c;<Control>c").
    static std::optional<MenuShortcut> parseKeyBinding(std::string_view binding);

    void setTimeout(std::chrono::milliseconds timeout) override {
        timeout_ = static_cast<int>(timeout.count());
    }
    bool available() override { return bus_ != nullptr; }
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

    // The element's state bits (AT-SPI's state numbers).
    std::optional<std::uint64_t> states(const AccessibleElement& element);

private:
    struct Reply;
    class Batch;

    Reply call(const AccessibleElement& element, const char* interface, const char* method, void* parameters,
               const char* replyType);
    // Drops what is known of a connection that left the bus.
    void forget(const std::string& bus);
    void forgetApplications();
    std::optional<AccessibleElement> property(const AccessibleElement& element, const char* name);
    std::optional<AccessibleElement> walkForFocus(std::int32_t processIdentifier);
    void noteEvent(const char* sender, const char* path, const char* member, const char* detail, int detail1);

    std::atomic<int> timeout_{250};
    _GDBusConnection* bus_ = nullptr;
    _GMainContext* context_ = nullptr;
    _GMainLoop* loop_ = nullptr;
    std::thread eventThread_;
    std::vector<unsigned> subscriptions_;

    Mutex lock_;
    std::map<std::string, std::int32_t> processes_ GUARDED_BY(lock_);
    std::map<std::int32_t, AccessibleElement> applications_ GUARDED_BY(lock_);
    // Processes the registry's list held no application of, and that list's changes so far: a
    // finding is kept only when the list did not change while it was made.
    std::set<std::int32_t> withoutApplication_ GUARDED_BY(lock_);
    std::uint64_t applicationListChanges_ GUARDED_BY(lock_) = 0;
    // Connections that answered a range's rectangle with nothing: their characters' rectangles are
    // asked with the range's from then on.
    std::set<std::string> emptyRangeAnswers_ GUARDED_BY(lock_);
    std::optional<AccessibleElement> lastFocused_ GUARDED_BY(lock_);
    std::optional<AccessibleElement> lastSelectionChange_ GUARDED_BY(lock_);
};

} // namespace Platform

} // namespace velmo
