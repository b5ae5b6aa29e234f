/*
 * Computes item looks and a complete set of frames from the model, without changing it. Content is
 * first laid out from the body's left edge as a result button, a grid or a single row. The body's
 * place in the view then follows from the content's size, the card and the tooltip width, and
 * every content frame is moved and, right to left, mirrored into it. Lookups by point or index
 * search the finished entries, so drawing and hit-testing share the same frames.
 */
#include "VelmoLogic/Bar/BarViewLayout.h"

#include <algorithm>

namespace velmo {

using Hover = BarAppearance::Hover;
using Motion = BarAppearance::Motion;
using Theme = BarAppearance::Theme;

// The id decides hover and entry count, while the index is used for the push and magnification
// values, so both must describe the same visible item.
BarItemLook BarItemLook::of(const BarModel& model, std::int64_t index, const BarItem& item, Hover hoverStyle,
                            Theme theme, bool rightToLeft) {
    BarItemLook look;
    look.hovered = model.hover.hovered.get() == item.id;
    if (hoverStyle == Hover::shine) look.labelScale = look.hovered ? 1.15 : 1;
    if (hoverStyle == Hover::push) look.labelScale = model.hover.magnifyScale(index);
    look.pushOffset = rightToLeft ? -model.hover.pushOffset(index) : model.hover.pushOffset(index);
    look.slotWidth = model.hover.pushedWidth(index).first;
    const auto& counts = model.hover.entryCounts.get();
    if (const auto found = counts.find(item.id); found != counts.end()) look.entryCount = found->second;
    // Items are held back before the bar appears, but not while it is dismissed. Otherwise items
    // on their way out would be switched to the hidden entry state.
    look.heldForEntry =
        !model.effects.appeared.get() && !model.effects.dismissing.get() && model.effects.staggersEntry();
    if (look.heldForEntry) {
        const Motion motion = model.appearance->motion;
        // Spread starts items at half size, stagger at 0.7, and other motions at full size; in all
        // cases a held item starts fully transparent.
        look.entryScale = motion == Motion::spread ? 0.5 : motion == Motion::stagger ? 0.7 : 1;
        look.entryOpacity = 0;
    }
    look.magnify = hoverStyle == Hover::subtle ? model.hover.magnifyScale(index) : 1;
    // A swatch without exactly three numbers is left out, which keeps the three reads below in
    // range. A channel of 255 becomes 1 and 51 becomes 0.2.
    if (item.swatch && item.swatch->size() == 3) {
        const auto& rgb = *item.swatch;
        const auto channel = [](std::int64_t value) { return static_cast<double>(value) / 255.0; };
        look.swatch = std::array<double, 3>{channel(rgb[0]), channel(rgb[1]), channel(rgb[2])};
    }
    // The order matters: a colour button shows its dot even if it also has an icon, and an icon
    // becomes a tile when the appearance asks for colour tiles.
    if (item.colorButton)
        look.glyph = Glyph::colorDot;
    else if (item.icon && model.appearance->colorTiles)
        look.glyph = Glyph::tile;
    else if (item.icon)
        look.glyph = Glyph::icon;
    // An item without an icon shows its title even with labels switched off, as it would have
    // nothing to show otherwise.
    look.showsTitle = !item.colorButton && (model.showLabels.get() || !item.icon);
    look.semiboldTitle = item.id == "builtin.copy";
    look.copyPill = item.id == "builtin.copy";
    look.recommended = item.isRecommended;
    look.whiteForeground = look.hovered && theme == Theme::chrome;
    return look;
}

namespace {

// Centres the arrow on midY. In a row midY is 18, so the 30-point arrow starts at 3, level with
// the items.
BarSlot arrow(BarSlot::Kind kind, double x, double midY, double offset, const char* symbol) {
    BarSlot slot;
    slot.kind = kind;
    slot.frame = {x, midY - BarViewMetrics::arrowHeight / 2, BarViewMetrics::arrowWidth,
                  BarViewMetrics::arrowHeight};
    slot.offset = offset;
    slot.symbol = symbol;
    return slot;
}

constexpr const char* backSymbol = "chevron.backward.circle";
constexpr const char* previousSymbol = "chevron.backward";
constexpr const char* nextSymbol = "chevron.forward";

} // namespace

BarViewLayout BarViewLayout::of(const BarModel& model, Size size, double resultTextWidth,
                                double tooltipTextWidth, bool rightToLeft) {
    BarViewLayout layout;
    const Hover hoverStyle = model.hover.effectiveHover();
    const bool push = hoverStyle == Hover::push;
    const auto& plan = model.grid.get();
    const auto& items = model.visibleItems.get();
    const auto& widths = model.paging.pageWidths.get();
    const double height = model.barHeight();
    const auto pageCount = static_cast<std::int64_t>(model.paging.pages->size());
    const std::int64_t page = model.paging.pageIndex.get();

    // The content at the body's left edge first; placed and mirrored below.
    std::vector<BarSlot> entries;
    double contentWidth = 0;
    double bodyWidth = 0;
    // A result text takes precedence over a grid plan, and with neither the content is a single
    // row.
    layout.result = model.resultText.get().has_value();
    layout.grid = !layout.result && plan.has_value();
    if (layout.result) {
        // The button wants its text plus 24 points but must leave 8 for the body's margins. With a
        // text of 100 and a bar of 110 it gets min(124, 102) = 102; a bar narrower than 8 gives 0.
        const double buttonWidth =
            std::min(resultTextWidth + 24, std::max(0.0, model.currentBarWidth.get() - 8));
        contentWidth = buttonWidth;
        bodyWidth = buttonWidth + 8;
        layout.resultButton = {4, (height - 30) / 2, buttonWidth, 30};
    } else if (layout.grid) {
        const double blockWidth = static_cast<double>(plan->columns) * plan->cellWidth;
        const double blockHeight = static_cast<double>(plan->rows) * 36;
        const double padTop = plan->rows > 1 ? 4 : 0;
        const double midY = height / 2;
        double x = 4;
        if (model.hasBack.get()) {
            entries.push_back(arrow(BarSlot::Kind::back, x, midY, 0, backSymbol));
            x += BarViewMetrics::arrowWidth;
        }
        // A paginated grid keeps room for both arrows on every page and makes the one without a
        // target transparent and disabled, so the cells do not shift between pages. The row below
        // leaves such arrows out instead.
        if (plan->isPaginated()) {
            BarSlot previous = arrow(BarSlot::Kind::previous, x, midY, 0, previousSymbol);
            previous.opacity = page > 0 ? 1 : 0;
            previous.enabled = page >= 1;
            entries.push_back(previous);
            x += BarViewMetrics::arrowWidth;
        }
        layout.content = {x, padTop, blockWidth, blockHeight};
        const auto columns = std::max<std::int64_t>(plan->columns, 1);
        for (std::size_t i = 0; i < items.size(); ++i) {
            const auto index = static_cast<std::int64_t>(i);
            BarSlot slot;
            slot.index = index;
            // The position steps by whole cells while the width is the item's own. With 3 columns,
            // index 4 lands in column 1 of row 1.
            slot.frame = {x + static_cast<double>(index % columns) * plan->cellWidth,
                          padTop + static_cast<double>(index / columns) * 36, model.itemWidth(items[i]), 36};
            slot.enabled = items[i].isEnabled;
            entries.push_back(slot);
        }
        x += blockWidth;
        if (plan->isPaginated()) {
            BarSlot next = arrow(BarSlot::Kind::next, x, midY, 0, nextSymbol);
            next.opacity = page + 1 < pageCount ? 1 : 0;
            next.enabled = page + 1 < pageCount;
            entries.push_back(next);
            x += BarViewMetrics::arrowWidth;
        }
        // The running x began at 4, so that is taken off and both margins are added again. A Back
        // button and three 50-point columns end at 178, giving content of 174 and a body of 182.
        contentWidth = x - 4;
        bodyWidth = contentWidth + 8;
        layout.hoverArea = layout.content;
    } else {
        // The Back button and previous arrow move outwards by half the push total and the next
        // arrow by the same amount the other way, which makes room for the widened items between
        // them.
        const double shift = (rightToLeft ? 1 : -1) * 0.5 * model.hover.pushTotal.get();
        double x = 0;
        if (model.hasBack.get()) {
            entries.push_back(arrow(BarSlot::Kind::back, x, 18, shift, backSymbol));
            x += BarViewMetrics::arrowWidth;
        }
        if (page >= 1) {
            entries.push_back(arrow(BarSlot::Kind::previous, x, 18, shift, previousSymbol));
            x += BarViewMetrics::arrowWidth;
        }
        for (std::size_t i = 0; i < items.size(); ++i) {
            // The page's widths may be fewer than the visible items; the missing ones are measured
            // from the item.
            const double width = i < widths.size() ? widths[i] : model.itemWidth(items[i]);
            BarSlot slot;
            slot.index = static_cast<std::int64_t>(i);
            slot.frame = {x, 3, width, 30};
            // Fillers take up room in the row but do not count as enabled.
            slot.enabled = items[i].isEnabled && !items[i].isFiller;
            entries.push_back(slot);
            x += width;
        }
        if (page + 1 < pageCount) {
            entries.push_back(arrow(BarSlot::Kind::next, x, 18, -shift, nextSymbol));
            x += BarViewMetrics::arrowWidth;
        }
        contentWidth = x;
        // Under push the body grows by the whole push total and the row starts half of it further
        // in. A total of 12 gives a body 20 wider than the content, with the row starting at 10.
        const double pushExtra = push ? model.hover.pushTotal.get() : 0;
        bodyWidth = contentWidth + 8 + pushExtra;
        // The row sits in the middle of its widened frame; its own coordinates start at its left.
        const double left = 4 + pushExtra / 2;
        for (BarSlot& slot : entries)
            slot.frame.x += left;
        layout.content = {left, (height - 36) / 2, contentWidth, 36};
        const double extra = push ? BarViewMetrics::pushHoverExtra : 0;
        layout.hoverArea = {left - extra, layout.content.y, contentWidth + 2 * extra, 36};
        for (BarSlot& slot : entries)
            slot.frame.y += layout.content.y;
    }

    // The body at the bottom of the view: after the 22-point leading inset while expanded, else
    // centred; the tooltip line centred over the stack of the two.
    // While a card is offered, the body and the card share one block, each centred in it.
    const bool card = model.snippet.card.get().has_value();
    // The block takes the larger of body and card in each direction, so neither sticks out of it.
    // A 200-point body beside the 320-point card ends up 60 points in.
    const double blockWidth = card ? std::max(bodyWidth, BarViewMetrics::cardSize.width) : bodyWidth;
    const double blockHeight = card ? std::max(height, BarViewMetrics::cardSize.height) : height;
    const double tooltipWidth = tooltipTextWidth + 16;
    const double stackWidth = std::max(blockWidth, tooltipWidth);
    // The stack is as wide as the wider of block and tooltip, so a long tooltip can shift the
    // body's left edge when the bar is expanded and pinned to its inset.
    double stackX = (size.width - stackWidth) / 2;
    if (model.expansion.expanded.get())
        stackX = rightToLeft ? size.width - BarViewMetrics::expandedInset - stackWidth
                             : BarViewMetrics::expandedInset;
    const double blockX = stackX + (stackWidth - blockWidth) / 2;
    // The block is anchored to the bottom edge of the view, so a taller block grows upwards.
    const double blockY = size.height - blockHeight;
    const Rect body{blockX + (blockWidth - bodyWidth) / 2, blockY + (blockHeight - height) / 2, bodyWidth,
                    height};
    layout.body = body;
    if (card)
        layout.card = Rect{blockX + (blockWidth - BarViewMetrics::cardSize.width) / 2,
                           blockY + (blockHeight - BarViewMetrics::cardSize.height) / 2,
                           BarViewMetrics::cardSize.width, BarViewMetrics::cardSize.height};
    // The radius is set just for grids of two or more rows and stays empty otherwise.
    if (plan && !layout.result && plan->rows >= 2) layout.bodyRadius = 14;

    // Moves a frame from body to view coordinates, then mirrors it about the body's middle. In a
    // body from 100 to 300, a frame at 104 to 128 becomes 272 to 296, still 4 points from its
    // edge.
    const auto place = [&](Rect rect) {
        rect.x += body.x;
        rect.y += body.y;
        if (rightToLeft) rect.x = body.x + body.maxX() - rect.maxX();
        return rect;
    };
    for (BarSlot& slot : entries)
        slot.frame = place(slot.frame);
    layout.content = place(layout.content);
    layout.hoverArea = place(layout.hoverArea);
    layout.resultButton = place(layout.resultButton);
    // Items get their push shift here, in the grid as well as the row; the arrows keep the offset
    // they were created with.
    if (!layout.result) {
        for (BarSlot& slot : entries) {
            if (slot.kind != BarSlot::Kind::item) continue;
            slot.offset =
                rightToLeft ? -model.hover.pushOffset(slot.index) : model.hover.pushOffset(slot.index);
        }
    }
    layout.entries = std::move(entries);

    // Under subtle hover the tooltip rises by the top inset, limited to 0 to 8 points; other
    // styles do not lift it.
    const double lift = hoverStyle == Hover::subtle ? std::clamp(model.topInset.get(), 0.0, 8.0) : 0;
    // Centred on the stack and placed above the block rather than the body, so it clears a taller
    // card. With the block at 100, no offsets and a lift of 8, its top is at 100 - 4 - 24 - 8 =
    // 64.
    layout.tooltip = {stackX + (stackWidth - tooltipWidth) / 2 + model.hover.tooltipOffsetX.get(),
                      blockY - BarViewMetrics::tooltipSpacing - BarViewMetrics::tooltipHeight +
                          model.hover.tooltipOffsetY.get() - lift,
                      tooltipWidth, BarViewMetrics::tooltipHeight};
    return layout;
}

// Returns the first slot holding the point, or null. Disabled slots and transparent grid arrows
// are returned too, so callers have to look at enabled. The pointer refers into entries and lasts
// as long as they are unchanged.
const BarSlot* BarViewLayout::slotAt(Point point) const {
    for (const BarSlot& slot : entries)
        if (slot.frame.contains(point)) return &slot;
    return nullptr;
}

// The kind is checked as well because arrows carry index -1, so asking for -1 does not return one
// of them.
const BarSlot* BarViewLayout::itemSlot(std::int64_t index) const {
    for (const BarSlot& slot : entries)
        if (slot.kind == BarSlot::Kind::item && slot.index == index) return &slot;
    return nullptr;
}

} // namespace velmo
