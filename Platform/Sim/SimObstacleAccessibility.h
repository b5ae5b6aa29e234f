#pragma once

// Accessibility trees that a test describes: elements with a role, a frame, a parent and children,
// per process. `elementAt` answers the smallest element whose frame holds the point. Every call
// counts, and can move a fake clock by a set cost, so that a test sees where a time budget cuts a
// walk short.
//
// Thread contract: safe from any thread; the description is set before the probe runs.

#include "Base/Mutex.h"
#include "Base/Time.h"
#include "Platform/ObstacleAccessibility.h"

#include <map>

namespace velmo {

namespace Platform {

class SimObstacleAccessibility : public ObstacleAccessibility {
public:
    struct Element {
        std::optional<std::string> role;
        std::optional<Rect> frame;
        std::optional<std::string> parent;
        std::vector<std::string> children;
    };

    std::unique_ptr<AccessibilityTree> application(std::int32_t pid,
                                                   std::chrono::milliseconds callTimeout) override;

    // Adds an element of the process; it joins its parent's children.
    void add(std::int32_t pid, const std::string& id, Element element) EXCLUDES(lock_);
    void setFocused(std::int32_t pid, const std::string& id) EXCLUDES(lock_);
    // Each later call moves `clock` by `cost`.
    void setCallCost(Time::FakeClock* clock, std::chrono::nanoseconds cost) EXCLUDES(lock_);

    int calls() const EXCLUDES(lock_);
    int opened() const EXCLUDES(lock_);
    std::chrono::milliseconds lastTimeout() const EXCLUDES(lock_);

private:
    friend class SimAccessibilityTree;
    struct Process {
        std::map<std::string, Element> elements;
        std::vector<std::string> order;
        std::optional<std::string> focused;
    };
    // Counts a call and charges its cost.
    void charge() EXCLUDES(lock_);

    mutable Mutex lock_;
    std::map<std::int32_t, Process> processes_ GUARDED_BY(lock_);
    Time::FakeClock* clock_ GUARDED_BY(lock_) = nullptr;
    std::chrono::nanoseconds cost_ GUARDED_BY(lock_){0};
    int calls_ GUARDED_BY(lock_) = 0;
    int opened_ GUARDED_BY(lock_) = 0;
    std::chrono::milliseconds lastTimeout_ GUARDED_BY(lock_){0};
};

} // namespace Platform

} // namespace velmo
