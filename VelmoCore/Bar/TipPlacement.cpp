#include "Bar/TipPlacement.h"

#include <optional>

namespace velmo {

namespace {

double startY(Size tip, const Rect& anchor, bool above) {
    return above ? anchor.minY() - TipPlacement::anchorGap - tip.height
                 : anchor.maxY() + TipPlacement::anchorGap;
}

// The y of the first clear spot on one side, moving past what is in the way; nothing when the moves
// run out or the spot leaves the area.
std::optional<double> searchSide(Size tip, double x, const Rect& anchor, bool above,
                                 std::span<const Rect> avoid, const Rect& area) {
    double y = startY(tip, anchor, above);
    for (int move = 0; move < TipPlacement::maxMoves; ++move) {
        const Rect candidate{x, y, tip.width, tip.height};
        const Rect* inTheWay = nullptr;
        for (const Rect& rect : avoid) {
            if (rect.overlaps(candidate)) {
                inTheWay = &rect;
                break;
            }
        }
        if (!inTheWay) {
            if (y >= area.minY() && y + tip.height <= area.maxY()) return y;
            return std::nullopt;
        }
        y = above ? inTheWay->minY() - TipPlacement::clearance - tip.height
                  : inTheWay->maxY() + TipPlacement::clearance;
    }
    return std::nullopt;
}

} // namespace

TipPlacement::Placement TipPlacement::place(Size tip, const Rect& anchor, bool preferAbove,
                                            std::span<const Rect> avoid, const Rect& visible) {
    const Rect area = visible.insetBy(inset, inset);
    const double x =
        clamped(anchor.midX() - tip.width / 2, area.minX(), area.maxX() - tip.width, ClampWinner::low);
    if (auto y = searchSide(tip, x, anchor, preferAbove, avoid, area)) return {{x, *y}, preferAbove};
    if (auto y = searchSide(tip, x, anchor, !preferAbove, avoid, area)) return {{x, *y}, !preferAbove};
    const double y =
        clamped(startY(tip, anchor, preferAbove), area.minY(), area.maxY() - tip.height, ClampWinner::low);
    return {{x, y}, preferAbove};
}

} // namespace velmo
