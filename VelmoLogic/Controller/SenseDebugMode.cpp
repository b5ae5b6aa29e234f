// Sense mode's debug mode, its window and its texts.

#include "VelmoLogic/Controller/SenseDebugMode.h"

#include "Base/Format.h"
#include "Locale/L10n.h"
#include "Settings/DebugMode.h"
#include "Settings/VelmoInfo.h"

#include <algorithm>

namespace velmo {

// self_ is a shared cell holding this object's address. Queued blocks keep only a weak reference
// to it, so they never extend the object's life.
SenseDebugMode::SenseDebugMode(Environment environment, std::unique_ptr<SenseDebugWindowPort> window,
                               const AppState& state)
    : env_(std::move(environment)), window_(std::move(window)), state_(state),
      self_(std::make_shared<SenseDebugMode*>(this)) {}

SenseDebugMode::~SenseDebugMode() {
    *self_ = nullptr;
}

bool SenseDebugMode::enabled() const {
    return DebugMode::isEnabled(env_.defaults, env_.arguments);
}

void SenseDebugMode::trace(const std::string& line) {
    // The switch is read again for each line, so a trace started before debug mode came on lacks
    // its earlier lines.
    if (enabled()) trace_.push_back(line);
}

void SenseDebugMode::showGreeting() {
    if (!enabled()) return;
    const std::string text = "Velmo " + std::string(VelmoInfo::version) + " · 센스 디버그\n\n센스 모드: " +
                             (state_.dataRoot().settings().sense.enabled ? "켜짐" : "꺼짐") +
                             "\n글을 드래그하면 여기에 판단 과정이 나옵니다.";
    // The greeting leaves lastLines_ and lastToken_ alone, since it stands for no decision.
    window_->showTrace(text);
}

void SenseDebugMode::observe(NotificationCenter& center) {
    // The baseline changed() compares with, refreshed even when the observer already exists.
    wasOn_ = enabled();
    if (!observers_.empty()) return;
    std::weak_ptr<SenseDebugMode*> weak = self_;
    TaskQueue* main = &env_.main;
    auto changed = [weak, main] {
        main->async([weak] {
            auto self = weak.lock();
            if (self && *self) (*self)->changed();
        });
    };
    observers_.push_back(center.addObserver(DebugMode::didChange, changed));
}

void SenseDebugMode::changed() {
    const bool on = enabled();
    // A notification need not change the effective state: with "--debug-sense" given, storing off
    // still reads as on, so the window and trace stay.
    if (on == wasOn_) return;
    wasOn_ = on;
    if (on) {
        showGreeting();
        return;
    }
    window_->orderOut();
    trace_.clear();
    lastLines_.clear();
    lastToken_ = -1;
}

void SenseDebugMode::toggle(NotificationCenter& center) {
    // Flips the effective state, not the stored one. The window is left to changed(), which runs
    // once the observer's block reaches the main queue.
    const bool on = !enabled();
    (void)DebugMode::setEnabled(on, env_.defaults, center);
    // Through "--debug-sense" the mode may stay on although the stored switch went off.
    if (on) {
        showPointerNotice(L10n::t("debug.toggle.on"), "wrench.and.screwdriver.fill");
    } else {
        showPointerNotice(L10n::t("debug.toggle.off"), "wrench.and.screwdriver");
    }
}

Rect SenseDebugMode::pointerNoticeAnchor(Point mouse) {
    // y grows downwards: a pointer at (500, 300) gives an empty rectangle at (500, 260).
    return Rect{mouse.x, mouse.y - 40, 0, 0};
}

void SenseDebugMode::showPointerNotice(const std::string& text, const std::string& symbol) {
    const Point mouse = env_.screens.mouseLocation();
    env_.notice.show(text, symbol, pointerNoticeAnchor(mouse), env_.screens.visibleFrame(mouse),
                     std::chrono::milliseconds(1600), {}, {});
}

void SenseDebugMode::updateWindow(const std::vector<std::string>& lines) {
    lastLines_ = lines;
    lastToken_ = state_.contextToken();
    std::string text = Format::mediumTime(env_.clock.now(), L10n::locale()) + " · " +
                       env_.screens.frontApplicationName().value_or("?") + "\n\n";
    // The break goes before every line but the first, so {"a", "b"} ends without a trailing
    // newline.
    for (std::size_t index = 0; index < lines.size(); ++index)
        text += (index ? "\n" : "") + lines[index];
    window_->showTrace(text);
}

void SenseDebugMode::logOutcome(const SenseTexts::Outcome& outcome) {
    // The trace is read, not emptied; it keeps growing until clearTrace() or switching off.
    updateWindow(SenseTexts::outcomeLines(outcome, trace_));
}

} // namespace velmo
