#include "Velmo/Shell/AccessibilityWait.h"

namespace velmo {

AccessibilityWait::AccessibilityWait(TaskQueue& main, std::function<bool(bool prompt)> startMonitoring,
                                     TrayMenu& tray)
    : main_(main), startMonitoring_(std::move(startMonitoring)), tray_(tray),
      life_(std::make_shared<Life>(Life{this})) {}

AccessibilityWait::~AccessibilityWait() {
    life_->wait = nullptr;
}

void AccessibilityWait::start() {
    const bool trusted = startMonitoring_(true);
    tray_.updateLook(trusted);
    if (!trusted) later(std::chrono::nanoseconds(0));
}

void AccessibilityWait::check() {
    if (startMonitoring_(false)) {
        tray_.updateLook(true);
        return;
    }
    later(retry);
}

void AccessibilityWait::later(std::chrono::nanoseconds delay) {
    std::weak_ptr<Life> weak = life_;
    main_.asyncAfter(delay, [weak] {
        auto life = weak.lock();
        if (life && life->wait) life->wait->check();
    });
}

} // namespace velmo
