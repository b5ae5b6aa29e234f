#pragma once

// Reads what the user just selected in the front application: the text, whether it lies in an
// editable element, its spelling guesses and its rectangle on screen, beside which the bar goes.
// The accessibility tree answers first; when it gives no text, the reader reads a web page's
// selection or presses the application's own Copy menu item (when the focused field lies away from
// the gesture), or takes what the application put on the clipboard or the primary selection during
// the gesture, or provokes a copy with Control+C. A copy made for reading puts the user's clipboard
// back. A text longer than `largestText` bytes, or one whose owner sends more than the platform
// reads, is not taken: the read says it is too large. The reader also inspects clicks for the paste
// offer and owns the one synthetic-copy mechanism that extension actions' copy and cut steps share.
//
// The focused element is asked for its selection in one snapshot (`Accessibility::textSnapshot`)
// under a short time-out (0.1 s): an application that does not answer within it is asked nothing
// more, and its primary selection stands in. Every other accessibility read is bounded by the
// time-out in force (0.25 s); every tree or menu walk by a deadline and a count. A key is pressed only when
// the focus is known, never in the file manager, and never into a terminal (the key sender refuses: Control+C
// would interrupt the program running in it); a terminal's selection is never editable.
//
// A read can be made ahead, while the gesture that made the selection settles (`readAhead`): of
// reads alone, with a shorter time-out, and kept with what it depends on (the clipboard's and the
// primary selection's change counts, the focused element). The read at the settle's end takes its
// result only while all of that is as it was, and reads anew otherwise.
//
// Thread contract: main thread only. Waits are delayed items on the main queue; each holds the
// reader weakly. The environment's services must outlive the reader.

#include "Actions/KeySender.h"
#include "Base/Geometry.h"
#include "Base/Queue.h"
#include "Base/Time.h"
#include "Platform/Accessibility.h"
#include "Platform/FrontApplication.h"
#include "Platform/Pasteboard.h"
#include "Platform/PrimarySelection.h"
#include "Platform/Screens.h"
#include "Platform/SpellChecker.h"
#include "Run/BrowserPageScript.h"
#include "Selection/MenuCopyFinder.h"
#include "Selection/SelectionContext.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace velmo {

// A read selection and its rectangle on screen.
struct Selection {
    SelectionContext context;
    Rect rect;
};

// What a read found: a selection, nothing, or a selection too large to take, of which the user is
// told rather than left without a bar and without a word.
struct SelectionRead {
    // Implicit, so that a read ends with `done(std::nullopt)` or `done(selection)`.
    SelectionRead() = default;
    SelectionRead(std::nullopt_t) {}
    SelectionRead(Selection found) : selection(std::move(found)) {}
    static SelectionRead tooLargeText() {
        SelectionRead read;
        read.tooLarge = true;
        return read;
    }

    std::optional<Selection> selection;
    bool tooLarge = false;
};

// A read made ahead of its time (`SelectionReader::readAhead`), and what it stands on: a later read
// of the same gesture and application takes its result while these still hold.
struct SelectionReadAhead {
    // What it was read for.
    std::optional<Point> point;
    std::optional<std::int64_t> pasteboardCountAtDown;
    std::optional<std::int64_t> primaryCountAtDown;
    Platform::RunningApplication front;
    // What it was read from: the change counts taken before its first read, and the focused element.
    std::int64_t pasteboardCount = 0;
    std::int64_t primaryCount = 0;
    std::optional<Platform::AccessibleElement> focused;
    SelectionRead read;
    // The selection has no rectangle of its own: the square goes around the pointer where it is
    // when the read is taken.
    bool aroundPointer = false;
};

// What a click found, for the paste offer.
struct ClickProbe {
    bool isEditable = false;
    bool hasSelection = false;
    bool isSecure = false;
    bool sameElementAsBefore = false;
    std::optional<Rect> fieldFrame;
    friend bool operator==(const ClickProbe&, const ClickProbe&) = default;
};

class SelectionReader : public std::enable_shared_from_this<SelectionReader> {
public:
    struct Environment {
        Platform::Accessibility& accessibility;
        Platform::FrontApplication& frontApplication;
        Platform::Pasteboard& pasteboard;
        Platform::PrimarySelection& primary;
        Platform::Screens& screens;
        Platform::SpellChecker& spellChecker;
        KeySender& keySender;
        TaskQueue& mainQueue;
        const Time::Clock& clock;
        // The program's own application identifier: it never reads itself.
        std::optional<std::string> ownIdentifier;
    };

