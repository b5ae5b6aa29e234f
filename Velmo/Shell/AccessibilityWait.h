#pragma once

// Starts watching selections at launch, asking for accessibility, and while selections cannot be
// read yet checks again as soon as the launch is done and then every 2 s until they can; the tray's
// icon and permission line follow each answer.
//
// Thread contract: main thread only. Delayed checks hold the wait weakly: once it is gone they do
// nothing.

#include "Base/Queue.h"
#include "Velmo/Shell/TrayMenu.h"

#include <chrono>
#include <functional>
#include <memory>

namespace velmo {

class AccessibilityWait {
public:
    static constexpr std::chrono::seconds retry{2};

    // `startMonitoring` starts watching selections (asking for accessibility when `prompt`) and
    // says whether they can be read.
    AccessibilityWait(TaskQueue& main, std::function<bool(bool prompt)> startMonitoring, TrayMenu& tray);
    ~AccessibilityWait();
    AccessibilityWait(const AccessibilityWait&) = delete;
    AccessibilityWait& operator=(const AccessibilityWait&) = delete;

    // Starts with the prompt and shows the answer; while selections cannot be read, the first check
    // is queued.
    void start();

private:
    struct Life {
        AccessibilityWait* wait;
    };
    void check();
    void later(std::chrono::nanoseconds delay);

    TaskQueue& main_;
    std::function<bool(bool prompt)> startMonitoring_;
    TrayMenu& tray_;
    std::shared_ptr<Life> life_;
};

} // namespace velmo
