#include "VelmoLogic/Bar/AXObstacleProbe.h"

#include <algorithm>

namespace velmo {

namespace {

class Walk {
public:
    Walk(Platform::Accessibility& accessibility, Platform::AccessibleElement application,
         std::optional<Platform::AccessibleElement> focused, const Time::Clock& clock,
         Time::Nanoseconds deadline)
        : accessibility_(accessibility), application_(std::move(application)), focused_(std::move(focused)),
          clock_(clock), deadline_(deadline) {}

    bool expired() const { return clock_.monotonicNow() > deadline_; }

    // The element at the point and its parents, cut short by the deadline.
    std::vector<AXNodeInfo> chain(Point point) {
        std::vector<AXNodeInfo> nodes;
        auto element = accessibility_.elementAtPoint(application_, point);
        if (!element) return nodes;
        while (!expired() && nodes.size() < AXObstacles::maxChain) {
            nodes.push_back(nodeInfo(*element));
            if (nodes.size() >= AXObstacles::maxChain) break;
            element = accessibility_.parent(*element);
            // The application itself is no part of any window.
            if (!element || *element == application_) break;
        }
        return nodes;
    }

private:
    AXNodeInfo nodeInfo(const Platform::AccessibleElement& element) {
        AXNodeInfo node;
        node.role = accessibility_.role(element);
        if (node.role && Platform::AccessibleRoles::isGrouping(*node.role) && !expired()) {
            const auto children =
                accessibility_.children(element).value_or(std::vector<Platform::AccessibleElement>{});
            const std::size_t count = std::min(children.size(), AXObstacles::maxChildRoles);
            for (std::size_t index = 0; index < count; ++index) {
                if (expired()) break;
                node.childRoles.push_back(accessibility_.role(children[index]));
            }
        }
        node.frame = accessibility_.frame(element);
        node.isFocusedText = focused_ && *focused_ == element;
        return node;
    }

    Platform::Accessibility& accessibility_;
    Platform::AccessibleElement application_;
    std::optional<Platform::AccessibleElement> focused_;
    const Time::Clock& clock_;
    Time::Nanoseconds deadline_;
};

void addOnce(std::vector<Rect>& list, const Rect& rect) {
    if (std::find(list.begin(), list.end(), rect) == list.end()) list.push_back(rect);
}

} // namespace

AXObstacleProbe::AXObstacleProbe(Platform::Accessibility& accessibility, const Time::Clock& clock)
    : accessibility_(accessibility), clock_(clock) {}

std::vector<Rect> AXObstacleProbe::probe(std::int32_t pid, const std::vector<Point>& points,
                                         const Rect& selection) {
    if (pid <= 0 || points.empty()) return {};
    const Time::Nanoseconds deadline = Time::after(clock_.monotonicNow(), AXObstacles::budget);
    accessibility_.setTimeout(AXObstacles::messagingTimeout);
    auto application = accessibility_.applicationElement(pid);
    if (!application) return {};
    Walk walk(accessibility_, *application, accessibility_.focusedElement(pid), clock_, deadline);
    std::vector<Rect> containers;
    std::vector<Rect> buttons;
    for (const Point& point : points) {
        if (walk.expired()) break;
        const auto found = AXObstacles::hit(walk.chain(point), selection);
        if (!found) continue;
        addOnce(found->isContainer ? containers : buttons, found->frame);
    }
    std::vector<Rect> result = containers;
    for (const Rect& row : AXObstacles::buttonRows(buttons))
        if (std::find(containers.begin(), containers.end(), row) == containers.end()) result.push_back(row);
    return result;
}

} // namespace velmo
