/*
 * Finds out what the user has selected in the front application and delivers it, with a place on
 * screen, to a callback. A read first asks sources that change nothing: the focused element's
 * text, the web page, a clipboard or primary selection filled during the gesture. If those are not
 * enough, it has the application copy, by key or by its menu's Copy item, watches the clipboard's
 * change count for the answer and puts the user's clipboard back. Synthetic copies run one at a
 * time through `inFlight_`, and later requests queue behind the current one. The same
 * accessibility source also serves click probes, the selection's HTML and the front browser page;
 * its timeout is shared state, so the reads set it before they ask.
 */
#include "VelmoLogic/Controller/SelectionReader.h"

#include "Actions/PasteboardSnapshot.h"
#include "Actions/SpellingCheck.h"
#include "Base/Text.h"
#include "Capture/FocusPastePolicy.h"
#include "Selection/EditableCheck.h"
#include "Selection/SelectionGate.h"
#include "Selection/TerminalCheck.h"
#include "VelmoLogic/Controller/SelectionHTML.h"

#include <algorithm>

namespace velmo {

using Platform::AccessibleElement;
using Platform::RunningApplication;

namespace {

bool isBlank(const std::string& text) {
    return Text::trimmed(text, Text::Whitespace::whiteSpaceAndNewlines).empty();
}

// Gives the first plain text that can really be read: an item that lists the type but yields no
// data is passed over, and the next item is tried.
std::optional<std::string> pasteboardString(Platform::Pasteboard& pasteboard) {
    auto items = pasteboard.itemTypes();
    for (std::size_t item = 0; item < items.size(); ++item) {
        const auto& types = items[item];
        if (std::find(types.begin(), types.end(), Platform::PasteboardType::plainText) == types.end())
            continue;
        if (auto text = pasteboard.data(item, Platform::PasteboardType::plainText)) return text;
    }
    return std::nullopt;
}

// What a password manager or another program asked to keep out of sight is never a selection.
bool holdsHiddenType(Platform::Pasteboard& pasteboard) {
    using FocusPastePolicy::hiddenPasteboardTypes;
    // One hidden type on one item is enough to rule out the whole clipboard, even if another item
    // holds plain text.
    for (const auto& types : pasteboard.itemTypes()) {
        for (const auto& type : types) {
            if (std::find(hiddenPasteboardTypes.begin(), hiddenPasteboardTypes.end(), type) !=
                hiddenPasteboardTypes.end())
                return true;
        }
    }
    return false;
}

// Two absent identifiers compare equal, so an application without one counts as the program itself
// when the program has none either.
bool sameIdentifier(const std::optional<std::string>& a, const std::optional<std::string>& b) {
    return a == b;
}

} // namespace

// One synthetic copy waiting for the front application's answer. It holds what it needs itself, so
// that once the key is pressed the wait runs to its end (checks, restore) even without the reader.
struct SelectionReader::CopyWait {
    // `synthesizeCopy` fills this struct by position, so the order of the fields here and the
    // order of the values there must change together. The reader is held weakly: a wait does not
    // keep it alive.
    std::weak_ptr<SelectionReader> reader;
    // These three are references, so the clipboard, the key sender and the queue must outlive
    // every scheduled step, even when the reader is already gone.
    Platform::Pasteboard& pasteboard;
    KeySender& keySender;
    TaskQueue& queue;
    // Matches the wait to the reader's `inFlight_`, so that `end` clears that entry only if it
    // belongs to this copy.
    std::uint64_t id = 0;
    // The clipboard's change count just before the press. A different count later is read as the
    // answer.
    std::int64_t before = 0;
    // Empty when the caller wants the copied text to stay on the clipboard. In that case there is
    // nothing to put back, and so no late phase either.
    std::optional<PasteboardSnapshot> snapshot;
    bool restore = false;
    // The process the key went to.
    std::int32_t target = 0;
    int checks = 0;
    int lateChecks = 0;
    // Called at most once: by `end`, or by `check` when the time is up and the late phase begins.
    TextHandler done;

    // The queued task holds a shared pointer to the wait, and this is what keeps the wait alive
    // between steps. When a step schedules nothing more, the wait goes with its last task.
    void schedule(void (*step)(std::shared_ptr<CopyWait>), std::shared_ptr<CopyWait> self) {
        queue.asyncAfter(copyCheckInterval, [self, step] { step(self); });
    }

    // Looks once per interval. If `copyChecks` were 3, it would look after one, two and three
    // intervals and give up at the third look if the count had not moved.
    static void check(std::shared_ptr<CopyWait> wait) {
        ++wait->checks;
        if (wait->pasteboard.changeCount() != wait->before) {
            // Hidden content leaves `text` empty, so the caller hears that nothing came, but the
            // snapshot is put back all the same.
            std::optional<std::string> text;
            if (!holdsHiddenType(wait->pasteboard)) text = pasteboardString(wait->pasteboard);
            // The text must be taken out before this line, since restoring replaces it. Restoring
            // before `end` also means that the callback already finds the user's own clipboard.
            if (wait->snapshot) wait->snapshot->restore(wait->pasteboard);
            end(wait, std::move(text), true);
            return;
        }
        if (wait->checks < copyChecks) {
            wait->schedule(check, wait);
            return;
        }
        // Without a snapshot a late answer does no harm to anything saved, so the wait ends here.
        if (!wait->snapshot) {
            end(wait, std::nullopt, true);
            return;
        }
        // An application that answers late would leave the copied text in place of the user's: the
        // snapshot stays a while for it, and the caller learns now that nothing came.
        auto done = std::move(wait->done);
        // A moved-from `std::function` is left in an unspecified state, so it is cleared
        // explicitly. `inFlight_` stays set through the late phase, and new copies keep queuing
        // until that is over.
        wait->done = nullptr;
        if (done) done(std::nullopt);
        wait->schedule(late, wait);
    }