    using SelectionHandler = std::function<void(SelectionRead)>;
    using TextHandler = std::function<void(std::optional<std::string>)>;
    using PageResult = BrowserPageScript::Page;

    static constexpr std::chrono::milliseconds accessibilityTimeout{250};
    // For the focused element's snapshot, which the main thread waits for.
    static constexpr std::chrono::milliseconds selectionTimeout{100};
    static constexpr std::chrono::milliseconds webAreaBudget{150};
    static constexpr int webAreaAncestorSteps = 40;
    static constexpr int webAreaVisits = 300;
    static constexpr double boundsLimit = 10000;
    static constexpr int copyChecks = 25;
    static constexpr std::chrono::milliseconds copyCheckInterval{20};
    // A restoring copy that saw no change keeps its snapshot this long for a late answer.
    static constexpr std::chrono::milliseconds lateCopyWindow{2000};
    // For the answer of the primary selection's owner, and for each part of a long answer.
    static constexpr std::chrono::milliseconds primaryTimeout{250};
    // For each answer a read made ahead waits for: an application slower than that is read again
    // at the settle's end, as if nothing had been read ahead.
    static constexpr std::chrono::milliseconds readAheadTimeout{10};
    // Selections longer than this (in bytes) are not taken: the read says they are too large.
    static constexpr std::size_t largestText = 1 << 20;
    static constexpr std::chrono::milliseconds menuWalkMinimum{150};
    static constexpr int menuReadBudget = 400;
    static constexpr int hitAncestors = 4;

    static std::shared_ptr<SelectionReader> make(Environment environment);
    SelectionReader(const SelectionReader&) = delete;
    SelectionReader& operator=(const SelectionReader&) = delete;

    // `point` on screen (absent for the hot key and a select-all by key); the
    // counts of the clipboard and the primary selection at the press, given only with a point;
    // `front`, the front application as the caller found it for this selection, whose selection is
    // read (the reader does not ask again: the caller's checks and the read see one application).
    // Nothing is read without one. `ahead`, a read made ahead for the same gesture: its result is
    // taken, without a read, where it was made for these same arguments and the clipboard, the
    // primary selection and the focused element are as they were then.
    void read(std::optional<Point> point, std::optional<std::int64_t> pasteboardCountAtDown,
              std::optional<std::int64_t> primaryCountAtDown,
              const std::optional<Platform::RunningApplication>& front, SelectionHandler done,
              std::optional<SelectionReadAhead> ahead = std::nullopt);
    // The read `read` would make with the same arguments, made now and of reads alone: the focused
    // element's snapshot, the clipboard and the primary selection. Nothing where the read would go
    // on to a step with effects (a copy key, the menu's Copy item) or to the walk of a web page,
    // where the application does not answer within `readAheadTimeout`, where the primary selection
    // cannot be read, while a pasteboard operation of the program is in flight, and where there is
    // no application to read.
    std::optional<SelectionReadAhead> readAhead(std::optional<Point> point,
                                                std::optional<std::int64_t> pasteboardCountAtDown,
                                                std::optional<std::int64_t> primaryCountAtDown,
                                                const std::optional<Platform::RunningApplication>& front);
    std::optional<ClickProbe> probeClick(Point at);

    // Runs `press` once no other synthetic copy is in flight and hands over what the front
    // application put on the clipboard, or nothing. With `restore`, the clipboard comes back.
    void synthesizeCopy(bool restore, std::function<bool()> press, TextHandler done);
    void copySelection(bool restore, TextHandler done);
    void cutSelection(bool restore, TextHandler done);
    bool copyInFlight() const { return inFlight_ != nullptr; }
    // Runs `then` once no synthetic copy is in flight: at once when none is.
    void whenNoCopyInFlight(std::function<void()> then);

    // Presses the front application's menu Copy item; true when pressed.
    bool pressMenuCopy(Time::Nanoseconds deadline, const Platform::RunningApplication& app);
    std::optional<Platform::AccessibleElement> findCopyMenuItem(const Platform::RunningApplication& app,
                                                                Time::Nanoseconds deadline);

    // The focused element's selection as an HTML document; nothing without a selection.
    std::optional<std::string> selectedHTML();
    // The front browser's page: what its accessibility tree publishes, else the browser's script. The
    // page is the one the focus lies in, else the first showing page of the active window.
    PageResult frontBrowserPage(const std::optional<std::string>& bundleID);

private:
    using Element = Platform::AccessibleElement;
    struct WebSelection {
        std::string text;
        std::optional<Rect> axRect;
    };
    struct WebAreaResult {
        enum class Kind { text, noWebArea, unreadable } kind = Kind::noWebArea;
        WebSelection selection;
    };
    struct InFlight {
        std::uint64_t id = 0;
        std::vector<std::function<void()>> waiting;
    };
    struct CopyWait;

