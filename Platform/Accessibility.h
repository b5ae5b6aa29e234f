#pragma once

// Other applications' accessibility trees, as the selection reader and the bar's obstacle probe
// read them. Elements are named by their application's connection and their object path; roles are
// the desktop's own (`AccessibleRole`), and rectangles are in the screen space (Base/Geometry.h).
//
// Every read is bounded by the time-out in force (`setTimeout`); a read that fails, times out or
// gives a value of the wrong kind gives nothing, never an error. Foreign trees are untrusted:
// children lists are cut at `childLimit`.
//
// Implementations say their thread rule.

#include "Base/Geometry.h"
#include "Platform/AccessibleRole.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace velmo {

namespace Platform {

struct AccessibleElement {
    std::string bus;
    std::string path;
    friend bool operator==(const AccessibleElement&, const AccessibleElement&) = default;
    friend bool operator<(const AccessibleElement& a, const AccessibleElement& b) {
        return a.bus != b.bus ? a.bus < b.bus : a.path < b.path;
    }
};

// A range of a text, in characters: start inclusive, end exclusive.
struct TextSpan {
    std::int32_t start = 0;
    std::int32_t end = 0;
    std::int32_t length() const { return end - start; }
    friend bool operator==(const TextSpan&, const TextSpan&) = default;
};

// A stretch of text with one set of text attributes ("weight", "style", "underline"...).
struct AttributeRun {
    std::string text;
    std::map<std::string, std::string> attributes;
    friend bool operator==(const AttributeRun&, const AttributeRun&) = default;
};

// A menu item's shortcut: its key character and modifiers, 0 for the command key alone (Control
// on Linux), with 1 for Shift, 2 for Option, 4 for Control beside Command, 8 without Command.
struct MenuShortcut {
    std::string character;
    int modifiers = 0;
    friend bool operator==(const MenuShortcut&, const MenuShortcut&) = default;
};

enum class PressOutcome { pressed, unsupported, invalidElement, timedOut, failed };

// What the selection reader needs of the focused element, asked in one go.
struct TextSnapshot {
    std::optional<AccessibleRole> role;
    // The element's text can be typed into.
    std::optional<bool> valueSettable;
    // The selection, else the caret as an empty range.
    std::optional<TextSpan> range;
    // The text of a range that is not empty; never a password field's.
    std::optional<std::string> text;
    // The screen rectangle of the range; none for a password field.
    std::optional<Rect> bounds;
    // The element's frame; it may be left unasked where text is selected (it decides nothing there).
    std::optional<Rect> frame;
    // The application left a question unanswered within the time-out: nothing else is known, and
    // it is too slow to be asked more.
    bool timedOut = false;
};

class Accessibility {
public:
    static constexpr std::size_t childLimit = 1000;

    virtual ~Accessibility() = default;

    // Bounds every later read.
    virtual void setTimeout(std::chrono::milliseconds timeout) = 0;
    // Whether the session publishes accessibility trees at all.
    virtual bool available() = 0;

    // The element that has the keyboard focus, preferring one of the process `frontProcess` (0:
    // any); nothing when none is known.
    virtual std::optional<AccessibleElement> focusedElement(std::int32_t frontProcess) = 0;
    // The application element of a process.
    virtual std::optional<AccessibleElement> applicationElement(std::int32_t processIdentifier) = 0;
    virtual std::optional<std::int32_t> processIdentifier(const AccessibleElement& element) = 0;

    virtual std::optional<AccessibleRole> role(const AccessibleElement& element) = 0;
    virtual std::optional<std::string> name(const AccessibleElement& element) = 0;
    virtual std::optional<AccessibleElement> parent(const AccessibleElement& element) = 0;
    virtual std::optional<std::vector<AccessibleElement>> children(const AccessibleElement& element) = 0;
    virtual std::optional<Rect> frame(const AccessibleElement& element) = 0;
    virtual bool isFocused(const AccessibleElement& element) = 0;
    // Whether the element's value can be set (its text is editable); nothing when unknown.
    virtual std::optional<bool> isValueSettable(const AccessibleElement& element) = 0;
    // An ancestor within a few steps is editable (rich text, a web page's editable region).
    virtual std::optional<bool> hasEditableAncestor(const AccessibleElement& element) = 0;
    virtual std::optional<bool> isEnabled(const AccessibleElement& element) = 0;
    // Whether the element is on screen now: a page in a browser's tab behind the front one is not;
    // nothing when unknown.
    virtual std::optional<bool> isShowing(const AccessibleElement& element) = 0;

    virtual std::optional<TextSpan> selectedRange(const AccessibleElement& element) = 0;
    virtual std::optional<std::string> text(const AccessibleElement& element, TextSpan span) = 0;
    // The screen rectangle of a range of the element's text.
    virtual std::optional<Rect> bounds(const AccessibleElement& element, TextSpan span) = 0;
    // The text attributes of the range, run by run.
    virtual std::optional<std::vector<AttributeRun>> attributeRuns(const AccessibleElement& element,
                                                                   TextSpan span) = 0;
    // The element's role, editability, selection, its text and rectangle, and the element's frame:
    // a backend sends the questions that need no answer first together and waits for them together,
    // so that the whole costs a round trip or two and at most twice the time-out.
    virtual TextSnapshot textSnapshot(const AccessibleElement& element) = 0;
    // A document's own attributes (its address, its type).
    virtual std::optional<std::map<std::string, std::string>>
    documentAttributes(const AccessibleElement& element) = 0;

    // The deepest element under a screen point, walking down from `root`.
    virtual std::optional<AccessibleElement> elementAtPoint(const AccessibleElement& root, Point point) = 0;
    // The application's active window.
    virtual std::optional<AccessibleElement> focusedWindow(const AccessibleElement& application) = 0;
    // The menu bar of the application's active window.
    virtual std::optional<AccessibleElement> menuBar(const AccessibleElement& application) = 0;
    virtual std::optional<MenuShortcut> menuShortcut(const AccessibleElement& item) = 0;
    // Runs the element's default action.
    virtual PressOutcome press(const AccessibleElement& element) = 0;
};

} // namespace Platform

} // namespace velmo
