/*
 * Answers accessibility queries from per-process descriptions that a test builds beforehand.
 * Opening a process gives a tree that holds only a reference to this object and the process
 * number, so each query reads the current description under lock_. Every tree query first passes
 * through the charge step, which counts it and may move the fake clock. The trees must not outlive
 * this object.
 */
#include "Platform/Sim/SimObstacleAccessibility.h"

#include <algorithm>

namespace velmo {

namespace Platform {

class SimAccessibilityTree : public AccessibilityTree {
public:
    SimAccessibilityTree(SimObstacleAccessibility& owner, std::int32_t pid) : owner_(owner), pid_(pid) {}

    std::optional<ObstacleElement> focusedElement() override {
        // Charging takes lock_ itself, so it has to finish before the lock is taken here.
        owner_.charge();
        ScopedLock<Mutex> locker(owner_.lock_);
        const auto& focused = owner_.processes_[pid_].focused;
        if (!focused) return std::nullopt;
        return ObstacleElement{*focused};
    }

    std::optional<ObstacleElement> elementAt(Point point) override {
        owner_.charge();
        ScopedLock<Mutex> locker(owner_.lock_);
        const auto& process = owner_.processes_[pid_];
        std::optional<ObstacleElement> best;
        double bestArea = 0;
        for (const std::string& id : process.order) {
            // Every id in the order list has an element, because adding fills both under one lock;
            // `at` relies on that.
            const auto& frame = process.elements.at(id).frame;
            if (!frame || !frame->contains(point)) continue;
            const double area = frame->width * frame->height;
            // The strict comparison keeps the element added first when areas are equal. With a 100
            // by 100 window and a 20 by 10 button both under the point, 200 is less than 10000 and
            // the button wins.
            if (!best || area < bestArea) {
                best = ObstacleElement{id};
                bestArea = area;
            }
        }
        return best;
    }

    std::optional<std::string> role(const ObstacleElement& element) override {
        auto found = lookup(element);
        return found ? found->role : std::nullopt;
    }

    std::optional<Rect> frame(const ObstacleElement& element) override {
        auto found = lookup(element);
        return found ? found->frame : std::nullopt;
    }

    std::optional<ObstacleElement> parent(const ObstacleElement& element) override {
        auto found = lookup(element);
        if (!found || !found->parent) return std::nullopt;
        return ObstacleElement{*found->parent};
    }

    std::vector<ObstacleElement> children(const ObstacleElement& element, std::size_t limit) override {
        std::vector<ObstacleElement> result;
        auto found = lookup(element);
        if (!found) return result;
        for (const std::string& id : found->children) {
            // A limit of 0 gives an empty list but still costs one call.
            if (result.size() >= limit) break;
            result.push_back({id});
        }
        return result;
    }

private:
    // Charges one call and copies the element out.
    std::optional<SimObstacleAccessibility::Element> lookup(const ObstacleElement& element) {
        owner_.charge();
        ScopedLock<Mutex> locker(owner_.lock_);
        const auto& elements = owner_.processes_[pid_].elements;
        auto found = elements.find(element.id);
        if (found == elements.end()) return std::nullopt;
        // Returned by value, so callers can read it after the lock is released.
        return found->second;
    }

    SimObstacleAccessibility& owner_;
    std::int32_t pid_;
};

std::unique_ptr<AccessibilityTree>
SimObstacleAccessibility::application(std::int32_t pid, std::chrono::milliseconds callTimeout) {
    {
        ScopedLock<Mutex> locker(lock_);
        // Counts openings of unknown processes as well; opening is not charged as a call.
        ++opened_;
        lastTimeout_ = callTimeout;
        if (!processes_.count(pid)) return nullptr;
    }
    return std::make_unique<SimAccessibilityTree>(*this, pid);
}

void SimObstacleAccessibility::add(std::int32_t pid, const std::string& id, Element element) {
    ScopedLock<Mutex> locker(lock_);
    Process& process = processes_[pid];
    // A child may be added before its parent: this creates a bare parent entry to hold the child's
    // id. The parent stays out of the order list, and so out of point searches, until it is added
    // itself.
    if (element.parent) process.elements[*element.parent].children.push_back(id);
    if (std::find(process.order.begin(), process.order.end(), id) == process.order.end())
        process.order.push_back(id);
    // Keeps children gathered before this element was described. If "b" names parent "a" and "a"
    // is added afterwards with no children, "a" still ends up with "b"; listed children come
    // first, gathered ones after.
    auto children = std::move(process.elements[id].children);
    element.children.insert(element.children.end(), children.begin(), children.end());
    process.elements[id] = std::move(element);
}

void SimObstacleAccessibility::setFocused(std::int32_t pid, const std::string& id) {
    ScopedLock<Mutex> locker(lock_);
    // The id is not checked; focus on an undescribed element is reported, but its role, frame and
    // parent come back empty.
    processes_[pid].focused = id;
}

void SimObstacleAccessibility::setCallCost(Time::FakeClock* clock, std::chrono::nanoseconds cost) {
    ScopedLock<Mutex> locker(lock_);
    clock_ = clock;
    cost_ = cost;
}

int SimObstacleAccessibility::calls() const {
    ScopedLock<Mutex> locker(lock_);
    return calls_;
}

int SimObstacleAccessibility::opened() const {
    ScopedLock<Mutex> locker(lock_);
    return opened_;
}

std::chrono::milliseconds SimObstacleAccessibility::lastTimeout() const {
    ScopedLock<Mutex> locker(lock_);
    return lastTimeout_;
}

void SimObstacleAccessibility::charge() {
    Time::FakeClock* clock = nullptr;
    std::chrono::nanoseconds cost{0};
    {
        ScopedLock<Mutex> locker(lock_);
        ++calls_;
        clock = clock_;
        cost = cost_;
    }
    // The clock is moved after the lock is released, using values copied under it. Without a
    // clock, calls are only counted.
    if (clock) clock->advance(cost);
}

} // namespace Platform

} // namespace velmo
