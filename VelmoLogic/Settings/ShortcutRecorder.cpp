/*
 * Records a keyboard shortcut for one control and keeps a program-wide flag telling whether a
 * recording is running. A recording begins with `start()`, takes presses through `keyDown()`, and
 * holds the first one back for a while in case a second press completes a double press. It ends
 * through `commit()` or `stop()`, both of which clear the flag and report through the control's
 * callbacks.
 */
#include "VelmoLogic/Settings/ShortcutRecorder.h"

#include "Extension/KeyCombo.h"
#include "Locale/L10n.h"

#include <atomic>
#include <limits>

namespace velmo {

namespace ShortcutRecorder {

namespace {
std::atomic<bool> recording{false};

std::function<void(bool)>& hook() {
    static std::function<void(bool)> current;
    return current;
}
} // namespace

bool isRecording() {
    return recording.load(std::memory_order_relaxed);
}

// Changes the flag without calling the hook. A `begin()` after `setRecording(true)` finds the flag
// already set and stays silent too.
void setRecording(bool value) {
    recording.store(value, std::memory_order_relaxed);
}

void setOnRecordingChange(std::function<void(bool)> change) {
    hook() = std::move(change);
}

namespace {
void begin() {
    // The exchange lets only a real transition reach the hook: two begins followed by one end call
    // it once with true and once with false.
    if (recording.exchange(true)) return;
    // Calling a copy keeps the function alive even if it installs another hook while it runs.
    if (auto change = hook()) change(true);
}

void end() {
    if (!recording.exchange(false)) return;
    if (auto change = hook()) change(false);
}
} // namespace

} // namespace ShortcutRecorder

namespace {

constexpr std::uint16_t deleteKey = 51;
constexpr std::uint16_t forwardDeleteKey = 117;
constexpr std::uint16_t escapeKey = 53;
// Given to `expire()` as the current time, it lies later than any finite timestamp, so the press
// window counts as over.
constexpr double never = std::numeric_limits<double>::infinity();

} // namespace

ShortcutRecording::ShortcutRecording(TaskQueue& main) : main_(&main) {}

ShortcutRecording::~ShortcutRecording() {
    // A control that goes away while recording ends its recording; nothing is committed any more.
    if (pendingTimer_.valid()) main_->cancel(pendingTimer_);
    // `stop()` is not used here because it would call back into the owner and might post a commit.
    if (recording_) ShortcutRecorder::end();
}

// Takes a value from outside and redraws without calling `onCommit`, so an owner can write back
// what it was just given without starting a loop.
void ShortcutRecording::setValue(std::string value) {
    if (value == value_) return;
    value_ = std::move(value);
    refresh();
}

ShortcutRecording::Display ShortcutRecording::display() const {
    Display shown;
    auto combination = ShortcutCombo::displayText(value_, ShortcutCombo::ComboReading::recorded);
    shown.tooltip = combination ? *combination : value_;
    shown.clearVisible = !value_.empty() && !recording_;
    if (recording_) {
        shown.style = Display::Style::prompt;
        shown.text = L10n::t("shortcut.pressKeys");
        shown.accentBorder = true;
    } else if (value_.empty()) {
        shown.style = Display::Style::placeholder;
        shown.text = L10n::t("shortcut.default");
    } else if (combination) {
        shown.style = Display::Style::combination;
        shown.text = std::move(*combination);
    } else {
        shown.style = Display::Style::plain;
        shown.text = value_;
    }
    return shown;
}

void ShortcutRecording::start() {
    if (recording_) return;
    recording_ = true;
    ShortcutRecorder::begin();
    refresh();
}

// True means the press was consumed. While recording that holds for every press, including
// repeats, which are swallowed so that a held key does not pass for a double press.
bool ShortcutRecording::keyDown(Press press, bool isRepeat, double timestamp) {
    if (!recording_) return false;
    if (isRepeat) return true;
    const std::uint16_t keyCode = press.keyCode;
    const std::string text =
        ShortcutCombo::string(keyCode, KeyComboParser::recordedFlags(press.modifiers) |
                                           (press.numericPad ? KeyComboParser::numericPad : 0));
    // This comes before the Delete and Escape checks, so those keys clear or cancel only when no
    // first press is waiting.
    if (doublePress_.isPending()) {
        auto outcome = doublePress_.capture(text, timestamp);
        if (outcome.kind == DoublePressRecorder::Outcome::Kind::commit) commit(std::move(outcome.text));
        return true;
    }
    // With a modifier held, Delete and Escape are recorded like other keys.
    if (press.modifiers.empty()) {
        if (keyCode == deleteKey || keyCode == forwardDeleteKey) {
            stop();
            value_.clear();
            refresh();
            if (onCommit) onCommit(std::string());
            return true;
        }
        if (keyCode == escapeKey) {
            stop();
            return true;
        }
    }
    doublePress_.capture(text, timestamp);
    if (pendingTimer_.valid()) main_->cancel(pendingTimer_);
    std::weak_ptr<int> alive = alive_;
    pendingTimer_ = main_->asyncAfter(pressWindow, [this, alive] {
        if (alive.expired()) return;
        // The timer has fired, so its token is dropped before `commit()` could try to cancel it.
        pendingTimer_ = {};
        if (!recording_ || !doublePress_.isPending()) return;
        if (auto pending = doublePress_.expire(never)) commit(std::move(*pending));
    });
    return true;
}

void ShortcutRecording::commit(std::string text) {
    if (pendingTimer_.valid()) main_->cancel(pendingTimer_);
    pendingTimer_ = {};
    // The reset must come before `stop()`, which would otherwise take a press still pending as its
    // own result and post a second commit.
    doublePress_.reset();
    stop();
    value_ = text;
    refresh();
    if (onCommit) onCommit(text);
}

void ShortcutRecording::stop() {
    if (!recording_) return;
    // A press still waiting for its partner is taken as the result, so it has to be fetched before
    // the reset below discards it.
    auto pending = doublePress_.expire(never);
    if (pendingTimer_.valid()) main_->cancel(pendingTimer_);
    pendingTimer_ = {};
    doublePress_.reset();
    recording_ = false;
    ShortcutRecorder::end();
    if (pending) {
        value_ = *pending;
        refresh();
        std::weak_ptr<int> alive = alive_;
        // `value_` changes at once, but `onCommit` runs from the queue after the caller of
        // `stop()` has finished. The `alive` check covers a control destroyed in between.
        main_->async([this, alive, text = *pending] {
            if (alive.expired()) return;
            if (onCommit) onCommit(text);
        });
    }
    refresh();
    if (onStopped) onStopped();
}

void ShortcutRecording::clear() {
    stop();
    value_.clear();
    refresh();
    if (onCommit) onCommit(std::string());
}

void ShortcutRecording::refresh() {
    if (onRefresh) onRefresh();
}

} // namespace velmo