    // What the reads of a read found: the read itself, or the step that comes next.
    struct Reads {
        enum class Next {
            done,
            // The menu's Copy item, from a page that could not be read.
            menuCopy,
            // The copy key, for a focused text that gave nothing.
            keyCopy,
            // Only ahead: what was read could change or needs a step with effects.
            giveUp,
        } next = Next::done;
        SelectionRead read;
        bool aroundPointer = false;
        // What the steps after a copy need.
        std::optional<Element> focused;
        Platform::TextSnapshot facts;
        std::optional<Rect> bounds;
        Time::Nanoseconds deadline{};
    };

    explicit SelectionReader(Environment environment);

    // The reads of a read, up to its first step with effects; `ahead` for a read made ahead.
    Reads readWithoutEffects(std::optional<Point> point, std::optional<std::int64_t> pasteboardCountAtDown,
                             std::optional<std::int64_t> primaryCountAtDown,
                             const Platform::RunningApplication& app, bool ahead);
    // A read made ahead still holds for these arguments.
    bool holds(const SelectionReadAhead& ahead, std::optional<Point> point,
               std::optional<std::int64_t> pasteboardCountAtDown,
               std::optional<std::int64_t> primaryCountAtDown, const Platform::RunningApplication& app);
    // The selection of the text read, or nothing for a blank one; `aroundPointer` says whether its
    // rectangle is the square around the pointer.
    SelectionRead finishRead(std::string text, std::optional<Rect> bounds,
                             const std::optional<Element>& focused, const Platform::TextSnapshot& facts,
                             const Platform::RunningApplication& app, bool* aroundPointer = nullptr);
    // The selection of `text`, or too large.
    SelectionRead makeSelection(std::string text, bool isEditable, Rect rect,
                                const Platform::RunningApplication& app);
    Rect squareAround(Point point) const;

    std::optional<Element> focusedElement(std::int32_t frontProcess);
    // Bounds that make a usable rectangle.
    static std::optional<Rect> usableBounds(std::optional<Rect> bounds);
    std::optional<Rect> elementFrame(const Element& element);
    std::optional<std::string> selectedText(const Element& element);
    bool isEditable(const Element& element, const Platform::TextSnapshot& facts);
    bool allowsCopyFallback(const std::optional<Element>& focused,
                            std::optional<Platform::AccessibleRole> role,
                            const Platform::RunningApplication& app);
    // The key press of a copy or cut; false when refused for a terminal.
    bool pressKeyUnlessTerminal(bool cut);

    WebAreaResult readWebArea(const Platform::RunningApplication& app, const std::optional<Element>& focused,
                              Time::Nanoseconds deadline);
    std::optional<Element> webAreaAncestor(const Element& element, int maxSteps, Time::Nanoseconds deadline);
    // The outermost showing page above `element` (itself included): the page, not a frame inside it.
    std::optional<Element> pageAncestor(const Element& element, Time::Nanoseconds deadline);
    // The first showing page in the tree below `element`.
    std::optional<Element> findWebArea(const Element& element, Time::Nanoseconds deadline, int& visits);
    std::optional<WebSelection> readTextMarkers(const Element& area);

    std::optional<std::vector<Element>> menuChildren(const Element& element, Time::Nanoseconds deadline,
                                                     int& reads);
    MenuCopyFinder::Candidate candidate(const Element& item, Time::Nanoseconds deadline);
    std::optional<Element> findCopyItemInSubmenus(const std::vector<Element>& items,
                                                  Time::Nanoseconds deadline, int& reads);

    void checkCopy(std::shared_ptr<CopyWait> wait);
    void watchLateCopy(std::shared_ptr<CopyWait> wait);
    void finishCopy(std::uint64_t id);

    bool passed(Time::Nanoseconds deadline) const { return environment_.clock.continuousNow() >= deadline; }
    Time::Nanoseconds deadlineAfter(std::chrono::nanoseconds delay) const {
        return Time::after(environment_.clock.continuousNow(), delay);
    }

    Environment environment_;
    std::unique_ptr<InFlight> inFlight_;
    std::uint64_t nextCopyId_ = 1;
    std::optional<Element> lastClickFocus_;
};

} // namespace velmo
