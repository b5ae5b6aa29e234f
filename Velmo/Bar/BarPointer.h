#pragma once

// The pointer over a bar view, turned into the bar model's hover, press, hold and tap calls. One
// left-button press feeds the item's press (the click effect where it was pressed), its hold
// (points in the "barItems" space: the row's or the grid's cell block's top left corner) and, at
// the release over the item, its tap; a disabled item takes none of them. A press on an arrow, the
// result's button or the snippet card acts at its release over the same control; a press in the
// row's margin taps the pushed item beside it. The side of the card flip that faces away ignores
// the pointer. It keeps only the press in progress and whether the pointer is over the bar and
// over its forward arrow; where things are it reads from the view.
//
// Thread contract: main thread only.

#include "Base/Geometry.h"
#include "VelmoLogic/Bar/BarModel.h"
#include "VelmoLogic/Bar/BarViewLayout.h"

#include <QPointF>
#include <QRectF>
#include <cstdint>
#include <memory>
#include <optional>

namespace velmo {

class BarView;

class BarPointer {
public:
    explicit BarPointer(BarView& view);

    // The pointer moved to `at`, in the view's points.
    void moved(const QPointF& at);
    // The pointer came in at `at` (a pointer warped in arrives with no move), or left the view.
    void entered(const QPointF& at);
    void left();
    // The left button went down or up at `at`.
    void pressed(const QPointF& at);
    void released(const QPointF& at);

private:
    struct Press {
        enum class Kind { item, arrow, margin, result, cardSlider, cardClose };
        Kind kind = Kind::item;
        std::int64_t index = -1;
        BarSlot::Kind arrow = BarSlot::Kind::back;
        // In the "barItems" space.
        Point start;
        QRectF frame;
    };

    void pointerLeft();
    bool barTakesPointer() const;
    bool cardTakesPointer() const;
    // The card's own points under the view point `at` (through the card's flip).
    std::optional<QPointF> cardPoint(const QPointF& at) const;
    Point itemsSpace(const QPointF& at, const BarViewLayout& layout) const;
    void marginTap();
    void runArrow(BarSlot::Kind kind);

    BarView& view_;
    std::shared_ptr<BarModel> model_;
    std::optional<Press> press_;
    bool pointerInside_ = false;
    bool overNextArrow_ = false;
};

} // namespace velmo
