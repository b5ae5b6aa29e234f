// Where the intent circles go: the shape of each arrangement for either side of the bar, and the
// search for a side and a sideways shift that keeps them on the screen and clear of obstacles.

#include "Sense/Display/IntentCircles.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

namespace velmo {

namespace IntentCircles {

namespace {

constexpr double pitch = size + gap;
constexpr double screenMargin = 2;    // kept free along the edges of the visible area
constexpr double avoidMargin = 2;     // around every other on-screen object
constexpr double plusMargin = 4;      // around the bar's plus button
constexpr double orbitRowLift = 43;   // each further orbit row stands this much further out
constexpr double orbitBarGap = 8;     // between the bar and the middle of the first orbit row
constexpr double drawerBarGap = 6;    // between the bar and the drawer
constexpr double searchStep = 2;      // shifts are tried in steps of this many points
constexpr double drawerSideRoom = 16; // the drawer's share of the screen width lost to its sides
// No shift beyond this reach is tried, so that an endless screen or an endless obstacle cannot
// keep the search going; it lies past any real arrangement of screens.
constexpr double maxReach = 32768;

double rowWidth(std::int64_t n) {
    return static_cast<double>(n) * size + static_cast<double>(std::max<std::int64_t>(n - 1, 0)) * gap;
}

// Circles per row. The quotient is bounded in floating point first, so a NaN, endless or
// negative width never reaches the conversion to an integer.
std::int64_t rowCapacity(double visibleWidth, int rowLimit, double margin) {
    const double fit = (visibleWidth - 2 * screenMargin - 2 * margin + gap) / pitch;
    if (!(fit >= 1)) return 1;
    if (fit >= rowLimit) return rowLimit;
    return static_cast<std::int64_t>(fit);
}

struct Rows {
    std::int64_t count = 0;
    std::int64_t cap = 1;
    std::int64_t rows = 0;

