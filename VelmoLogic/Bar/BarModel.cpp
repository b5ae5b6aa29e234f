/*
 * Lays out the bar's items and keeps the hover effects in step with them. Data runs one way:
 * layout stores the items, measures their widths and splits them into a grid or row pages;
 * updateVisiblePage then derives the shown items, their widths and centres and the bar's current
 * width; updateHoverMotion turns those and the pointer position into scales and push extras.
 * BarPaging, BarHover and BarPress reach each other's state through the model they refer to, so a
 * step has to store its results before it calls the next. Delayed steps go through schedule and
 * check on arrival that their hover still holds.
 */
#include "VelmoLogic/Bar/BarModel.h"

#include "Bar/BarMetrics.h"
#include "Bar/BarMotion.h"
#include "Bar/Paginator.h"
#include "VelmoLogic/Bar/BarModelGeometry.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <numeric>

namespace velmo {

namespace {

using namespace BarModelGeometry;

constexpr double labelPadding = 20;
constexpr double iconAllowance = 22;
constexpr double colorButtonAllowance = 22;
constexpr double magnifyRadius = 70;
constexpr double magnifyExtra = 0.2;

} // namespace

// The model has to be owned by a shared_ptr: without one, weak_from_this in schedule yields an
// empty pointer and no delayed step would ever run.
std::shared_ptr<BarModel> BarModel::create(Services services) {
    return std::shared_ptr<BarModel>(new BarModel(services));
}

BarModel::BarModel(Services services) : services_(services) {}

Time::Nanoseconds BarModel::now() const {
    return services_.clock.continuousNow();
}

std::optional<TaskHandle> BarModel::schedule(Time::Nanoseconds delay, std::function<void(BarModel&)> step) {
    // A weak pointer is captured so that a pending step does not keep the model alive. If the
    // model is gone by then the step is skipped; otherwise the lock holds it until the step
    // returns.
    std::weak_ptr<BarModel> weak = weak_from_this();
    return services_.mainQueue.asyncAfter(std::chrono::nanoseconds(delay), [weak, step = std::move(step)] {
        if (auto model = weak.lock()) step(*model);
    });
}

void BarModel::cancel(std::optional<TaskHandle>& task) {
    // The handle stays in the optional after cancelling, so a set handle does not mean that a task
    // is still pending.
    if (task) services_.mainQueue.cancel(*task);
}

// With duplicate ids the first item wins. The pointer leads into the stored list and is good only
// until items is replaced, so callers that call out must copy the item first.
const BarItem* BarModel::firstItem(const std::string& id) const {
    for (const auto& item : items.get()) {
        if (item.id == id) return &item;
    }
    return nullptr;
}

// Back button and previous-page arrow of a row bar.
double BarModel::leadingControls() const {
    return (hasBack.get() ? arrowWidth : 0) + (paging.pageIndex.get() > 0 ? arrowWidth : 0);
}

// --- Derived values -----------------------------------------------------------------------------

double BarModel::barHeight() const {
    const auto& plan = grid.get();
    if (!plan) return rowHeight;
    // Only a grid of several rows is taller than one row: three rows give 3 * rowHeight + 8. A
    // result text takes the bar back to a single row even while a grid plan is set.
    if (!resultText.get() && plan->rows > 1) return static_cast<double>(plan->rows) * rowHeight + 8;
    return rowHeight;
}

bool BarModel::showsGrid() const {
    return grid.get().has_value() && !resultText.get().has_value();
}

bool BarPress::reorderRecentlyActive() const {
    if (reorder.get()) return true;
    if (!reorderEndedAt) return false;
    // Counts as active for 0.8 s (in nanoseconds) after the drag has ended.
    return bar_.now() - *reorderEndedAt < 800'000'000;
}

bool BarModel::reduceMotion() const {
    return services_.preferences.reduceMotion();
}

BarAppearance::Hover BarHover::effectiveHover() const {
    if (bar_.reduceMotion()) return BarAppearance::Hover::none;
    const auto hover = bar_.appearance->hover;
    // A grid has no push effect and falls back to subtle; updateHoverMotion relies on this, as its
    // grid branch handles subtle alone.
    if (bar_.grid.get() && hover == BarAppearance::Hover::push) return BarAppearance::Hover::subtle;
    return hover;
}

double BarModel::itemWidth(const BarItem& item) const {
    // A grid plan overrides every natural width, so layout must clear the old plan before it
    // measures new items.
    if (const auto& plan = grid.get()) return plan->cellWidth;
    if (item.isFiller) return item.isSeparator ? BarMetrics::separatorWidth : BarMetrics::iconItemWidth;
    const auto label = [&] {
        return BarMetrics::textWidth(services_.measurer, item.title, BarMetrics::labelSize);
    };
    if (item.colorButton) return label() + labelPadding + colorButtonAllowance;
    // An item without an icon shows its title even when labels are off. A title measuring 60 gives
    // 60 + 20 = 80, and with an icon beside it 102, plus the tile extra if the icon has a coloured
    // tile.
    if (!item.icon || showLabels.get()) {
        double width = label() + labelPadding;
        if (item.icon)
            width += appearance->colorTiles ? iconAllowance + BarMetrics::tileExtra : iconAllowance;
        return width;
    }
    return BarMetrics::iconItemWidth;
}

double BarPaging::pageCenter(std::int64_t index) const {
    const auto& centers = pageCenters.get();
    return within(index, centers.size()) ? centers[static_cast<std::size_t>(index)] : 0;
}

double BarHover::magnifyScale(std::int64_t index) const {
    const auto& scales = magnifyScales.get();
    // The scales are empty while no effect runs, so an index without an entry draws at its normal
    // size.
    return within(index, scales.size()) ? scales[static_cast<std::size_t>(index)] : 1;
}

double BarHover::pushOffset(std::int64_t index) const {
    const auto& extras = pushExtras.get();
    if (!within(index, extras.size())) return 0;
    const auto i = static_cast<std::size_t>(index);
    double before = 0;
    for (std::size_t k = 0; k < i; ++k)
        before += extras[k];
    // Shift of the item's centre when the widened row stays centred: half the total growth to the
    // left, then all growth before the item and half its own to the right. With extras 0, 10, 4
    // (total 14) the shifts are -7, -2 and 5.
    return before - pushTotal.get() / 2 + extras[i] / 2;
}

std::pair<double, double> BarHover::pushedWidth(std::int64_t index) const {
    const auto& widths = bar_.paging.pageWidths.get();
    const auto& extras = pushExtras.get();
    const double width = within(index, widths.size()) ? widths[static_cast<std::size_t>(index)] : 0;
    const double extra = within(index, extras.size()) ? extras[static_cast<std::size_t>(index)] : 0;
    return {width + extra, extra};
}

void BarHover::clearPush() {
    if (!magnifyScales->empty()) magnifyScales.set({});
    if (!pushExtras->empty()) pushExtras.set({});
    pushTotal.set(0);
    // Forgetting the key makes the next push update compute afresh, even if the pointer is over
    // the same item as before.
    pushKey.reset();
}

// --- Layout ---------------------------------------------------------------------------------------

void BarModel::layout(std::vector<BarItem> newItems, bool labels, const BarAppearance& look, bool back,
                      std::optional<double> cap, double widest, double maxHeight) {
    // Pages and grid are emptied before setPageIndex below: when the index changes, that call
    // rebuilds the visible page at once, and the previous plan must not be applied to the new
    // items.
    paging.pages.set({});
    grid.set(std::nullopt);
    // A new item list always reaches the view, even when it looks the same.
    items.setAlways(std::move(newItems));
    appearance.set(look);
    showLabels.set(labels);
    hasBack.set(back);
    maxWidth.set(widest);
    paging.setPageIndex(0);
    hover.forgetPointer();

    // Any press, hold or drag in progress refers to the old items and ends here.
    press.pressing = false;
    cancel(press.holdTask);
    press.holdActive = false;
    press.ghostIndex.reset();
    press.suppressAction = false;
    press.reorder.set(std::nullopt);

    cancel(expansion.arrowTask);

    snippet.card.set(std::nullopt);
    snippet.cardShown.set(false);
    snippet.cardFlip.set(0);

    expansion.expanded.set(false);
    expansion.expandFirstNew.set(0);
    expansion.expandCap = cap;

    // The hover is dropped directly: no entry is counted, and the pending chip and hover-more
    // steps find it changed and do nothing.
    hover.cancelTooltip();
    hover.hovered.set(std::nullopt);
    hover.tooltip.set(std::nullopt);
    if (hover.tipRoute) {
        // A copy is called, so that the function outlives its own call even if the route replaces
        // tipRoute.
        auto route = hover.tipRoute;
        route(std::nullopt, 0);
    }

    setFeedback(std::nullopt);
    resultText.set(std::nullopt);
    onResultTap = nullptr;

    const double reserved = back ? arrowWidth : 0;
    std::vector<double> widths;
    widths.reserve(items->size());
    for (const auto& item : items.get())
        widths.push_back(itemWidth(item));
    // Separators count as well, since they are fillers too. An index outside the list is not a
    // spacer.
    const auto isSpacer = [this](std::int64_t index) {
        return within(index, items->size()) && items.get()[static_cast<std::size_t>(index)].isFiller;
    };

    // If no grid plan can be made, the code falls through to the row layout below.
    if (look.layout == BarAppearance::Layout::grid) {
        if (auto plan =
                GridLayout::plan(widths, widest, reserved, arrowWidth, maxHeight, look.gridColumns())) {
            const double arrows = plan->isPaginated() ? arrowWidth : 0;
            const double cellsWidth = static_cast<double>(plan->columns) * plan->cellWidth;
            // The pages are trimmed, and the cell width read above, before the plan is moved into
            // grid; afterwards the local plan no longer holds its contents.
            auto trimmedPages = Paginator::trimmed(plan->pages, isSpacer);
            grid.set(std::move(plan));
            paging.pages.set(std::move(trimmedPages));
            // A paginated grid keeps room for both arrows on every page, so this equals the
            // current width that updateVisiblePage computes, whichever page is shown.
            maxBarWidth.set(cellsWidth + reserved + arrows + padding + arrows);
            paging.updateVisiblePage();
            return;
        }
    }

    paging.pages.set(
        Paginator::trimmed(Paginator::pages(widths, widest - padding - reserved, arrowWidth), isSpacer));
    // Room for two arrows is counted once there are two pages, though the first and last page show
    // just one. The result is thus an upper bound: pages summing to 300 and 180 are both given 300
    // plus controls and padding.
    const double arrows = paging.pages->size() >= 2 ? 2 * arrowWidth : 0;
    double widestPage = 0;
    for (const auto& page : paging.pages.get()) {
        double sum = 0;
        for (auto i = page.lower; i < page.upper && within(i, widths.size()); ++i)
            sum += widths[static_cast<std::size_t>(i)];
        widestPage = std::max(widestPage, sum);
    }
    maxBarWidth.set(reserved + arrows + widestPage + padding);
    // Needed even after setPageIndex(0), which does nothing when the index was already 0 and in
    // any case ran before the pages were known.
    paging.updateVisiblePage();
}

void BarPaging::updateVisiblePage() {
    const auto range =
        Paginator::safeRange(pages.get(), pageIndex.get(), static_cast<std::int64_t>(bar_.items->size()));
    std::vector<BarItem> shown;
    // Without a valid range the page is shown empty; widths and centres then come out empty too.
    if (range) shown.assign(bar_.items->begin() + range->lower, bar_.items->begin() + range->upper);
    // The page's items always reach the view: it treats them as the page's new content.
    bar_.visibleItems.setAlways(std::move(shown));
    // Another page can have an item at the same index under the pointer. With the old key kept,
    // the push branch would return early and leave extras made for the previous page's widths.
    bar_.hover.pushKey.reset();

    std::vector<double> widths;
    widths.reserve(bar_.visibleItems->size());
    for (const auto& item : bar_.visibleItems.get())
        widths.push_back(bar_.itemWidth(item));
    std::vector<double> centers;
    centers.reserve(widths.size());

    if (const auto& plan = bar_.grid.get()) {
        // Unlike a row, a paginated grid reserves the leading arrow on its first page too, so the
        // cells do not move when the page changes.
        const double leading = (bar_.hasBack.get() ? arrowWidth : 0) + (plan->isPaginated() ? arrowWidth : 0);
        // At least one column, as the remainder below would otherwise divide by zero.
        const auto columns = std::max<std::int64_t>(plan->columns, 1);
        for (std::size_t i = 0; i < widths.size(); ++i) {
            const auto column = static_cast<double>(static_cast<std::int64_t>(i) % columns);
            // Position within the row decides the centre: with 5 columns, item 7 is in column 2,
            // so at cell width 40 and no leading controls its centre is 4 + 2.5 * 40 = 104.
            centers.push_back(leading + 4 + (column + 0.5) * plan->cellWidth);
        }
        pageWidths.set(std::move(widths));
        pageCenters.set(std::move(centers));
        bar_.currentBarWidth.set(plan->cellWidth * static_cast<double>(plan->columns) + leading + padding +
                                 (plan->isPaginated() ? arrowWidth : 0));
    } else {
        const double leading = bar_.leadingControls();
        double edge = leading + 4;
        double sum = 0;
        for (const double width : widths) {
            // Centres include the leading controls and an inset of 4: widths 40 and 60 with no
            // controls give 24 and 74.
            centers.push_back(edge + width / 2);
            edge += width;
            sum += width;
        }
        const bool laterPage = pageIndex.get() + 1 < static_cast<std::int64_t>(pages->size());
        pageWidths.set(std::move(widths));
        pageCenters.set(std::move(centers));
        bar_.currentBarWidth.set(leading + padding + sum + (laterPage ? arrowWidth : 0));
    }
    // Comes last because it reads the visible items, widths and centres stored above.
    bar_.hover.updateHoverMotion();
}

void BarPaging::setPageIndex(std::int64_t index) {
    // An unchanged index ends here, leaving hover and page contents alone.
    if (!pageIndex.set(index)) return;
    bar_.hover.setHovered(std::nullopt);
    updateVisiblePage();
}

void BarPaging::previousPage() {
    if (pageIndex.get() <= 0) return;
    // A page step always reaches the view.
    pageIndex.setAlways(pageIndex.get() - 1);
    bar_.hover.setHovered(std::nullopt);
    updateVisiblePage();
}

void BarHover::setCursorX(std::optional<double> x) {
    // The effects are recomputed only when the position really changed.
    if (cursorX.set(x)) updateHoverMotion();
}

void BarModel::setFeedback(std::optional<BarFeedback> mark) {
    feedback.set(mark);
    if (mark) hover.setHovered(std::nullopt);
    // setHovered does not touch the scales, so this call is needed: a mark clears the effects, and
    // removing it brings them back if the pointer position is still known.
    hover.updateHoverMotion();
}

// Drops the pointer position; the hover effects follow.
void BarHover::forgetPointer() {
    setCursorX(std::nullopt);
    if (cursorY) {
        cursorY.reset();
        updateHoverMotion();
    }
}

void BarHover::pointerLeft() {
    rawHoverX.reset();
    forgetPointer();
    setHovered(std::nullopt);
}

void BarHover::cancelTooltip() {
    // Works on a copy of the handle, so the observed value does not change and its observers see
    // nothing.
    auto task = tooltipTask.get();
    bar_.cancel(task);
}

void BarHover::setHovered(const std::optional<std::string>& id) {
    // Moving within the same item neither counts as an entry nor restarts the timers.
    if (hovered.get() == id) return;
    hovered.set(id);
    if (id) {
        // Each entry always reaches the view: it keys the item's entry motion on the count.
        auto counts = entryCounts.get();
        ++counts[*id];
        entryCounts.setAlways(std::move(counts));
    }
    // Steps of the item just left must not fire for it, nor run alongside those of the new one.
    bar_.cancel(chipTask);
    bar_.cancel(moreTask);
    // A copy: the tip route below is an out-call and may lay the bar out again.
    std::optional<BarItem> item;
    if (id) {
        if (const BarItem* found = bar_.firstItem(*id)) item = *found;
    }
    if (item) {
        if (bar_.appearance->hoverExpandMore && item->expandsOnHover && item->isEnabled) {
            const auto began = bar_.now();
            moreTask =
                bar_.schedule(100'000'000, [id = *id, perform = item->perform, began](BarModel& model) {
                    // Conditions are tested again on arrival: layout drops the hover without
                    // cancelling this step, and a drag may have begun or the setting been switched
                    // off meanwhile.
                    if (model.hover.hovered.get() != id || model.press.reorder.get()) return;
                    if (!model.appearance->hoverExpandMore) return;
                    if (model.now() - began < 100'000'000) return;
                    if (perform) perform();
                });
        }
        if (item->isChip) {
            chipTask = bar_.schedule(250'000'000, [id = *id](BarModel& model) {
                if (model.hover.hovered.get() != id || !model.hover.onChipExpand) return;
                // Copied before the call, since expanding may lay the bar out or replace the
                // callback while it is running.
                auto expand = model.hover.onChipExpand;
                expand();
            });
        }
    }
    cancelTooltip();
    tooltip.set(std::nullopt);
    if (tipRoute) {
        // The old tip is withdrawn before a new one is scheduled, so moving between items does not
        // leave the previous title showing during the 0.4 s wait.
        auto route = tipRoute;
        route(std::nullopt, 0);
    }
    // A tip is wanted only where the title is not visible: labels are off and the item has an
    // icon.
    if (item && !bar_.showLabels.get() && item->icon) {
        tooltipTask.set(bar_.schedule(400'000'000, [id = *id, copy = std::move(*item)](BarModel& model) {
            model.hover.tooltipStep(id, copy);
        }));
    }
}

void BarHover::updateHoverMotion() {
    const auto hover = effectiveHover();
    const auto& x = cursorX.get();
    // A result text or feedback mark suppresses the effects even while the pointer rests on the
    // bar.
    if (hover == BarAppearance::Hover::none || !x || bar_.resultText.get() || bar_.feedback.get()) {
        clearPush();
        return;
    }
    const auto& widths = bar_.paging.pageWidths.get();
    if (const auto& plan = bar_.grid.get()) {
        if (hover != BarAppearance::Hover::subtle || !cursorY) {
            clearPush();
            return;
        }
        const auto columns = std::max<std::int64_t>(plan->columns, 1);
        std::vector<double> scales;
        scales.reserve(bar_.visibleItems->size());
        for (std::size_t i = 0; i < bar_.visibleItems->size(); ++i) {
            const auto index = static_cast<std::int64_t>(i);
            // Distances are measured from the corner of the first cell, without the leading
            // controls and inset that pageCenters include. With 5 columns, item 7 has its centre
            // at 2.5 cell widths and 1.5 row heights.
            const double midX = (static_cast<double>(index % columns) + 0.5) * plan->cellWidth;
            const double midY = (static_cast<double>(index / columns) + 0.5) * rowHeight;
            const double distance = std::hypot(midX - *x, midY - *cursorY);
            scales.push_back(BarMotion::magnifyScale(distance, plan->cellWidth, magnifyRadius, magnifyExtra));
        }
        magnifyScales.set(std::move(scales));
        return;
    }
    switch (hover) {
    case BarAppearance::Hover::push: {
        auto index = BarMetrics::index(*x, widths, bar_.leadingControls());
        // A disabled item is treated like a gap: nothing is pushed while the pointer is over it.
        if (index && (!within(*index, bar_.visibleItems->size()) ||
                      !bar_.visibleItems.get()[static_cast<std::size_t>(*index)].isEnabled))
            index.reset();
        // -1 stands for no item, which differs from an unset key: an unset key forces a
        // computation, while -1 lets further moves over a gap return early.
        const std::int64_t key = index.value_or(-1);
        if (pushKey && *pushKey == key) return;
        pushKey = key;
        magnifyScales.set(BarMotion::pushScales(widths, index));
        auto extras = BarMotion::pushExtras(widths, index);
        // The 0.0 start value makes the sum a double; an integer zero would cut off each fraction.
        const double total = std::accumulate(extras.begin(), extras.end(), 0.0);
        pushExtras.set(std::move(extras));
        pushTotal.set(total);
        return;
    }
    case BarAppearance::Hover::subtle: {
        const auto& centers = bar_.paging.pageCenters.get();
        const auto count = std::min(centers.size(), widths.size());
        std::vector<double> scales;
        scales.reserve(count);
        for (std::size_t i = 0; i < count; ++i)
            scales.push_back(
                BarMotion::magnifyScale(centers[i] - 4 - *x, widths[i], magnifyRadius, magnifyExtra));
        magnifyScales.set(std::move(scales));
        return;
    }
    default:
        // The remaining styles use no scales or extras here, so values left by another style are
        // removed.
        clearPush();
        return;
    }
}

// All handlers are replaced together: one left unset in the argument clears the earlier one.
// layout does not touch them, so they stay in force from one item list to the next.
void setBarHandlers(BarModel& model, BarHandlers handlers) {
    model.press.onDisable = std::move(handlers.disable);
    model.press.onRemoveFiller = std::move(handlers.removeFiller);
    model.press.onPoof = std::move(handlers.poof);
    model.snippet.onCardClose = std::move(handlers.cardClose);
    model.snippet.onCardInstall = std::move(handlers.cardInstall);
    model.press.onGhostDrop = std::move(handlers.ghostDrop);
    model.press.onReorder = std::move(handlers.reorder);
    model.press.canReorderID = std::move(handlers.canReorder);
}

} // namespace velmo
