// The controller's debug mode and its texts.

#include "Base/Format.h"
#include "Locale/L10n.h"
#include "Settings/DebugMode.h"
#include "Settings/VelmoInfo.h"
#include "VelmoLogic/Controller/AppController.h"

#include <algorithm>

namespace velmo {

// MARK: Debug mode

void AppController::showSenseDebugGreeting() {
    if (!debugEnabled()) return;
    const std::string text = "Velmo " + std::string(VelmoInfo::version) +
                             " · 센스 디버그\n\n센스 모드: " + (settings().sense.enabled ? "켜짐" : "꺼짐") +
                             "\n글을 드래그하면 여기에 판단 과정이 나옵니다.";
    senseDebugWindow_->showTrace(text);
}

void AppController::observeDebugMode(NotificationCenter& center) {
    debugWasOn_ = debugEnabled();
    if (!debugObservers_.empty()) return;
    std::weak_ptr<Life> weak = life_;
    TaskQueue* main = &env_.main;
    auto changed = [weak, main] {
        main->async([weak] {
            auto life = weak.lock();
            if (life && life->controller) life->controller->debugModeChanged();
        });
    };
    debugObservers_.push_back(center.addObserver(DebugMode::didChange, changed));
}

void AppController::debugModeChanged() {
    const bool on = debugEnabled();
    if (on == debugWasOn_) return;
    debugWasOn_ = on;
    if (on) {
        showSenseDebugGreeting();
        return;
    }
    senseDebugWindow_->orderOut();
    senseTrace_.clear();
    lastDebugLines_.clear();
    lastDebugToken_ = -1;
}

void AppController::toggleDebugMode(NotificationCenter& center) {
    const bool on = !debugEnabled();
    (void)DebugMode::setEnabled(on, env_.defaults, center);
    // Through "--debug-sense" the mode may stay on although the stored switch went off.
    if (on) {
        showPointerNotice(L10n::t("debug.toggle.on"), "wrench.and.screwdriver.fill");
    } else {
        showPointerNotice(L10n::t("debug.toggle.off"), "wrench.and.screwdriver");
    }
}

Rect AppController::pointerNoticeAnchor(Point mouse) {
    return Rect{mouse.x, mouse.y + 40, 0, 0};
}

void AppController::showPointerNotice(const std::string& text, const std::string& symbol) {
    const Point mouse = env_.screens.mouseLocation();
    senseNotice_->show(text, symbol, pointerNoticeAnchor(mouse), env_.screens.visibleFrame(mouse),
                       std::chrono::milliseconds(1600), {}, {});
}

void AppController::updateSenseDebugWindow(const std::vector<std::string>& lines) {
    lastDebugLines_ = lines;
    lastDebugToken_ = state_.contextToken();
    std::string text = Format::mediumTime(env_.clock.now(), L10n::locale()) + " · " +
                       env_.screens.frontApplicationName().value_or("?") + "\n\n";
    for (std::size_t index = 0; index < lines.size(); ++index)
        text += (index ? "\n" : "") + lines[index];
    senseDebugWindow_->showTrace(text);
}

void AppController::logSenseOutcome(const SenseTexts::Outcome& outcome) {
    updateSenseDebugWindow(SenseTexts::outcomeLines(outcome, senseTrace_));
}

// MARK: Store submissions

} // namespace velmo
