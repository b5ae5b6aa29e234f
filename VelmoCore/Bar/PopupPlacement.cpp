#include "Bar/PopupPlacement.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace velmo {

namespace {

// Between the anchor and a bar placed to its left or right.
constexpr double sideStep = 8;
// Height of the fallback anchor above the selection's bottom edge.
constexpr double anchorLift = 10;
// The gap and padding of the second, tighter search.
constexpr double reducedGapAndPadding = 2;
// How far clamping may move a row that must stay where it was asked for.
constexpr double rowTolerance = 0.5;

double finiteOrZero(double value) {
    return std::isfinite(value) ? value : 0;
}

double nonNegative(double value) {
    return value > 0 ? value : 0;
}

// The request with its non-finite values settled (see the header).
struct Settled {
    Size size;
    Rect selection;
    Rect visible;
    double gap;
    double margin;
    double topInset;
    double padding;
    std::vector<Rect> obstacles;
    std::optional<Size> bar;
    std::optional<Point> cursor;
};

Settled settle(const PopupPlacement::Request& request) {
    Settled settled{request.size,
                    request.selection,
                    request.visibleFrame,
                    finiteOrZero(request.gap),
                    finiteOrZero(request.margin),
                    finiteOrZero(request.topInset),
                    finiteOrZero(request.obstaclePadding),
                    {},
                    std::nullopt,
                    std::nullopt};
    for (const Rect& obstacle : request.obstacles) {
        if (obstacle.isFinite()) settled.obstacles.push_back(obstacle);
    }
    if (request.barSize && request.barSize->isFinite()) settled.bar = request.barSize;
    if (request.cursor && request.cursor->isFinite()) settled.cursor = request.cursor;
    return settled;
}

// A panel origin moved inside the visible frame less the margin; when the panel does not fit, it
// ends at the right or top limit.
Point clampedOrigin(Point origin, Size size, const Rect& visible, double margin) {
    return {
        clamped(origin.x, visible.minX() + margin, visible.maxX() - size.width - margin, ClampWinner::high),
        clamped(origin.y, visible.minY() + margin, visible.maxY() - size.height - margin, ClampWinner::low)};
}

Rect panelAt(Point origin, Size size, const Rect& visible, double margin) {
    const Point clampedPoint = clampedOrigin(origin, size, visible, margin);
    return {clampedPoint.x, clampedPoint.y, size.width, size.height};
}

// The bar inside a panel frame: horizontally centred, resting on the panel's bottom edge.
Rect barIn(const Rect& panel, Size bar) {
    return {panel.midX() - bar.width / 2, panel.maxY() - bar.height, bar.width, bar.height};
}

// Above the selection, or below it when the panel would reach past the top; grown upwards by the
// room left above it, at most the top inset and never into the selection.
Rect defaultFrame(const Settled& in) {
    const double w = in.size.width, h = in.size.height;
    const Rect& v = in.visible;
    const Rect& s = in.selection;
    const double x =
        clamped(s.midX() - w / 2, v.minX() + in.margin, v.maxX() - w - in.margin, ClampWinner::high);
    double y = s.minY() - in.gap - h;
    const bool placedBelow = y < v.minY() + in.margin;
    if (placedBelow) y = s.maxY() + in.gap;
    y = clamped(y, v.minY() + in.margin, v.maxY() - h - in.margin, ClampWinner::low);
    double pad = std::min(in.topInset, nonNegative(y - v.minY()));
    if (placedBelow) pad = std::min(pad, nonNegative(y - s.maxY()));
    return {x, y - pad, w, h + pad};
}

struct PlacementCandidate {
    Rect frame;
    // The top the candidate's row asked for before clamping; 0 for rows that may shift.
    double rowY = 0;
    // Clamping may move the row vertically without disqualifying it.
    bool rowMayShift = false;
};

// Horizontal centres ordered by their distance from `reference`, nearest first; equal distances
// keep their order, and distances that are not a number come last.
void sortByDistance(std::vector<double>& centres, double reference) {
    auto distance = [reference](double x) {
        const double d = std::fabs(x - reference);
        return std::isnan(d) ? HUGE_VAL : d;
    };
    std::stable_sort(centres.begin(), centres.end(),
                     [&distance](double a, double b) { return distance(a) < distance(b); });
}

// The bar's centre just left and just right of every obstacle, `padding` away.
std::vector<double> obstacleSides(const std::vector<Rect>& obstacles, double padding, double barWidth) {
    std::vector<double> centres;
    centres.reserve(obstacles.size() * 2);
    for (const Rect& obstacle : obstacles) {
        centres.push_back(obstacle.minX() - padding - barWidth / 2);
        centres.push_back(obstacle.maxX() + padding + barWidth / 2);
    }
    return centres;
}

// The first acceptable candidate of a fixed order: rows just above and below the anchor, the
// anchor's line beside it or beside an obstacle, the rows above and below the selection (centred,
// then shifted beside each obstacle), and last the rows beyond all obstacles.
std::optional<Rect> findSpot(bool blockedAbove, const Settled& in, double gap, double padding, Point anchor) {
    const Size size = in.size;
    const Size bar = *in.bar;
    const Rect& s = in.selection;
    const Rect area = in.visible.insetBy(in.margin, in.margin);

    auto acceptable = [&](const PlacementCandidate& candidate) {
        if (!area.contains(candidate.frame)) return false;
        if (!candidate.rowMayShift && !(std::fabs(candidate.frame.minY() - candidate.rowY) < rowTolerance))
            return false;
        const Rect barRect = barIn(candidate.frame, bar);
        const Rect padded = barRect.grownBy(padding);
        for (const Rect& obstacle : in.obstacles) {
            if (obstacle.overlaps(padded)) return false;
        }
        // The whole window, with the room for the bar's tooltip above the bar, stays off the
        // selection, wherever the search put it and however clamping moved it.
        return !candidate.frame.overlaps(s);
    };
    auto at = [&](Point origin, double rowY, bool rowMayShift) {
        return PlacementCandidate{panelAt(origin, size, in.visible, in.margin), rowY, rowMayShift};
    };

    // Rows are the panel's top; the bar rests on the panel's bottom edge.
    const double above = anchor.y - AvoidGap::aboveCursor - size.height;
    const double below = anchor.y + AvoidGap::belowCursor + bar.height - size.height;
    const std::array<double, 2> anchorRows =
        blockedAbove ? std::array{below, above} : std::array{above, below};
    for (double row : anchorRows) {
        const PlacementCandidate candidate = at({anchor.x - size.width / 2, row}, row, false);
        if (acceptable(candidate)) return candidate.frame;
    }

    std::vector<double> besideAnchor = {anchor.x - bar.width / 2 - sideStep,
                                        anchor.x + bar.width / 2 + sideStep};
    const std::vector<double> sides = obstacleSides(in.obstacles, padding, bar.width);
    besideAnchor.insert(besideAnchor.end(), sides.begin(), sides.end());
    sortByDistance(besideAnchor, anchor.x);
    for (double x : besideAnchor) {
        const PlacementCandidate candidate =
            at({x - size.width / 2, anchor.y + bar.height / 2 - size.height}, 0, true);
        if (acceptable(candidate)) return candidate.frame;
    }

    const double selectionAbove = s.minY() - gap - size.height;
    const double selectionBelow = s.maxY() + gap;
    const std::array<double, 2> selectionRows = selectionAbove < in.visible.minY() + in.margin
                                                    ? std::array{selectionBelow, selectionAbove}
                                                    : std::array{selectionAbove, selectionBelow};
    for (double row : selectionRows) {
        const PlacementCandidate candidate = at({s.midX() - size.width / 2, row}, 0, true);
        if (acceptable(candidate)) return candidate.frame;
    }
    std::vector<double> besideObstacles = sides;
    sortByDistance(besideObstacles, s.midX());
    for (double row : selectionRows) {
        for (double x : besideObstacles) {
            const PlacementCandidate candidate = at({x - size.width / 2, row}, 0, true);
            if (acceptable(candidate)) return candidate.frame;
        }
    }

    if (in.obstacles.empty()) return std::nullopt;
    double highest = in.obstacles.front().minY(), lowest = in.obstacles.front().maxY();
    for (const Rect& obstacle : in.obstacles) {
        highest = std::min(highest, obstacle.minY());
        lowest = std::max(lowest, obstacle.maxY());
    }
    for (double row : {highest - padding - size.height, lowest + padding + bar.height - size.height}) {
        const PlacementCandidate candidate = at({s.midX() - size.width / 2, row}, 0, true);
        if (acceptable(candidate)) return candidate.frame;
    }
    return std::nullopt;
}

} // namespace