    // Guards the user's clipboard after the caller has been told that nothing came. Text that
    // arrives now is not delivered, only replaced by the snapshot.
    static void late(std::shared_ptr<CopyWait> wait) {
        ++wait->lateChecks;
        if (wait->pasteboard.changeCount() != wait->before) {
            auto owner = wait->pasteboard.ownerProcessIdentifier();
            // Only a change made by the process that got the key is undone. If the user copied
            // something in another program meanwhile, the owner differs and the new content stays.
            if (wait->target != 0 && owner && *owner == wait->target)
                wait->snapshot->restore(wait->pasteboard);
            end(wait, std::nullopt, false);
            return;
        }
        // The quotient is the number of late looks: a window of, say, 1000 ms with an interval of
        // 20 ms would give 50.
        if (wait->lateChecks < lateCopyWindow / copyCheckInterval) {
            wait->schedule(late, wait);
            return;
        }
        end(wait, std::nullopt, false);
    }

    // Common end of both phases. The order matters: the reader is freed first, then the key
    // sender's operation is closed, then the caller gets its answer, and the queued requests come
    // last.
    static void end(std::shared_ptr<CopyWait> wait, std::optional<std::string> text, bool deliver) {
        std::vector<std::function<void()>> waiting;
        if (auto reader = wait->reader.lock()) {
            if (reader->inFlight_ && reader->inFlight_->id == wait->id) {
                // The queue is moved out because the reset on the next line destroys it. With
                // `inFlight_` empty, a callback that asks for another copy starts it at once
                // instead of queuing behind a finished one.
                waiting = std::move(reader->inFlight_->waiting);
                reader->inFlight_.reset();
            }
        }
        // Pairs with `beginPasteboardOperation` in `synthesizeCopy`, which is called under the
        // same condition.
        if (wait->restore) wait->keySender.endPasteboardOperation(true);
        if (deliver && wait->done) wait->done(std::move(text));
        // The first queued copy to start becomes the new `inFlight_`, and the copies after it
        // queue again behind that one, so they keep their order.
        for (auto& next : waiting)
            next();
    }
};

// The reader has to be owned by a shared pointer: `weak_from_this` gives an empty pointer
// otherwise, each `lock` would fail, and the copies would report nothing.
std::shared_ptr<SelectionReader> SelectionReader::make(Environment environment) {
    return std::shared_ptr<SelectionReader>(new SelectionReader(environment));
}

SelectionReader::SelectionReader(Environment environment) : environment_(environment) {}

// --- Reading ---------------------------------------------------------------------------------

void SelectionReader::read(std::optional<Point> point, std::optional<std::int64_t> pasteboardCountAtDown,
                           std::optional<std::int64_t> primaryCountAtDown,
                           const std::optional<RunningApplication>& front, SelectionHandler done,
                           std::optional<SelectionReadAhead> ahead) {
    // The main thread waits for these answers: briefly.
    environment_.accessibility.setTimeout(selectionTimeout);
    // X11 has no secure keyboard entry: password fields are told by their role below.
    const auto& app = front;
    // With no known front application, or with the program itself in front, there is no selection
    // to report.
    if (!app || sameIdentifier(app->identifier, environment_.ownIdentifier)) return done(std::nullopt);

    // A read made ahead of time is used only if `holds` confirms it; otherwise everything is read
    // again below, with the full timeouts.
    if (ahead && holds(*ahead, point, pasteboardCountAtDown, primaryCountAtDown, *app)) {
        // The pointer may have moved since: the square goes where it is now, as a read now would put it.
        if (ahead->aroundPointer && ahead->read.selection)
            ahead->read.selection->rect = squareAround(environment_.screens.mouseLocation());
        return done(std::move(ahead->read));
    }

    // `giveUp` comes back only from reads made ahead of time, so with `false` here the outcome is
    // a finished answer or one of the two copies.
    auto reads = readWithoutEffects(point, pasteboardCountAtDown, primaryCountAtDown, *app, false);
    std::weak_ptr<SelectionReader> weak = weak_from_this();
    switch (reads.next) {
    case Reads::Next::done:
    case Reads::Next::giveUp:
        return done(std::move(reads.read));
    case Reads::Next::menuCopy: {
        // The menu way is chosen only in the web page branch, which has already used the point, so
        // it is set here.
        const Point gesture = *point;
        synthesizeCopy(
            true,
            [weak, deadline = reads.deadline, front = *app] {
                // This may run later, when the copy had to queue. The weak pointer then turns a
                // vanished reader into a press that failed, and the callback gets nothing.
                auto self = weak.lock();
                return self && self->pressMenuCopy(deadline, front);
            },
            [weak, gesture, front = *app, done](std::optional<std::string> copied) {
                auto self = weak.lock();
                // A menu copy is reported as not editable and is placed at the point of the
                // gesture, since the page gave no usable text or bounds.
                if (!self || !copied || isBlank(*copied)) return done(std::nullopt);
                done(self->makeSelection(std::move(*copied), false, self->squareAround(gesture), front));
            });
        return;
    }
    case Reads::Next::keyCopy:
        synthesizeCopy(
            true,
            [weak] {
                auto self = weak.lock();
                return self && self->pressKeyUnlessTerminal(false);
            },
            [weak, bounds = reads.bounds, focused = reads.focused, facts = reads.facts, front = *app,
             done](std::optional<std::string> copied) {
                auto self = weak.lock();
                if (!self) return done(std::nullopt);
                // A copy that brought nothing becomes an empty string, which `finishRead` turns
                // into no selection. Bounds, focus and facts are those from before the key, so
                // they describe the element the user selected in.
                done(self->finishRead(copied.value_or(std::string()), bounds, focused, facts, front));
            });
        return;
    }
}

// Does the part of `read` that leaves no trace, before the gesture has settled. An empty result
// means that `read` must start afresh; a result whose `read` is empty, as for a password field, is
// a finished answer and spares the second round.
std::optional<SelectionReadAhead>
SelectionReader::readAhead(std::optional<Point> point, std::optional<std::int64_t> pasteboardCountAtDown,
                           std::optional<std::int64_t> primaryCountAtDown,
                           const std::optional<RunningApplication>& front) {
    if (!front || sameIdentifier(front->identifier, environment_.ownIdentifier)) return std::nullopt;
    // The read takes no clipboard while the program's own operation is in flight.
    if (environment_.keySender.pasteboardOperationsInFlight() > 0) return std::nullopt;
    SelectionReadAhead ahead;
    // The inputs are kept with the answer because `holds` later compares them with those of the
    // real read.
    ahead.point = point;
    ahead.pasteboardCountAtDown = pasteboardCountAtDown;
    ahead.primaryCountAtDown = primaryCountAtDown;
    ahead.front = *front;
    // Taken before the first read: a change during the reads counts as one after them.
    ahead.pasteboardCount = environment_.pasteboard.changeCount();
    ahead.primaryCount = environment_.primary.changeCount();
    auto reads = readWithoutEffects(point, pasteboardCountAtDown, primaryCountAtDown, *front, true);
    // A later read waits for its answers no shorter than a read always has.
    environment_.accessibility.setTimeout(selectionTimeout);
    // An answer that would need a copy, or that was cut short, is dropped whole; no half-read
    // facts are carried over.
    if (reads.next != Reads::Next::done) return std::nullopt;
    // The focus is kept even where nothing is selected, since `holds` compares it with the focus
    // at the time of the real read.
    ahead.focused = std::move(reads.focused);
    ahead.read = std::move(reads.read);
    ahead.aroundPointer = reads.aroundPointer;
    return ahead;
}

// Decides whether an early read still describes the screen. The comparisons within the program
// come first and the question to the application last, so a mismatch costs no call for the focus.
// Input events that came in between are not looked at here; `SelectionMonitor::inputEvents` counts
// those.
bool SelectionReader::holds(const SelectionReadAhead& ahead, std::optional<Point> point,
                            std::optional<std::int64_t> pasteboardCountAtDown,
                            std::optional<std::int64_t> primaryCountAtDown, const RunningApplication& app) {
    if (ahead.point != point || ahead.pasteboardCountAtDown != pasteboardCountAtDown ||
        ahead.primaryCountAtDown != primaryCountAtDown || ahead.front != app)
        return false;
    // An application that changes its selection takes the primary selection again; one that copies
    // moves the clipboard's count.
    if (environment_.keySender.pasteboardOperationsInFlight() > 0) return false;
    // If the count was 41 at the early read and is 42 now, something was copied in between and the
    // early answer is void, whatever the new content is.
    if (environment_.pasteboard.changeCount() != ahead.pasteboardCount) return false;
    if (environment_.primary.changeCount() != ahead.primaryCount) return false;
    // The focus moved to another element (a selection event that came in late tells of one).
    return focusedElement(app.processIdentifier) == ahead.focused;
}

// Tries the sources in order of directness and stops at the first that gives text. It presses
// nothing and writes to no clipboard: where a copy is needed, it returns `menuCopy` or `keyCopy`
// along with what the caller needs for it. With `ahead` set it uses the shorter timeouts and gives
// up wherever more time or a copy might still help.
SelectionReader::Reads SelectionReader::readWithoutEffects(std::optional<Point> point,
                                                           std::optional<std::int64_t> pasteboardCountAtDown,
                                                           std::optional<std::int64_t> primaryCountAtDown,
                                                           const RunningApplication& app, bool ahead) {
    auto& ax = environment_.accessibility;
    ax.setTimeout(ahead ? readAheadTimeout : selectionTimeout);
    Reads reads;
    // Both helpers move `reads` out, so their result has to be returned at once; `reads` must not
    // be used after either call.
    const auto ended = [&reads](SelectionRead read) {
        reads.read = std::move(read);
        return std::move(reads);
    };
    const auto giveUp = [&reads] {
        reads.next = Reads::Next::giveUp;
        return std::move(reads);
    };

    auto focused = focusedElement(app.processIdentifier);
    Platform::TextSnapshot facts;
    if (focused) facts = ax.textSnapshot(*focused);
    // Stored before the first early return, so that a finished answer of any kind carries the
    // focus it was read from.
    reads.focused = focused;
    // Comes before the clipboard and the primary selection are looked at, so a password field ends
    // the read without trying any other source.
    if (facts.role == Platform::AccessibleRole::passwordText) return ended(std::nullopt);
    // An application too slow to answer is asked nothing more: its primary selection stands in. Ahead
    // of time it may only be busy with the gesture: the read at the settle's end asks again.
    const bool slow = facts.timedOut;
    if (slow && ahead) return giveUp();
    // Dropping the focus has two effects further down: `allowsCopyFallback` refuses the key, and
    // `finishRead` reports the text as not editable.
    if (slow) focused.reset();
    std::string text = facts.text.value_or(std::string());
    std::optional<Rect> bounds = usableBounds(facts.bounds);

    if (SelectionGate::shouldSkipKeystrokeFallback(facts.role, text.empty(), point, facts.frame)) {
        // The page's walks run on deadlines, and may end at the menu's Copy item.
        if (ahead) return giveUp();
        const Point gesture = *point;
        // The page walk and the menu walk share this deadline; `pressMenuCopy` receives it through
        // `reads`.
        reads.deadline = deadlineAfter(webAreaBudget);
        auto web = readWebArea(app, focused, reads.deadline);
        switch (web.kind) {
        case WebAreaResult::Kind::text: {
            // Without bounds from the page, the place is the small square around the gesture's
            // point.
            Rect rect = web.selection.axRect.value_or(squareAround(gesture)).standardized();
            return ended(makeSelection(std::move(web.selection.text), false, rect, app));
        }
        // No page was found, so there is nothing whose selection the menu could copy. `unreadable`
        // is different: a page is there but gave no text, and its Copy item may still work.
        case WebAreaResult::Kind::noWebArea:
            return ended(std::nullopt);
        case WebAreaResult::Kind::unreadable:
            break;
        }
        if (app.isFileManager) return ended(std::nullopt);
        reads.next = Reads::Next::menuCopy;
        return reads;
    }

    // The application put the selection on the clipboard itself during the gesture.
    auto& pasteboard = environment_.pasteboard;
    // If the count was 7 at the press and is 8 now, the application copied during the gesture, and
    // its text is used without a key. While the program's own operation is in flight the change
    // could be its own, so it is not trusted then.
    if (text.empty() && pasteboardCountAtDown && environment_.keySender.pasteboardOperationsInFlight() <= 0 &&
        pasteboard.changeCount() != *pasteboardCountAtDown && !holdsHiddenType(pasteboard)) {
        if (auto copied = pasteboardString(pasteboard)) text = *copied;
    }

    // The front application took the primary selection during the gesture, or holds it and is too
    // slow to answer: its text, no key.
    if (text.empty() && (primaryCountAtDown || slow) && !app.isFileManager && app.processIdentifier != 0) {
        auto& primary = environment_.primary;
        // A known count that has not moved marks an older selection, which is not reported even if
        // the application is slow. Without a known count, which gets here only when the
        // application is slow, ownership alone decides.
        bool changed = !primaryCountAtDown || primary.changeCount() != *primaryCountAtDown;
        // The owner must be the front application: a selection taken by another program's window
        // says nothing about this gesture.
        if (changed &&
            primary.ownerProcessIdentifier() == std::optional<std::int32_t>(app.processIdentifier)) {
            // `largestText` limits the transfer itself, so an oversized selection is refused here
            // rather than in `makeSelection`.
            auto selected = primary.text(ahead ? readAheadTimeout : primaryTimeout, largestText);
            if (selected) {
                text = std::move(*selected);
            } else if (selected.error() == Platform::SelectionTextFailure::tooLarge) {
                // A copy would be as large.
                return ended(SelectionRead::tooLargeText());
            } else if (ahead) {
                // Perhaps only not answered in the shorter time.
                return giveUp();
            }
        }
    }

    // Also reached when the primary selection could not be read or was empty; the key is then the
    // last source left.
    if (text.empty() && allowsCopyFallback(focused, facts.role, app)) {
        if (ahead) return giveUp();
        reads.next = Reads::Next::keyCopy;
        reads.focused = std::move(focused);
        // `facts` and `focused` are moved out, so this branch has to return before the
        // `finishRead` call below, which uses both.
        reads.facts = std::move(facts);
        reads.bounds = bounds;
        return reads;
    }
    // May run with empty text, when no copy is allowed; `finishRead` then answers with no
    // selection.
    reads.read = finishRead(std::move(text), bounds, focused, facts, app, &reads.aroundPointer);
    return reads;
}

// Turns text from the element, the clipboard, the primary selection or a key copy into the final
// answer. `aroundPointer` may be null, as it is after a key copy, when nobody will reuse the
// result.
SelectionRead SelectionReader::finishRead(std::string text, std::optional<Rect> bounds,
                                          const std::optional<Element>& focused,
                                          const Platform::TextSnapshot& facts, const RunningApplication& app,
                                          bool* aroundPointer) {
    if (isBlank(text)) return std::nullopt;
    // A terminal's text is output, never cut or replaced by keys (those go to the running program).
    bool editable = focused && isEditable(*focused, facts) &&
                    !TerminalCheck::isTerminal(facts.role, app.identifier, app.name);
    // Lets `read` move the square to the pointer's position at that time when it reuses an early
    // answer; real bounds are left as they were read.
    if (aroundPointer) *aroundPointer = !bounds;
    Rect rect = bounds ? bounds->standardized() : squareAround(environment_.screens.mouseLocation());
    return makeSelection(std::move(text), editable, rect, app);
}

SelectionRead SelectionReader::makeSelection(std::string text, bool isEditable, Rect rect,
                                             const RunningApplication& app) {
    // Counts bytes, not characters, and a text of exactly `largestText` bytes still passes.
    if (text.size() > largestText) return SelectionRead::tooLargeText();
    // After a copy that restores, the snapshot is already back, so this describes the user's
    // clipboard and not the text just copied.
    bool pasteboardHasText = pasteboardString(environment_.pasteboard).has_value();
    // Must come before the context is built, because that moves `text` away.
    auto guesses = SpellingCheck::guesses(text, environment_.spellChecker);
    SelectionContext context(std::move(text), std::nullopt, app.identifier, app.name, isEditable,
                             pasteboardHasText, std::move(guesses));
    return Selection{std::move(context), rect};
}

// The point becomes the centre: (100, 50) gives a square from (99, 49) to (101, 51), so the result
// has an area where a bare point would have none.
Rect SelectionReader::squareAround(Point point) const {
    return {point.x - 1, point.y - 1, 2, 2};
}

// --- Accessibility reads ---------------------------------------------------------------------

std::optional<AccessibleElement> SelectionReader::focusedElement(std::int32_t frontProcess) {
    return environment_.accessibility.focusedElement(frontProcess);
}

// A caret without a selection has a range of length 0 and gives nothing, without asking for the
// text.
std::optional<std::string> SelectionReader::selectedText(const Element& element) {
    auto range = environment_.accessibility.selectedRange(element);
    if (!range || range->length() <= 0) return std::nullopt;
    return environment_.accessibility.text(element, *range);
}

std::optional<Rect> SelectionReader::usableBounds(std::optional<Rect> rect) {
    if (!rect) return std::nullopt;
    Rect r = rect->standardized();
    // One side may be zero: a rect of 0 by 18 is kept, while 0 by 0 says nothing about the place
    // and is dropped.
    bool someArea = r.width > 0 || r.height > 0;
    if (!r.isFinite() || !someArea || r.width >= boundsLimit || r.height >= boundsLimit) return std::nullopt;
    return r;
}

std::optional<Rect> SelectionReader::elementFrame(const Element& element) {
    return environment_.accessibility.frame(element);
}

bool SelectionReader::isEditable(const Element& element, const Platform::TextSnapshot& facts) {
    // An application that does not say whether the value can be set is taken to mean that it
    // cannot.
    bool settable = facts.valueSettable.value_or(false);
    // The ancestors are asked only where they decide.
    if (EditableCheck::isEditable(facts.role, settable, false)) return true;
    // The check runs with both possible ancestor answers. If it says no even with an editable
    // ancestor, the ancestors cannot matter and the application is not asked.
    if (!EditableCheck::isEditable(facts.role, settable, true)) return false;
    return environment_.accessibility.hasEditableAncestor(element).value_or(false);
}

// Tells whether Control+C may be sent at all. Anything unknown, be it the focus or the role, means
// no.
bool SelectionReader::allowsCopyFallback(const std::optional<Element>& focused,
                                         std::optional<Platform::AccessibleRole> role,
                                         const RunningApplication& app) {
    // In a file manager Control+C copies the chosen files, not text.
    if (app.isFileManager) return false;
    // Without a known focus the key could land anywhere, a terminal included.
    if (!focused) return false;
    // Text the user typed or reads, where Control+C copies the selection.
    if (!role) return false;
    using namespace Platform::AccessibleRoles;
    return isTextEntry(*role) || isStaticText(*role) || *role == Platform::AccessibleRole::documentWeb;
}

// False means that no key went out; `synthesizeCopy` then answers at once instead of waiting for a
// change that will not come.
bool SelectionReader::pressKeyUnlessTerminal(bool cut) {
    // The key sender refuses the key itself when the front application is a terminal.
    return cut ? environment_.keySender.pressCut() : environment_.keySender.pressCopy();
}

// --- Web areas -------------------------------------------------------------------------------

SelectionReader::WebAreaResult SelectionReader::readWebArea(const RunningApplication& app,
                                                            const std::optional<Element>& focused,
                                                            Time::Nanoseconds deadline) {
    auto& ax = environment_.accessibility;
    WebAreaResult answer;
    ax.setTimeout(accessibilityTimeout);
    // Blank text counts as unreadable, not as an empty selection, so the caller may still go on to
    // the menu's Copy item.
    auto readArea = [&](const Element& area) {
        auto selection = readTextMarkers(area);
        if (selection && !isBlank(selection->text)) {
            answer.kind = WebAreaResult::Kind::text;
            answer.selection = std::move(*selection);
        } else {
            answer.kind = WebAreaResult::Kind::unreadable;
        }
    };
    // The page around the focus is tried first, being a short way up. If it gives no text, the
    // window is searched from the top, which may lead to another page than the nearest one.
    if (focused) {
        if (auto area = webAreaAncestor(*focused, webAreaAncestorSteps, deadline)) {
            readArea(*area);
            if (answer.kind == WebAreaResult::Kind::text) return answer;
        }
    }
    auto application = ax.applicationElement(app.processIdentifier);
    // If the application or its window cannot be had, the result of the first attempt stands,
    // `unreadable` included.
    if (!application) return answer;
    auto window = ax.focusedWindow(*application);
    if (!window) return answer;
    int visits = 0;
    if (auto area = findWebArea(*window, deadline, visits)) {
        // Clears what the first attempt left, so the answer describes only the page found by the
        // walk.
        answer = WebAreaResult{};
        readArea(*area);
    }
    return answer;
}

// Gives the nearest page, starting with the element itself: with `maxSteps` at 1 only the element
// is looked at, not its parent.
std::optional<AccessibleElement> SelectionReader::webAreaAncestor(const Element& element, int maxSteps,
                                                                  Time::Nanoseconds deadline) {
    auto& ax = environment_.accessibility;
    Element current = element;
    for (int step = 0; step < maxSteps; ++step) {
        if (passed(deadline)) return std::nullopt;
        if (ax.role(current) == Platform::AccessibleRole::documentWeb) return current;
        auto parent = ax.parent(current);
        if (!parent) return std::nullopt;
        current = *parent;
    }
    return std::nullopt;
}

// Unlike `webAreaAncestor`, this goes on after the first match and keeps the last one, so for a
// frame inside a page it gives the outer page. When the deadline or the steps run out, the best
// match so far is returned.
std::optional<AccessibleElement> SelectionReader::pageAncestor(const Element& element,
                                                               Time::Nanoseconds deadline) {
    auto& ax = environment_.accessibility;
    std::optional<Element> page;
    Element current = element;
    for (int step = 0; step < webAreaAncestorSteps && !passed(deadline); ++step) {
        // An application that cannot say whether the page is showing is taken to show it, as in
        // `findWebArea`.
        if (ax.role(current) == Platform::AccessibleRole::documentWeb && ax.isShowing(current).value_or(true))
            page = current;
        auto parent = ax.parent(current);
        if (!parent) break;
        current = *parent;
    }
    return page;
}

// Searches depth first, in the order of the children. `visits` is shared by the whole recursion,
// so `webAreaVisits` limits the elements of the entire walk and not those of one branch.
std::optional<AccessibleElement> SelectionReader::findWebArea(const Element& element,
                                                              Time::Nanoseconds deadline, int& visits) {
    auto& ax = environment_.accessibility;
    if (visits >= webAreaVisits || passed(deadline)) return std::nullopt;
    ++visits;
    if (ax.role(element) == Platform::AccessibleRole::documentWeb) {
        // Firefox keeps the page of every loaded tab in the window's tree; those behind the front
        // tab are not showing, and nothing inside them is.
        if (!ax.isShowing(element).value_or(true)) return std::nullopt;
        return element;
    }
    auto children = ax.children(element);
    if (!children) return std::nullopt;
    for (const auto& child : *children) {
        // Once the budget is spent, the remaining siblings are left alone. An empty result can
        // therefore mean that the search was cut short, not just that there is no page.
        if (visits >= webAreaVisits || passed(deadline)) return std::nullopt;
        if (auto found = findWebArea(child, deadline, visits)) return found;
    }
    return std::nullopt;
}

std::optional<SelectionReader::WebSelection> SelectionReader::readTextMarkers(const Element& area) {
    auto& ax = environment_.accessibility;
    auto range = ax.selectedRange(area);
    if (!range) return std::nullopt;
    auto text = ax.text(area, *range);
    if (!text) return std::nullopt;
    WebSelection selection{std::move(*text), std::nullopt};
    // Both sides must differ from zero here, so a rect of 0 by 18 is left out and the caller falls
    // back to the gesture's point. A negative side passes, and `readWithoutEffects` standardizes
    // the rect afterwards.
    if (auto rect = ax.bounds(area, *range); rect && rect->width != 0 && rect->height != 0)
        selection.axRect = *rect;
    return selection;
}

// --- Synthetic copies ------------------------------------------------------------------------

void SelectionReader::synthesizeCopy(bool restore, std::function<bool()> press, TextHandler done) {
    // Two copies at once would watch the same change count and take each other's answer or restore
    // for their own. The request is therefore repeated in full when the current copy ends, with a
    // fresh snapshot and count.
    if (inFlight_) {
        std::weak_ptr<SelectionReader> weak = weak_from_this();
        inFlight_->waiting.push_back(
            [weak, restore, press = std::move(press), done = std::move(done)]() mutable {
                if (auto self = weak.lock())
                    self->synthesizeCopy(restore, std::move(press), std::move(done));
                else
                    done(std::nullopt);
            });
        return;
    }
    // Comes before the snapshot and the count, so that a clipboard change made by this call is
    // part of what gets saved and is not mistaken for the application's answer.
    environment_.keySender.restorePasteboardNow();
    std::optional<PasteboardSnapshot> snapshot;
    if (restore) snapshot = PasteboardSnapshot(environment_.pasteboard);
    // Has to be read before the press: an application that answers quickly could otherwise change
    // the clipboard first, and its copy would go unnoticed.
    std::int64_t before = environment_.pasteboard.changeCount();
    // Also asked before the press, to know whose late answer `late` may undo. If no application is
    // known, the target is 0 and nothing is undone late.
    auto front = environment_.frontApplication.frontApplication();
    // Nothing has been registered yet, so a press that failed needs no clean-up and does not hold
    // up the next copy.
    if (!press()) return done(std::nullopt);
    if (restore) environment_.keySender.beginPasteboardOperation();
    // The values follow the field order of `CopyWait`; the two zeros in a row are `checks` and
    // `lateChecks`.
    auto wait = std::make_shared<CopyWait>(
        CopyWait{weak_from_this(), environment_.pasteboard, environment_.keySender, environment_.mainQueue,
                 nextCopyId_++, before, std::move(snapshot), restore, front ? front->processIdentifier : 0, 0,
                 0, std::move(done)});
    inFlight_ = std::make_unique<InFlight>();
    inFlight_->id = wait->id;
    wait->schedule(CopyWait::check, wait);
}

// With `restore` false the copied text stays on the clipboard after `done` has received it.
void SelectionReader::copySelection(bool restore, TextHandler done) {
    std::weak_ptr<SelectionReader> weak = weak_from_this();
    synthesizeCopy(
        restore,
        [weak] {
            auto self = weak.lock();
            return self && self->pressKeyUnlessTerminal(false);
        },
        std::move(done));
}

// Goes the same way as a copy: the cut text is read from the clipboard, and with `restore` the
// user's former content is put back afterwards.
void SelectionReader::cutSelection(bool restore, TextHandler done) {
    std::weak_ptr<SelectionReader> weak = weak_from_this();
    synthesizeCopy(
        restore,
        [weak] {
            auto self = weak.lock();
            return self && self->pressKeyUnlessTerminal(true);
        },
        std::move(done));
}

// Runs `then` at once or when the current copy ends. The late phase counts as well, so this can be
// some time after that copy's caller got its answer.
void SelectionReader::whenNoCopyInFlight(std::function<void()> then) {
    if (!inFlight_) return then();
    inFlight_->waiting.push_back(std::move(then));
}

// --- Menu Copy item --------------------------------------------------------------------------

bool SelectionReader::pressMenuCopy(Time::Nanoseconds deadline, const RunningApplication& app) {
    // The page walk may have used up the deadline, or the copy may have waited in the queue, so
    // the menu walk is granted at least `menuWalkMinimum` from now.
    deadline = std::max(deadline, deadlineAfter(menuWalkMinimum));
    auto item = findCopyMenuItem(app, deadline);
    if (!item) return false;
    switch (environment_.accessibility.press(*item)) {
    // In these two cases nothing was pressed, so there is no copy to wait for.
    case Platform::PressOutcome::unsupported:
    case Platform::PressOutcome::invalidElement:
        return false;
    case Platform::PressOutcome::pressed:
    case Platform::PressOutcome::timedOut:
    case Platform::PressOutcome::failed:
        // A press that timed out may still have copied: the wait looks.
        return true;
    }
    return true;
}

// An empty result covers a spent budget as well as a failed read. The count goes up before the
// call, so a failed read is paid for too.
std::optional<std::vector<AccessibleElement>>
SelectionReader::menuChildren(const Element& element, Time::Nanoseconds deadline, int& reads) {
    if (passed(deadline) || reads >= menuReadBudget) return std::nullopt;
    ++reads;
    return environment_.accessibility.children(element);
}

// Past the deadline the fields are left at their defaults, so a candidate can be incomplete. These
// questions are not added to `reads`; the deadline limits them.
MenuCopyFinder::Candidate SelectionReader::candidate(const Element& item, Time::Nanoseconds deadline) {
    MenuCopyFinder::Candidate candidate;
    if (!passed(deadline)) {
        if (auto shortcut = environment_.accessibility.menuShortcut(item)) {
            candidate.cmdChar = shortcut->character;
            candidate.modifiers = shortcut->modifiers;
        }
    }
    if (!passed(deadline)) candidate.enabled = environment_.accessibility.isEnabled(item).value_or(false);
    return candidate;
}

// Searches in three rounds: each menu is judged by its fingerprint as soon as it is read, then all
// collected menus are judged together, and submenus come last because they cost a further read for
// each item.
std::optional<AccessibleElement> SelectionReader::findCopyMenuItem(const RunningApplication& app,
                                                                   Time::Nanoseconds deadline) {
    auto& ax = environment_.accessibility;
    ax.setTimeout(accessibilityTimeout);
    auto application = ax.applicationElement(app.processIdentifier);
    if (!application || passed(deadline)) return std::nullopt;
    // Starts at 1 to account for the menu bar read that follows.
    int reads = 1;
    auto bar = ax.menuBar(*application);
    if (!bar) return std::nullopt;
    auto top = menuChildren(*bar, deadline, reads);
    if (!top) return std::nullopt;

    // The two lists grow together, so one index names the same menu in both. Menus that could not
    // be read are in neither, so the index is not the position in the menu bar.
    std::vector<std::vector<Element>> menuItems;
    std::vector<std::vector<MenuCopyFinder::Candidate>> menuCandidates;
    bool exhausted = false;
    for (const auto& topItem : *top) {
        if (passed(deadline) || reads >= menuReadBudget) {
            exhausted = true;
            break;
        }
        ++reads;
        auto menus = ax.children(topItem);
        // An entry without a menu is passed over. Of several children only the first is taken as
        // the menu.
        if (!menus || menus->empty()) continue;
        if (passed(deadline) || reads >= menuReadBudget) continue;
        ++reads;
        auto items = ax.children(menus->front());
        if (!items) continue;
        std::vector<MenuCopyFinder::Candidate> candidates;
        for (const auto& item : *items) {
            if (passed(deadline) || reads >= menuReadBudget) {
                // A menu read only in part is dropped, not judged: its list of candidates would
                // stop in the middle.
                exhausted = true;
                break;
            }
            candidates.push_back(candidate(item, deadline));
        }
        if (exhausted) break;
        auto outcome = MenuCopyFinder::fingerprintOutcome(candidates);
        menuItems.push_back(*items);
        menuCandidates.push_back(std::move(candidates));
        if (outcome.kind == MenuCopyFinder::FingerprintOutcome::Kind::matched) {
            // A match settles the matter even without an index: the search then ends with nothing
            // instead of going on to the broader rounds.
            if (outcome.index) return (*items)[*outcome.index];
            return std::nullopt;
        }
    }
    // The search is told whether the budget ran out before all menus were read. A result of (1, 4)
    // means the fifth item of the second menu collected.
    if (auto found = MenuCopyFinder::copyItem(menuCandidates, exhausted))
        return menuItems[found->first][found->second];
    for (const auto& items : menuItems) {
        if (passed(deadline) || reads >= menuReadBudget) return std::nullopt;
        if (auto found = findCopyItemInSubmenus(items, deadline, reads)) return found;
    }
    return std::nullopt;
}

// Goes one level down from the given items. `reads` continues the caller's count, so the budget
// covers the bar, the menus and the submenus together.
std::optional<AccessibleElement> SelectionReader::findCopyItemInSubmenus(const std::vector<Element>& items,
                                                                         Time::Nanoseconds deadline,
                                                                         int& reads) {
    auto& ax = environment_.accessibility;
    for (const auto& item : items) {
        if (passed(deadline) || reads >= menuReadBudget) return std::nullopt;
        ++reads;
        auto submenus = ax.children(item);
        if (!submenus) continue;
        for (const auto& submenu : *submenus) {
            if (passed(deadline) || reads >= menuReadBudget) return std::nullopt;
            ++reads;
            auto subitems = ax.children(submenu);
            if (!subitems) continue;
            std::vector<MenuCopyFinder::Candidate> candidates;
            for (const auto& subitem : *subitems) {
                // Leaves before the index search, so a submenu is judged only with all of its
                // items.
                if (passed(deadline) || reads >= menuReadBudget) return std::nullopt;
                candidates.push_back(candidate(subitem, deadline));
            }
            if (auto index = MenuCopyFinder::indexOfCopyItem(candidates)) return (*subitems)[*index];
        }
    }
    return std::nullopt;
}

// --- Clicks ----------------------------------------------------------------------------------

std::optional<ClickProbe> SelectionReader::probeClick(Point at) {
    auto& ax = environment_.accessibility;
    ax.setTimeout(accessibilityTimeout);
    auto app = environment_.frontApplication.frontApplication();
    if (!app || sameIdentifier(app->identifier, environment_.ownIdentifier)) {
        // Forgets the focus, so that the next click in another application is not taken for a
        // second click in the same element.
        lastClickFocus_.reset();
        return std::nullopt;
    }
    auto focused = focusedElement(app->processIdentifier);
    // The old focus is put aside before it is overwritten; `sameElementAsBefore` compares the two
    // below. The field is updated even when nothing has the focus, so the click after that finds
    // no previous element.
    auto previous = lastClickFocus_;
    lastClickFocus_ = focused;
    if (!focused) return std::nullopt;

    ClickProbe probe;
    auto selected = selectedText(*focused);
    if (selected && !selected->empty()) {
        probe.hasSelection = true;
    } else if (auto range = ax.selectedRange(*focused)) {
        // Some elements give a range but no text for it; a range of at least one character still
        // counts as a selection.
        probe.hasSelection = range->length() >= 1;
    }

    // Stays empty when no element was found at the point, which the check below can tell apart
    // from a list of roles.
    std::optional<EditableCheck::Roles> hitRoles;
    bool hitEditableAncestor = false;
    std::optional<Element> hit;
    if (auto application = ax.applicationElement(app->processIdentifier))
        hit = ax.elementAtPoint(*application, at);
    if (hit) {
        hitRoles.emplace();
        hitRoles->push_back(ax.role(*hit));
        Element current = *hit;
        // The roles run from the element that was hit outwards. With `hitAncestors` at 3 the list
        // would hold at most four roles: the element and three parents.
        for (int step = 0; step < hitAncestors; ++step) {
            auto parent = ax.parent(current);
            if (!parent) break;
            hitRoles->push_back(ax.role(*parent));
            current = *parent;
        }
        hitEditableAncestor = ax.hasEditableAncestor(*hit).value_or(false);
    }
    probe.isEditable =
        EditableCheck::isClickedTextInput(ax.role(*focused), ax.hasEditableAncestor(*focused).value_or(false),
                                          hitRoles, hitRoles.has_value() && hitEditableAncestor);
    probe.isSecure = ax.role(*focused) == Platform::AccessibleRole::passwordText;
    // False on the first click, when there is no previous focus to compare with.
    probe.sameElementAsBefore = previous && *previous == *focused;
    probe.fieldFrame = elementFrame(*focused);
    return probe;
}

// --- HTML and browser page -------------------------------------------------------------------

std::optional<std::string> SelectionReader::selectedHTML() {
    auto& ax = environment_.accessibility;
    ax.setTimeout(accessibilityTimeout);
    auto app = environment_.frontApplication.frontApplication();
    // The process is given as 0 when no front application is known.
    auto focused = focusedElement(app ? app->processIdentifier : 0);
    if (!focused) return std::nullopt;
    auto range = ax.selectedRange(*focused);
    // A caret without a selection gives no HTML, not an empty document.
    if (!range || range->length() <= 0) return std::nullopt;
    auto runs = ax.attributeRuns(*focused, *range);
    if (!runs) return std::nullopt;
    return SelectionHTML::document(*runs);
}

// Asks accessibility for the page first. If there is no front application, no page in the tree, or
// a page with neither address nor title, it falls back to `BrowserPageScript` with the caller's
// `bundleID`.
SelectionReader::PageResult SelectionReader::frontBrowserPage(const std::optional<std::string>& bundleID) {
    auto& ax = environment_.accessibility;
    ax.setTimeout(accessibilityTimeout);
    if (auto app = environment_.frontApplication.frontApplication()) {
        // The page the focus lies in is a few steps up from it, where a walk of a big browser
        // window (Chromium's holds over a hundred elements before the page) may take all of the
        // budget; the walk is for a focus elsewhere, such as the address field.
        auto focused = focusedElement(app->processIdentifier);
        // One deadline serves both ways of finding the page, so time spent going up from the focus
        // is taken off the walk down the window.
        const auto deadline = deadlineAfter(webAreaBudget);
        std::optional<Element> area;
        if (focused) area = pageAncestor(*focused, deadline);
        if (!area) {
            std::optional<Element> window;
            if (auto application = ax.applicationElement(app->processIdentifier))
                window = ax.focusedWindow(*application);
            int visits = 0;
            if (window) area = findWebArea(*window, deadline, visits);
        }
        if (area) {
            PageResult page;
            if (auto attributes = ax.documentAttributes(*area)) {
                // Firefox names the address "DocURL", Chromium "URI".
                for (const char* key : {"DocURL", "URL", "URI"}) {
                    // The first key with a non-empty value wins; an empty "DocURL" does not stop
                    // the search from trying "URL" and "URI".
                    if (auto found = attributes->find(key);
                        found != attributes->end() && !found->second.empty()) {
                        page.url = found->second;
                        break;
                    }
                }
            }
            page.title = ax.name(*area);
            // A title alone is enough. The missing part is then filled with an empty string, so a
            // page returned from here has both fields set.
            if (page.url || (page.title && !page.title->empty())) {
                if (!page.url) page.url = std::string();
                if (!page.title) page.title = std::string();
                return page;
            }
        }
    }
    return BrowserPageScript::run(bundleID);
}

} // namespace velmo
