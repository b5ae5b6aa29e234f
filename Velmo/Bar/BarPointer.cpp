/*
 * Translates pointer positions in the bar's view into hover, press and tap calls on the model.
 * Without a press, `moved` drives the hover state. `pressed` picks one target and records it in
 * `press_`, which then holds the pointer until `released`: moves go to that target, and entering
 * or leaving is ignored. The view's flip decides whether bar or card is addressed, and card
 * positions are first mapped back through the flip. Positions arrive in view points and are
 * shifted into the items' space where the model expects that.
 */
#include "Velmo/Bar/BarPointer.h"

#include "Locale/L10n.h"
#include "Velmo/Bar/BarView.h"
#include "Velmo/Bar/SnippetCardView.h"

#include <algorithm>

namespace velmo {

namespace {

using Hover = BarAppearance::Hover;

QRectF qtFrame(const Rect& rect) {
    return {rect.x, rect.y, rect.width, rect.height};
}

} // namespace

BarPointer::BarPointer(BarView& view) : view_(view), model_(view.model()) {}

bool BarPointer::barTakesPointer() const {
    // The bar answers up to a flip of 90 and the card from 90 on, so the two never take the
    // pointer together.
    return view_.pose().flip < 90;
}

bool BarPointer::cardTakesPointer() const {
    return model_->snippet.card.get().has_value() && view_.pose().flip >= 90;
}

std::optional<QPointF> BarPointer::cardPoint(const QPointF& at) const {
    bool invertible = false;
    const QTransform inverse = view_.cardFlip().inverted(&invertible);
    // A transform that flattens the card has no inverse, and then no point on the card corresponds
    // to the pointer; callers skip the event.
    if (!invertible) return std::nullopt;
    return inverse.map(at);
}

Point BarPointer::itemsSpace(const QPointF& at, const BarViewLayout& layout) const {
    return {at.x() - layout.content.x, at.y() - layout.content.y};
}

// A pointer warped into the view arrives with no move: its entry is where it rests.
void BarPointer::entered(const QPointF& at) {
    if (!press_) moved(at);
}

void BarPointer::left() {
    // A press survives leaving the view, so a drag can go out and come back.
    if (!press_) pointerLeft();
}

void BarPointer::pointerLeft() {
    // Tracked apart from `pointerInside_`, because `moved` sets the arrow state before it tests
    // the hover area. Both flags make sure the model is told once per change.
    if (overNextArrow_) {
        overNextArrow_ = false;
        model_->expansion.forwardArrowHover(false);
    }
    if (!pointerInside_) return;
    pointerInside_ = false;
    model_->hover.pointerLeft();
}

void BarPointer::moved(const QPointF& at) {
    const BarViewLayout layout = view_.currentLayout();
    if (press_) {
        if (press_->kind == Press::Kind::item) {
            // Both points are in the items' space: `pressed` stored the start of an item press
            // that way.
            model_->press.pressChanged(press_->index, itemsSpace(at, layout), press_->start);
        } else if (press_->kind == Press::Kind::cardSlider) {
            if (const auto local = cardPoint(at)) {
                // The card view is built afresh from the model for each event, so no pointer to a
                // card that has since been replaced is kept.
                SnippetCardView card{*model_, *model_->snippet.card.get(), view_.theme(), 36};
                card.dragChanged(local->x() - card.sliderFrame().x, L10n::isRightToLeft());
            }
        }
        return;
    }
    if (!barTakesPointer() || layout.result) {
        pointerLeft();
        return;
    }
    const Point point{at.x(), at.y()};
    const BarSlot* slot = layout.slotAt(point);
    const bool overNext = !layout.grid && slot && slot->kind == BarSlot::Kind::next;
    // Reported only on a change, and ahead of the hover area test, which may return early.
    if (overNext != overNextArrow_) {
        overNextArrow_ = overNext;
        model_->expansion.forwardArrowHover(overNext);
    }
    if (!layout.hoverArea.contains(point)) {
        if (pointerInside_) {
            pointerInside_ = false;
            model_->hover.pointerLeft();
        }
        return;
    }
    pointerInside_ = true;
    const Point local = itemsSpace(at, layout);
    if (layout.grid) {
        model_->hover.hoverGrid(local);
        return;
    }
    double tracked = local.x;
    // In push mode the margins count as the nearest end of the row: with a bar width of 208 the
    // tracked x stays within 0 to 199.99. The inner maximum keeps the upper limit from falling
    // below 0 on a very narrow bar, which `std::clamp` does not allow.
    if (model_->hover.effectiveHover() == Hover::push)
        tracked = std::clamp(local.x, 0.0, std::max(0.0, model_->currentBarWidth.get() - 8 - 0.01));
    model_->hover.hoverRow(tracked);
    // The position before clamping is kept for `marginTap`, which needs to know whether the
    // pointer was really in a margin.
    model_->hover.rawHoverX = local.x;
}

void BarPointer::pressed(const QPointF& at) {
    // A further press while one is held is ignored; the first keeps its target.
    if (press_) return;
    if (cardTakesPointer()) {
        const auto local = cardPoint(at);
        if (!local) return;
        SnippetCardView card{*model_, *model_->snippet.card.get(), view_.theme(), 36};
        const Point point{local->x(), local->y()};
        // Tested before the slider, so the close button wins where the two overlap. Elsewhere on
        // the card no press is recorded.
        if (card.closeFrame().contains(point)) {
            press_ =
                Press{Press::Kind::cardClose, -1, BarSlot::Kind::back, point, qtFrame(card.closeFrame())};
        } else if (card.sliderFrame().contains(point)) {
            press_ =
                Press{Press::Kind::cardSlider, -1, BarSlot::Kind::back, point, qtFrame(card.sliderFrame())};
            // The slider follows the press at once, without waiting for a move.
            card.dragChanged(point.x - card.sliderFrame().x, L10n::isRightToLeft());
        }
        return;
    }
    if (!barTakesPointer() || !model_->effects.appeared.get()) return;
    // Items are pressed where they are drawn, also while they move.
    const BarViewLayout layout = view_.drawnLayout();
    const Point point{at.x(), at.y()};
    if (layout.result) {
        if (layout.resultButton.contains(point) && model_->onResultTap)
            press_ = Press{Press::Kind::result, -1, BarSlot::Kind::back, point, qtFrame(layout.resultButton)};
        return;
    }
    const BarSlot* slot = layout.slotAt(point);
    if (slot && slot->kind == BarSlot::Kind::item && slot->enabled) {
        const Point start = itemsSpace(at, layout);
        // The start is in the items' space, the frame in view points. The `back` given here is
        // only a filler: `arrow` is read for arrow presses alone.
        press_ = Press{Press::Kind::item, slot->index, BarSlot::Kind::back, start, qtFrame(slot->frame)};
        if (!model_->press.pressing) {
            model_->press.pressing = true;
            // The effect's origin is relative to the slot's own corner, not to the view.
            model_->effects.playClickEffect(slot->index, {at.x() - slot->frame.x, at.y() - slot->frame.y});
        }
        // Passing the start twice reports a press that has not moved yet.
        model_->press.pressChanged(slot->index, start, start);
        return;
    }
    if (slot && slot->kind != BarSlot::Kind::item) {
        // A disabled or fully faded arrow swallows the press, so it does not fall through to the
        // margin.
        if (slot->enabled && slot->opacity > 0)
            press_ = Press{Press::Kind::arrow, -1, slot->kind, point, qtFrame(slot->frame)};
        return;
    }
    if (!layout.grid && layout.hoverArea.contains(point))
        press_ = Press{Press::Kind::margin, -1, BarSlot::Kind::back, point, qtFrame(layout.hoverArea)};
}

void BarPointer::released(const QPointF& at) {
    if (!press_) return;
    // The press is copied and cleared before any handler runs, so whatever a handler sets off
    // finds no press under way.
    const Press press = *press_;
    press_.reset();
    // Valid only for frames in view points. Card frames are in the card's space, so the card cases
    // below do not use it.
    const bool over = press.frame.contains(at);
    switch (press.kind) {
    case Press::Kind::item: {
        // The item is the one pressed, wherever the hold moved the items meanwhile.
        std::optional<BarItem> item;
        // The item is copied out before `pressEnded`, so the choice does not depend on what that
        // call does to the list. An index that is out of range leaves it empty, and no action
        // runs.
        const auto& items = model_->visibleItems.get();
        if (press.index >= 0 && static_cast<std::size_t>(press.index) < items.size())
            item = items[static_cast<std::size_t>(press.index)];
        model_->press.pressing = false;
        model_->press.pressEnded();
        const BarViewLayout layout = view_.drawnLayout();
        const BarSlot* slot = layout.itemSlot(press.index);
        // `consumeSuppressedTap` is asked only when the release lands on the item's slot; if it
        // returns true, the action is skipped.
        if (item && slot && slot->frame.contains(Point{at.x(), at.y()}) &&
            !model_->press.consumeSuppressedTap() && item->perform)
            item->perform();
        break;
    }
    case Press::Kind::arrow:
        if (over) runArrow(press.arrow);
        break;
    case Press::Kind::margin:
        marginTap();
        break;
    case Press::Kind::result:
        if (over && model_->onResultTap) {
            // Called through a copy, so the handler may replace or clear `onResultTap` while it
            // runs.
            auto tap = model_->onResultTap;
            tap();
        }
        break;
    case Press::Kind::cardSlider:
        if (model_->snippet.card.get())
            SnippetCardView{*model_, *model_->snippet.card.get(), view_.theme(), 36}.dragEnded();
        break;
    case Press::Kind::cardClose:
        // The release is mapped into the card's space again, and the card may have gone since the
        // press.
        if (const auto local = cardPoint(at); local && model_->snippet.card.get()) {
            SnippetCardView card{*model_, *model_->snippet.card.get(), view_.theme(), 36};
            if (card.closeFrame().contains(Point{local->x(), local->y()})) card.closeTapped();
        }
        break;
    }
}

void BarPointer::runArrow(BarSlot::Kind kind) {
    switch (kind) {
    case BarSlot::Kind::back:
        if (model_->onBack) {
            auto back = model_->onBack;
            back();
        }
        break;
    case BarSlot::Kind::previous:
        model_->paging.previousPage();
        break;
    case BarSlot::Kind::next:
        // With a grid the page index is set directly; the row has its own step forward.
        if (model_->grid.get())
            model_->paging.setPageIndex(model_->paging.pageIndex.get() + 1);
        else
            model_->paging.nextPage();
        break;
    case BarSlot::Kind::item:
        break;
    }
}

void BarPointer::marginTap() {
    BarModel& m = *model_;
    if (m.press.consumeSuppressedTap()) return;
    if (m.hover.effectiveHover() != Hover::push || !m.hover.rawHoverX) return;
    const double raw = *m.hover.rawHoverX;
    // Only the margins count: with a bar width of 208, x below 0 or above 200. In between, the
    // pointer is over the items themselves.
    if (!(raw < 0 || raw > m.currentBarWidth.get() - 8)) return;
    const auto& hovered = m.hover.hovered.get();
    if (!hovered) return;
    const auto& items = m.visibleItems.get();
    const auto found =
        std::find_if(items.begin(), items.end(), [&](const BarItem& item) { return item.id == *hovered; });
    // The hovered id may no longer be among the visible items, or may belong to a disabled one;
    // neither is run.
    if (found == items.end() || !found->isEnabled) return;
    // Copied because the action may change the visible items, which would leave `found` dangling.
    const BarItem item = *found;
    const auto index = static_cast<std::int64_t>(found - items.begin());
    // The effect starts at the item's edge nearest the pointer: 0 for the left margin, the item's
    // full width for the right one.
    m.effects.playClickEffect(index, {raw < 0 ? 0 : m.itemWidth(item), 15});
    if (item.perform) item.perform();
}

} // namespace velmo