    std::int64_t inRow(std::int64_t row) const { return std::min(count - row * cap, cap); }
};

Rows rowsFor(IntentCircleLayout kind, std::int64_t count, const Rect& visible) {
    const double width = visible.maxX() - visible.minX();
    const std::int64_t cap = kind == IntentCircleLayout::drawer
                                 ? rowCapacity(width, drawerPerRow, drawerSideRoom)
                                 : rowCapacity(width, perRow, 0);
    return {count, cap, (count + cap - 1) / cap};
}

// The slot each circle of an orbit row of n takes, nearest the middle first; ties go to the
// leading side. n is at most the widest row limit.
std::array<int, drawerPerRow> orbitSlots(std::int64_t n, bool rtl) {
    std::array<int, drawerPerRow> slots{};
    const double middle = static_cast<double>(n - 1) / 2;
    auto before = [&](int a, int b) {
        const double da = std::abs(a - middle);
        const double db = std::abs(b - middle);
        if (std::abs(da - db) <= 0.01) return rtl ? a > b : a < b;
        return da < db;
    };
    for (int i = 0; i < n; ++i) {
        int j = i;
        for (; j > 0 && before(i, slots[j - 1]); --j)
            slots[j] = slots[j - 1];
        slots[j] = i;
    }
    return slots;
}

void addOrbit(std::vector<Rect>& shape, const Rows& rows, const Rect& bar, bool rtl, bool flipped) {
    for (std::int64_t row = 0; row < rows.rows; ++row) {
        const std::int64_t n = rows.inRow(row);
        const auto slots = orbitSlots(n, rtl);
        const double middle = static_cast<double>(n - 1) / 2;
        for (std::int64_t column = 0; column < n; ++column) {
            const double offset = slots[column] - middle;
            const double d = offset / std::max(1.0, middle);
            const double lift = arcDepth * d * d + orbitRowLift * static_cast<double>(row) + orbitBarGap;
            const double x = offset * pitch + bar.midX() - size / 2;
            const double y = flipped ? bar.minY() - lift - size : bar.maxY() + lift;
            shape.push_back({x, y, size, size});
        }
    }
}

void addCascade(std::vector<Rect>& shape, const Rows& rows, const Rect& bar, bool rtl, bool flipped) {
    const double firstWidth = rowWidth(std::min(rows.cap, rows.count));
    const double start = rtl ? bar.maxX() - firstWidth : bar.minX();
    for (std::int64_t row = 0; row < rows.rows; ++row) {
        const std::int64_t n = rows.inRow(row);
        const bool shortLast = row == rows.rows - 1 && n < rows.cap && rows.rows >= 2;
        const double rowStart = shortLast ? start + (firstWidth - rowWidth(n)) / 2 : start;
        const double y = flipped ? bar.minY() - cascadeGap - size - pitch * static_cast<double>(row)
                                 : bar.maxY() + cascadeGap + pitch * static_cast<double>(row);
        for (std::int64_t column = 0; column < n; ++column) {
            const double step = pitch * static_cast<double>(column);
            const double x = rtl ? (rowWidth(n) + rowStart - size) - step : rowStart + step;
            shape.push_back({x, y, size, size});
        }
    }
}

void addDrawer(std::vector<Rect>& shape, const Rows& rows, const Rect& bar, bool rtl, bool flipped) {
    const double width = rowWidth(std::min(rows.cap, rows.count)) + 2 * drawerPadding;
    const double height =
        static_cast<double>(rows.rows) * size + static_cast<double>(rows.rows - 1) * gap + 2 * drawerPadding;
    const Rect drawer{bar.midX() - width / 2,
                      flipped ? bar.minY() - badgeLift - drawerBarGap - height : bar.maxY() + drawerBarGap,
                      width, height};
    for (std::int64_t row = 0; row < rows.rows; ++row) {
        const std::int64_t n = rows.inRow(row);
        const double rowStart = drawer.minX() + (width - rowWidth(n)) / 2;
        const double y = drawer.minY() + drawerPadding + pitch * static_cast<double>(row);
        for (std::int64_t column = 0; column < n; ++column) {
            const double step = pitch * static_cast<double>(column);
            const double x = rtl ? (rowWidth(n) + rowStart - size) - step : rowStart + step;
            shape.push_back({x, y, size, size});
        }
    }
    shape.push_back(drawer);
}

// The circles of one side (and the drawer, last, for the drawer layout).
std::vector<Rect> shapeFor(IntentCircleLayout kind, const Rows& rows, const Rect& bar, bool rtl,
                           bool flipped) {
    std::vector<Rect> shape;
    shape.reserve(static_cast<std::size_t>(rows.count) + 1);
    switch (kind) {
    case IntentCircleLayout::orbit:
        addOrbit(shape, rows, bar, rtl, flipped);
        break;
    case IntentCircleLayout::cascade:
        addCascade(shape, rows, bar, rtl, flipped);
        break;
    case IntentCircleLayout::drawer:
        addDrawer(shape, rows, bar, rtl, flipped);
        break;
    }
    return shape;
}

struct Bounds {
    double minX, minY, maxX, maxY;
};

Bounds unionOf(const std::vector<Rect>& shape) {
    Bounds bounds{shape.front().minX(), shape.front().minY(), shape.front().maxX(), shape.front().maxY()};
    for (const auto& rect : shape) {
        bounds.minX = std::min(bounds.minX, rect.minX());
        bounds.minY = std::min(bounds.minY, rect.minY());
        bounds.maxX = std::max(bounds.maxX, rect.maxX());
        bounds.maxY = std::max(bounds.maxY, rect.maxY());
    }
    return bounds;
}

// The shift that brings `bounds` inside the area horizontally (its left edge when it is wider).
double clampShift(const Bounds& bounds, const Rect& area) {
    if (bounds.minX < area.minX() || bounds.maxX - bounds.minX > area.maxX() - area.minX())
        return area.minX() - bounds.minX;
    if (bounds.maxX > area.maxX()) return area.maxX() - bounds.maxX;
    return 0;
}

bool freeAt(const std::vector<Rect>& shape, const std::vector<Rect>& obstacles, double shift) {
    for (const auto& rect : shape) {
        const Rect moved{rect.x + shift, rect.y, rect.width, rect.height};
        for (const auto& obstacle : obstacles) {
            if (moved.overlaps(obstacle)) return false;
        }
    }
    return true;
}

struct SideFit {
    double shift = 0;
    double distance = 0;
};

// The nearest free sideways shift of one side's shape, trying the leading direction first.
std::optional<SideFit> fitSide(const std::vector<Rect>& shape, const Bounds& bounds, bool flipped,
                               const Rect& area, const std::vector<Rect>& obstacles, bool rtl) {
    const bool fits = flipped ? area.minY() <= bounds.minY : bounds.maxY <= area.maxY();
    if (!fits) return std::nullopt;
    const double clamp = clampShift(bounds, area);
    if (freeAt(shape, obstacles, clamp)) return SideFit{clamp, 0};
    const double lo = area.minX() - bounds.minX;
    const double hi = area.maxX() - bounds.maxX;
    if (!(lo <= hi) || !(clamp - searchStep >= lo || clamp + searchStep <= hi)) return std::nullopt;
    const double direction = rtl ? -1 : 1;
    for (double t = searchStep; t <= maxReach; t += searchStep) {
        const double forward = clamp + direction * t;
        if (lo <= forward && forward <= hi && freeAt(shape, obstacles, forward)) return SideFit{forward, t};
        const double backward = clamp - direction * t;
        if (lo <= backward && backward <= hi && freeAt(shape, obstacles, backward))
            return SideFit{backward, t};
        if (clamp - (t + searchStep) < lo && clamp + (t + searchStep) > hi) return std::nullopt;
    }
    return std::nullopt;
}

struct Choice {
    bool flipped = false;
    double dx = 0;
    double dy = 0;
};

// Keeps the circles on the screen when no side is clear of the obstacles.
Choice lastResort(const Bounds& below, const Bounds& above, const Rect& area) {
    bool flipped;
    if (below.maxY <= area.maxY())
        flipped = false;
    else if (area.minY() <= above.minY)
        flipped = true;
    else
        flipped = above.maxY - area.minY() > area.maxY() - below.minY;
    const Bounds& chosen = flipped ? above : below;
    double dy = 0;
    if (chosen.maxY > area.maxY())
        dy = area.maxY() - chosen.maxY;
    else if (chosen.minY < area.minY())
        dy = std::min(area.minY() - chosen.minY, area.maxY() - chosen.maxY);
    return {flipped, clampShift(chosen, area), dy};
}

bool hasArea(const Rect& frame) {
    return frame.maxX() - frame.minX() > 0 && frame.maxY() - frame.minY() > 0;
}

Choice search(const std::vector<Rect>& below, const std::vector<Rect>& above, const Rect& visible,
              const std::optional<Rect>& plus, const std::vector<Rect>& avoid,
              const std::optional<Rect>& keepOff, bool rtl) {
    const Rect area = visible.insetBy(screenMargin, screenMargin);
    std::vector<Rect> everything;
    for (const auto& frame : avoid) {
        if (hasArea(frame)) everything.push_back(frame.grownBy(avoidMargin));
    }
    // What the circles keep clear of even when the other obstacles leave no room.
    std::vector<Rect> always;
    if (plus) always.push_back(plus->grownBy(plusMargin));
    if (keepOff && hasArea(*keepOff)) always.push_back(keepOff->grownBy(avoidMargin));
    everything.insert(everything.end(), always.begin(), always.end());
    const Bounds belowBounds = unionOf(below);
    const Bounds aboveBounds = unionOf(above);
    for (const auto* obstacles : {&everything, &always}) {
        const auto under = fitSide(below, belowBounds, false, area, *obstacles, rtl);
        const auto over = fitSide(above, aboveBounds, true, area, *obstacles, rtl);
        if (under && over) {
            if (under->distance > over->distance) return {true, over->shift, 0};
            return {false, under->shift, 0};
        }
        if (under) return {false, under->shift, 0};
        if (over) return {true, over->shift, 0};
    }
    return lastResort(belowBounds, aboveBounds, area);
}

} // namespace

IntentCirclePlacement layout(IntentCircleLayout kind, int count, const Rect& bar, bool rtl,
                             const Rect& visible, const std::optional<Rect>& plus,
                             const std::vector<Rect>& avoid, const std::optional<Rect>& keepOff) {
    if (count < 1) return {};
    const Rows rows = rowsFor(kind, count, visible);
    auto below = shapeFor(kind, rows, bar, rtl, false);
    auto above = shapeFor(kind, rows, bar, rtl, true);
    const Choice choice = search(below, above, visible, plus, avoid, keepOff, rtl);

    IntentCirclePlacement placement;
    placement.flipped = choice.flipped;
    placement.frames = std::move(choice.flipped ? above : below);
    for (auto& frame : placement.frames) {
        frame.x += choice.dx;
        frame.y += choice.dy;
    }
    if (kind == IntentCircleLayout::drawer) {
        placement.drawer = placement.frames.back();
        placement.frames.pop_back();
    }
    return placement;
}

} // namespace IntentCircles

} // namespace velmo
