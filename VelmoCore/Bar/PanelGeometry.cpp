/*
 * Works out where the bar lies inside its floating panel and decides whether the panel must move
 * away from obstacles. Rectangles are measured from the panel's bottom edge, so extra room at the
 * top never shifts the bar. Drawing and occupied area follow the current bar width, while obstacle
 * checks use the reserved width, the widest the bar can get. `avoidCheck` ties these together: it
 * tests the current frame, asks the caller for a new placement only on a hit, and tests that
 * placement again before accepting it.
 */
#include "Bar/PanelGeometry.h"

#include "Bar/AXObstacles.h"
#include "Bar/BarMotion.h"

#include <algorithm>
#include <cmath>

namespace velmo {

namespace PanelGeometry {

namespace {

// Shared by `reservedBarSize` and `barHitsObstacle`, so the size handed to the placement and the
// size checked afterwards agree.
double reservedWidth(const PanelBar& bar) {
    return bar.maxBarWidth + (bar.effectiveHover == BarAppearance::Hover::push ? pushReserve : 0);
}

// The left edge of a bar `width` wide inside the panel.
double barMinX(const PanelBar& bar, const Rect& panelFrame, double width) {
    // Expanded, the bar keeps its leading edge as its width changes; otherwise it grows evenly
    // from the middle. In a panel from 0 to 344, a bar 200 wide starts at 22 expanded, at 122
    // expanded right-to-left, and at 72 centred.
    if (bar.expanded)
        return bar.rightToLeft ? panelFrame.maxX() - leadingInset - width : panelFrame.minX() + leadingInset;
    return panelFrame.midX() - width / 2;
}

Rect unite(const Rect& a, const Rect& b) {
    const double minX = std::min(a.minX(), b.minX());
    const double minY = std::min(a.minY(), b.minY());
    return {minX, minY, std::max(a.maxX(), b.maxX()) - minX, std::max(a.maxY(), b.maxY()) - minY};
}

} // namespace

Size panelSize(const PanelBar& bar) {
    return {std::max(minBarWidth, bar.maxBarWidth) + sideRoom, expectedHeight(bar)};
}

double expectedHeight(const PanelBar& bar) {
    return bar.cardShown ? cardPanelHeight : bar.barHeight + heightRoom;
}

// With a 40 high bar the expected height is 68, so a panel grown upwards to 80 has 12 above the
// bar. Negative when the panel is shorter than expected.
double topInset(double panelHeight, const PanelBar& bar) {
    return panelHeight - expectedHeight(bar);
}

Size reservedBarSize(const PanelBar& bar) {
    return {reservedWidth(bar), bar.barHeight};
}

Rect barRect(const PanelBar& bar, const Rect& panelFrame) {
    if (bar.cardShown)
        return {panelFrame.midX() - cardSize.width / 2, panelFrame.maxY() - cardSize.height, cardSize.width,
                cardSize.height};
    const double width = bar.currentBarWidth;
    return {barMinX(bar, panelFrame, width), panelFrame.maxY() - bar.barHeight, width, bar.barHeight};
}

Rect occupiedFrame(const PanelBar& bar, const Rect& panelFrame, const std::optional<Rect>& collapseButton) {
    const Rect rect = barRect(bar, panelFrame);
    const double side = bar.pushTotal / 2 + 4;
    double up = 4;
    // NaN needs its own test because `std::clamp` would pass it through into the frame. An inset
    // of 12 gives 8, an inset of 6 stays 6.
    if (bar.effectiveHover == BarAppearance::Hover::subtle)
        up = std::isnan(bar.topInset) || bar.topInset < 0 ? 4 : std::clamp(bar.topInset, 4.0, 8.0);
    // The height grows by `up` alone, so the bottom edge stays that of the bar.
    Rect frame{rect.minX() - side, rect.minY() - up, rect.width + 2 * side, rect.height + up};
    if (collapseButton) frame = unite(frame, *collapseButton);
    return frame;
}

std::vector<Rect> keepClearRects(const std::optional<Rect>& collapseButton, const Rect& selection,
                                 const std::vector<Rect>& windowObstacles,
                                 const std::vector<Rect>& axObstacles) {
    std::vector<Rect> all;
    if (collapseButton) all.push_back(*collapseButton);
    all.push_back(selection);
    all.insert(all.end(), windowObstacles.begin(), windowObstacles.end());
    all.insert(all.end(), axObstacles.begin(), axObstacles.end());
    std::vector<Rect> kept;
    for (const Rect& rect : all)
        if (rect.width > 0 && rect.height > 0) kept.push_back(rect);
    return kept;
}

bool barHitsObstacle(const std::vector<Rect>& obstacles, const PanelBar& bar, const Rect& panelFrame,
                     double padding) {
    if (obstacles.empty()) return false;
    const double width = reservedWidth(bar);
    const Rect rect =
        Rect{barMinX(bar, panelFrame, width), panelFrame.maxY() - bar.barHeight, width, bar.barHeight}
            .grownBy(padding);
    return std::any_of(obstacles.begin(), obstacles.end(),
                       [&](const Rect& obstacle) { return obstacle.overlaps(rect); });
}

Point entryOrigin(Point mouse, const Rect& panelFrame, const PanelBar& bar, bool showsGrid) {
    const double x =
        BarMotion::originX(mouse.x, panelFrame.minX(), panelFrame.width, bar.currentBarWidth, entrySlack);
    const double y = showsGrid ? BarMotion::originY(mouse.y, panelFrame.maxY(), bar.barHeight, entrySlack)
                               : bar.barHeight / 2;
    return {x, y};
}

Rect recentred(const Rect& panelFrame, double barWidth, const Rect& visibleFrame) {
    const double width = std::max(minBarWidth, barWidth) + sideRoom;
    double x = panelFrame.midX() - width / 2;
    x = std::max(x, visibleFrame.minX() + margin);
    // The right limit is applied last and wins when the panel is too wide: for a 444 wide panel in
    // a visible frame from 0 to 300, x becomes -148.
    x = std::min(x, visibleFrame.maxX() - width - margin);
    return {x, panelFrame.minY(), width, panelFrame.height};
}

std::string firstAvoidOutcome(const std::vector<Rect>& obstacles, const PopupPlacement::Placement& placed,
                              const Rect& natural, const PanelBar& bar) {
    if (!barHitsObstacle(obstacles, bar, natural, obstaclePadding)) return "kept";
    // An empty `padding` is how `PopupPlacement::resolve` reports that neither search found a spot
    // and the frame is only its fallback.
    if (!placed.padding) return "no free spot (kept)";
    if (placed.frame == natural) return "kept";
    return "moved to " + AXObstacles::format(placed.frame);
}

AvoidDecision avoidCheck(const AvoidState& state, const std::vector<Rect>& obstacles, const PanelBar& bar,
                         const std::function<PopupPlacement::Placement()>& place) {
    using Kind = AvoidDecision::Kind;
    // Hover and interaction are tested first, so the panel stays put under the pointer or while a
    // result shows, even when it covers an obstacle.
    if (state.pointerOverBar) return {Kind::skippedHovered, std::nullopt, "skipped: hovered"};
    if (state.interacted) return {Kind::skippedInteracted, std::nullopt, "skipped: interacted"};
    if (!barHitsObstacle(obstacles, bar, state.currentFrame, obstaclePadding))
        return {Kind::kept, std::nullopt, "kept"};
    const PopupPlacement::Placement placed = place();
    // The padding must be tested first, since the last check dereferences it. That check uses the
    // padding the placement kept, which `resolve` may have lowered from 6 to 2; insisting on 6
    // would refuse such a spot. It is still needed because `resolve` assumes a centred bar, while
    // an expanded one sits at the leading edge.
    if (!placed.padding || placed.frame == state.currentFrame ||
        barHitsObstacle(obstacles, bar, placed.frame, *placed.padding))
        return {Kind::noFreeSpot, std::nullopt, "no free spot (kept)"};
    return {Kind::moved, placed.frame, "moved to " + AXObstacles::format(placed.frame)};
}

} // namespace PanelGeometry

} // namespace velmo