Point AvoidAnchor::point(Point cursor, const Rect& selection) {
    const Point end{selection.maxX(), std::max(selection.minY(), selection.maxY() - anchorLift)};
    if (!cursor.isFinite()) return end;
    const Rect grown = selection.grownBy(near);
    const double dx = nonNegative(std::max(grown.minX() - cursor.x, cursor.x - grown.maxX()));
    const double dy = nonNegative(std::max(grown.minY() - cursor.y, cursor.y - grown.maxY()));
    return dx <= near && dy <= near ? cursor : end;
}

PopupPlacement::Placement PopupPlacement::resolve(const Request& request) {
    if (!request.visibleFrame.isFinite() || !request.size.isFinite()) return {Rect{}, std::nullopt};
    const Settled in = settle(request);
    const Rect fallback = defaultFrame(in);
    if (in.obstacles.empty() || !in.bar) return {fallback, in.padding};

    const Rect padded = barIn(fallback, *in.bar).grownBy(in.padding);
    const Point anchor = in.cursor.value_or(Point{in.selection.midX(), in.selection.midY()});
    // The overlapping obstacle nearest the anchor vertically blocks; the first of equals wins.
    const Rect* blocking = nullptr;
    double blockingDistance = 0;
    for (const Rect& obstacle : in.obstacles) {
        if (!obstacle.overlaps(padded)) continue;
        const double distance = std::fabs(obstacle.midY() - anchor.y);
        if (!blocking || distance < blockingDistance) {
            blocking = &obstacle;
            blockingDistance = distance;
        }
    }
    if (!blocking) return {fallback, in.padding};
    const bool blockedAbove = blocking->midY() < anchor.y;

    double kept = in.padding;
    std::optional<Rect> found = findSpot(blockedAbove, in, in.gap, in.padding, anchor);
    if (!found && (in.padding > reducedGapAndPadding || in.gap > reducedGapAndPadding)) {
        kept = std::min(in.padding, reducedGapAndPadding);
        found = findSpot(blockedAbove, in, std::min(reducedGapAndPadding, in.gap), kept, anchor);
    }
    if (!found) return {fallback, std::nullopt};

    const Rect& f = *found;
    double pad = std::min(in.topInset, nonNegative(f.minY() - in.visible.minY()));
    if (in.selection.maxY() <= f.minY()) pad = std::min(pad, f.minY() - in.selection.maxY());
    for (const Rect& obstacle : in.obstacles) {
        if (obstacle.maxX() > f.minX() && f.maxX() > obstacle.minX() && obstacle.minY() < f.minY())
            pad = std::min(pad, nonNegative(f.minY() - kept - obstacle.maxY()));
    }
    return {{f.x, f.y - pad, f.width, f.height + pad}, kept};
}

Rect PopupPlacement::frame(const Request& request) {
    return resolve(request).frame;
}

} // namespace velmo
