/*
 * Sends key presses and pastes text, with both paths meeting in one posting routine that turns
 * away Control and Command presses for terminals. A key sequence lives in a shared record that
 * moves from step to step, across waits on the main queue, until its callback hears the result. A
 * restoring paste saves the pasteboard, writes its text, presses the paste key and schedules the
 * return of the saved content. The snapshot, timer and change count are set and cleared together,
 * and the operation count goes up with the first paste of a series and down when the restore is
 * settled.
 */
#include "Actions/KeySender.h"

#include "Selection/TerminalCheck.h"

#include <cstdio>

namespace velmo {

namespace {

constexpr std::string_view logSource = "KeySender";
// The focused element's role is asked with the selection reader's patience.
constexpr std::chrono::milliseconds roleTimeout{250};

std::string upperHex(std::uint64_t value) {
    // A 64-bit value takes at most 16 hex digits and the closing zero, so 24 bytes suffice. No
    // leading zeros are written: 8 gives "8", 255 gives "FF".
    char buffer[24];
    std::snprintf(buffer, sizeof buffer, "%llX", static_cast<unsigned long long>(value));
    return buffer;
}

} // namespace

// One sequence on its way: the steps still to send and what every step needs.
struct KeySender::StepRun {
    std::vector<KeyStep> steps;
    // Index of the next step, moved on before that step is handled, so that a run resumed after a
    // wait does not repeat it.
    std::size_t next = 0;
    KeyComboTarget target = KeyComboTarget::session;
    std::optional<Guard> guard;
    // Read once when the run starts and passed with every press; the guard asks for the current
    // front application separately.
    std::int32_t frontProcessIdentifier = 0;
    std::function<void(bool)> done;
};

KeySender::KeySender(Environment environment) : environment_(environment) {}

bool KeySender::readsAsControlCharacter(std::uint64_t flags) {
    return (flags & (KeyComboParser::command | KeyComboParser::control)) != 0;
}

bool KeySender::frontIsTerminal() {
    auto front = environment_.frontApplication.frontApplication();
    // Without a front application the keys reach no application window.
    if (!front) return false;
    // The names are tried first, as they are already at hand. The focused element's role, which
    // needs calls to the accessibility service, is asked only when they do not point to a
    // terminal.
    if (TerminalCheck::isTerminal(std::nullopt, front->identifier, front->name)) return true;
    auto& ax = environment_.accessibility;
    ax.setTimeout(roleTimeout);
    auto focused = ax.focusedElement(front->processIdentifier);
    return focused && TerminalCheck::isTerminal(ax.role(*focused), std::nullopt, std::nullopt);
}

bool KeySender::postEvents(std::uint16_t keyCode, std::uint64_t flags,
                           Platform::KeyEventDestination destination, std::int32_t processIdentifier) {
    // The front application is looked up only for presses with Control or Command, and before the
    // first event, so a refused press leaves no half-sent key.
    if (readsAsControlCharacter(flags) && frontIsTerminal()) {
        environment_.log.write("키 입력 거부: 터미널(code=0x" + upperHex(keyCode) + " flags=0x" +
                                   upperHex(flags) + ")",
                               logSource);
        return false;
    }
    bool all = true;
    for (const auto& event : KeyEventSequence::build(keyCode, flags)) {
        if (!environment_.poster.post(event, eventMarker, destination, processIdentifier)) {
            // Goes on after a failed event so that releases later in the list are still sent and a
            // key already down is not left held.
            all = false;
            continue;
        }
        // Only the press of the main key is held for a moment, not modifiers or releases.
        if (event.isDown && !event.isModifier)
            environment_.poster.hold(KeyEventSequence::keyHoldMilliseconds);
    }
    return all;
}

bool KeySender::pressCommandKey(std::uint16_t keyCode) {
    return postEvents(keyCode, KeyComboParser::command, Platform::KeyEventDestination::hid, 0);
}

void KeySender::sendKeySteps(std::vector<KeyStep> steps, KeyComboTarget target, std::optional<Guard> guard,
                             std::function<void(bool)> done) {
    // Shared, because a wait leaves this call and the queued continuation needs the same run.
    auto run = std::make_shared<StepRun>();
    run->steps = std::move(steps);
    run->target = target;
    run->guard = std::move(guard);
    run->frontProcessIdentifier = environment_.poster.frontProcessIdentifier();
    run->done = std::move(done);
    // Keys aimed at an application need a process to go to; the other targets go on without one.
    if (target == KeyComboTarget::app && run->frontProcessIdentifier == 0) {
        environment_.log.write("키 입력 취소: 대상 앱 없음(target=app)", logSource);
        if (run->done) run->done(false);
        return;
    }
    sendStep(std::move(run));
}

void KeySender::sendStep(std::shared_ptr<StepRun> run) {
    while (run->next < run->steps.size()) {
        // Checked before each step, also on return from a wait, since the front application may
        // have changed meanwhile.
        if (run->guard) {
            const auto& guard = *run->guard;
            bool stop = guard.shouldStop && guard.shouldStop();
            // A known process decides alone: with 412 expected and 97 in front, the run stops. The
            // context token is compared only when the expected process is 0.
            if (!stop && guard.expectedProcessIdentifier != 0) {
                auto front = environment_.poster.frontProcessIdentifier();
                stop = front == 0 || front != guard.expectedProcessIdentifier;
            } else if (!stop && guard.currentContextToken) {
                stop = guard.currentContextToken() != guard.contextToken;
            }
            if (stop) {
                environment_.log.write(
                    "키 입력 중단: 실행 취소 또는 앞 앱 변경(target=" + std::string(rawValue(run->target)) +
                        ", 앞 앱 pid=" + std::to_string(run->frontProcessIdentifier) + ")",
                    logSource);
                // The remaining steps are dropped; keys already sent are not undone.
                if (run->done) run->done(false);
                return;
            }
        }
        // With press, wait, press, the index is 2 when the wait is met, so the resumed call starts
        // with the second press.
        const auto& step = run->steps[run->next++];
        if (const auto* wait = step.waitValue()) {
            environment_.log.write("키 대기 " + std::to_string(wait->milliseconds) + "ms", logSource);
            // The log line above gives the time asked for; the pause itself uses the clamped one.
            auto pause = std::chrono::milliseconds(KeyStepTiming::clampedMilliseconds(wait->milliseconds));
            environment_.mainQueue.asyncAfter(pause, [this, run] { sendStep(run); });
            return;
        }
        // A step that is not a wait is taken as a press.
        const auto& press = *step.pressValue();
        environment_.log.write("키 전송 code=0x" + upperHex(press.keyCode) + " flags=0x" +
                                   upperHex(press.flags) + " target=" + std::string(rawValue(run->target)) +
                                   " pid=" + std::to_string(run->frontProcessIdentifier),
                               logSource);
        auto destination = Platform::KeyEventDestination::session;
        if (run->target == KeyComboTarget::app) destination = Platform::KeyEventDestination::process;
        if (run->target == KeyComboTarget::hid) destination = Platform::KeyEventDestination::hid;
        if (!postEvents(press.keyCode, press.flags, destination, run->frontProcessIdentifier)) {
            if (run->done) run->done(false);
            return;
        }
    }
    // Also reached at once by an empty list of steps, which counts as sent.
    if (run->done) run->done(true);
}

bool KeySender::pasteText(const std::string& text, bool restore) {
    auto& pasteboard = environment_.pasteboard;
    if (!restore) {
        // Settles an earlier restoring paste first: its timer is cancelled and its operation ended
        // before the new text is written.
        restorePasteboardNow();
        pasteboard.clearContents();
        pasteboard.writeItems({{{Platform::PasteboardType::plainText, text}}});
        return pressPaste();
    }
    if (restoreTask_) environment_.mainQueue.cancel(*restoreTask_);
    // Only the first of several quick pastes takes a snapshot and raises the count. If the user
    // had "A" and "B" and then "C" are pasted within 300 ms, "A" stays the snapshot, the timer
    // starts anew, and "A" returns 300 ms after "C".
    if (!pendingSnapshot_) {
        ++operationsInFlight_;
        pendingSnapshot_ = PasteboardSnapshot(pasteboard);
    }
    pasteboard.clearContents();
    pasteboard.writeItems({{{Platform::PasteboardType::plainText, text},
                            {Platform::PasteboardType::transient, ""},
                            {Platform::PasteboardType::autoGenerated, ""}}});
    // Read after the write, this number identifies the pasteboard state as the program's own.
    auto written = pasteboard.changeCount();
    ownChangeCount_ = written;
    const bool posted = pressPaste();
    // Scheduled even when the paste key was refused, since the user's content has already been
    // replaced.
    restoreTask_ =
        environment_.mainQueue.asyncAfter(restoreDelay, [this, written, snapshot = *pendingSnapshot_] {
            // Another number means someone wrote to the pasteboard in the meantime; that newer
            // content is left in place.
            bool restored = environment_.pasteboard.changeCount() == written;
            if (restored) snapshot.restore(environment_.pasteboard);
            // Cleared before the operation is ended, so that the hook called there finds no
            // restore pending.
            clearRestore();
            endPasteboardOperation(restored);
        });
    return posted;
}

void KeySender::restorePasteboardNow() {
    if (!restoreTask_ || !pendingSnapshot_ || !ownChangeCount_) return;
    // Without this the timer would fire later and end the same operation a second time.
    environment_.mainQueue.cancel(*restoreTask_);
    bool restored = environment_.pasteboard.changeCount() == *ownChangeCount_;
    if (restored) pendingSnapshot_->restore(environment_.pasteboard);
    clearRestore();
    endPasteboardOperation(restored);
}

void KeySender::clearRestore() {
    restoreTask_.reset();
    pendingSnapshot_.reset();
    ownChangeCount_.reset();
}

void KeySender::endPasteboardOperation(bool restored) {
    // An end without a matching begin neither lowers the count nor calls the hook.
    if (operationsInFlight_ <= 0) return;
    --operationsInFlight_;
    // Called after the count went down, so the hook reads the new value.
    if (onOperationEnded_) onOperationEnded_(restored);
}

} // namespace velmo
