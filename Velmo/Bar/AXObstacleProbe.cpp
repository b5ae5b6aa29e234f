/*
 * Reads an application's accessibility tree at the given points and returns the frames found there
 * as obstacles. For each point, Walk gathers the element and its parents, AXObstacles::hit judges
 * that chain, and the frame joins the containers or the buttons. Buttons are merged into rows at
 * the end. One deadline covers the whole probe, so a slow application gives a shorter result
 * rather than a late one.
 */
#include "Velmo/Bar/AXObstacleProbe.h"

#include <algorithm>

namespace velmo {

namespace {

// Holds the tree and the clock by reference, so it must not outlive either.
class Walk {
public:
    Walk(Platform::AccessibilityTree& tree, const Time::Clock& clock, Time::Nanoseconds deadline)
        : tree_(tree), clock_(clock), deadline_(deadline) {
        // Asked for once here, so that each node costs a comparison and not another query.
        focused_ = tree_.focusedElement();
    }

    bool expired() const { return clock_.monotonicNow() > deadline_; }

    // The element at the point and its parents, cut short by the deadline.
    std::vector<AXNodeInfo> chain(Point point) {
        std::vector<AXNodeInfo> nodes;
        auto element = tree_.elementAt(point);
        if (!element) return nodes;
        while (!expired() && nodes.size() < AXObstacles::maxChain) {
            nodes.push_back(nodeInfo(*element));
            // Checked again before asking for the parent, so a full chain does not pay for a query
            // whose answer the loop would drop.
            if (nodes.size() >= AXObstacles::maxChain) break;
            element = tree_.parent(*element);
            if (!element) break;
        }
        return nodes;
    }

private:
    AXNodeInfo nodeInfo(const Platform::ObstacleElement& element) {
        AXNodeInfo node;
        node.role = tree_.role(element);
        if (node.role == AXObstacles::groupRole && !expired()) {
            for (const auto& child : tree_.children(element, AXObstacles::maxChildRoles)) {
                if (expired()) break;
                // A child without a role still takes its place, as an empty string.
                node.childRoles.push_back(tree_.role(child).value_or(""));
            }
        }
        // Read even when the deadline passed among the children: a node once begun keeps its
        // frame.
        node.frame = tree_.frame(element);
        node.isFocusedText = focused_ && *focused_ == element;
        return node;
    }

    Platform::AccessibilityTree& tree_;
    const Time::Clock& clock_;
    Time::Nanoseconds deadline_;
    std::optional<Platform::ObstacleElement> focused_;
};

void addOnce(std::vector<Rect>& list, const Rect& rect) {
    if (std::find(list.begin(), list.end(), rect) == list.end()) list.push_back(rect);
}

} // namespace

AXObstacleProbe::AXObstacleProbe(Platform::ObstacleAccessibility& accessibility, const Time::Clock& clock)
    : accessibility_(accessibility), clock_(clock) {}

std::vector<Rect> AXObstacleProbe::probe(std::int32_t pid, const std::vector<Point>& points,
                                         const Rect& selectionAX) {
    if (pid <= 0 || points.empty()) return {};
    // Taken before the application is opened, so that the time spent opening counts against the
    // budget too.
    const Time::Nanoseconds deadline = Time::after(clock_.monotonicNow(), AXObstacles::budget);
    auto tree = accessibility_.application(pid, AXObstacles::messagingTimeout);
    if (!tree) return {};
    Walk walk(*tree, clock_, deadline);
    std::vector<Rect> containers;
    std::vector<Rect> buttons;
    for (const Point& point : points) {
        // Points not yet reached are dropped, but what earlier points found is still returned.
        if (walk.expired()) break;
        const auto found = AXObstacles::hit(walk.chain(point), selectionAX);
        if (!found) continue;
        addOnce(found->isContainer ? containers : buttons, found->frame);
    }
    // Containers come first, in the order found; a button row whose frame equals a container's is
    // left out.
    std::vector<Rect> result = containers;
    for (const Rect& row : AXObstacles::buttonRows(buttons))
        if (std::find(containers.begin(), containers.end(), row) == containers.end()) result.push_back(row);
    return result;
}

} // namespace velmo
