// The row's growth, the forward arrow, the pointer over a row or a grid, and the tooltip.

#include "Bar/BarMetrics.h"
#include "Bar/Paginator.h"
#include "Bar/RowExpansion.h"
#include "Locale/L10n.h"
#include "VelmoLogic/Bar/BarModel.h"
#include "VelmoLogic/Bar/BarModelGeometry.h"

#include <algorithm>

namespace velmo {

namespace {

using namespace BarModelGeometry;

constexpr double tooltipTextSize = 11;

} // namespace

// The list index just past the last item the shown page could grow to, or nothing when a grid or a
// result is shown, no cap is set, or the page index is out of range.
std::optional<std::int64_t> BarExpansion::nextExpansionEnd() const {
    if (bar_.grid.get() || bar_.resultText.get() || !expandCap) return std::nullopt;
    if (!within(bar_.paging.pageIndex.get(), bar_.paging.pages->size())) return std::nullopt;
    const auto page = bar_.paging.pages.get()[static_cast<std::size_t>(bar_.paging.pageIndex.get())];
    const double back = bar_.hasBack.get() ? arrowWidth : 0;
    const double previous = bar_.paging.pageIndex.get() > 0 ? arrowWidth : 0;
    std::vector<double> widths;
    widths.reserve(bar_.items->size());
    // Widths cover the whole list, not just the page, because page bounds are list indices and
    // growth reaches into the items after them.
    for (const auto& item : bar_.items.get())
        widths.push_back(bar_.itemWidth(item));
    return RowExpansion::nextEnd(widths, page.lower, page.upper, bar_.maxWidth.get() - 56 - back, *expandCap,
                                 back + previous + 32);
}

// Grows the shown page to take in items from the pages after it, then resizes the bar. When it
// returns false nothing has been changed, which is what lets `nextPage` turn the page instead.
bool BarExpansion::expandRow() {
    auto end = nextExpansionEnd();
    if (!end) return false;
    const auto index = static_cast<std::size_t>(bar_.paging.pageIndex.get());
    const auto current = bar_.paging.pages.get()[index];
    if (current.upper >= *end) return false;
    // The grown row must not end in a filler. If the page ends at 5 and the new end is 8, with
    // items 6 and 7 fillers, the end drops to 6; if item 5 is a filler too, nothing real would be
    // gained and the row does not grow.
    while (within(*end - 1, bar_.items->size()) &&
           bar_.items.get()[static_cast<std::size_t>(*end - 1)].isFiller) {
        if (current.upper >= *end - 1) return false;
        --*end;
    }
    // Both values are read before the pages change. The old count is also the position of the
    // first new item in the grown page.
    const double oldMax = bar_.maxBarWidth.get();
    const auto oldCount = static_cast<std::int64_t>(bar_.visibleItems->size());

    // Pages before the shown one stay, and later ones lose what it took over. Growing [0, 5) to 7
    // turns [5, 9) into [7, 9); growing it to 9 drops that page altogether.
    std::vector<PageRange> grown;
    for (std::size_t i = 0; i < bar_.paging.pages->size(); ++i) {
        const auto page = bar_.paging.pages.get()[i];
        if (i < index)
            grown.push_back(page);
        else if (i == index)
            grown.push_back({page.lower, *end});
        else if (page.upper > *end)
            grown.push_back({std::max(page.lower, *end), page.upper});
    }

    // Set before the first observed write, so that the changes up to the reset are all reported
    // with it.
    bar_.changeAnimation = bar_.reduceMotion() ? BarAnimation::ease(BarAnimation::Curve::easeOut, 0.12)
                                               : BarAnimation::springy(0.38, 0.82);
    const auto isSpacer = [this](std::int64_t i) {
        return within(i, bar_.items->size()) && bar_.items.get()[static_cast<std::size_t>(i)].isFiller;
    };
    bar_.paging.pages.set(Paginator::trimmed(grown, isSpacer));
    expanded.set(true);
    // Written before the visible page is updated, because `expansionTransition` counts the delays
    // of the new items from it.
    expandFirstNew.set(oldCount);
    double widest = 0;
    for (const auto& page : bar_.paging.pages.get()) {
        double sum = 0;
        for (auto i = page.lower; i < page.upper && within(i, bar_.items->size()); ++i)
            sum += bar_.itemWidth(bar_.items.get()[static_cast<std::size_t>(i)]);
        widest = std::max(widest, sum);
    }
    const double back = bar_.hasBack.get() ? arrowWidth : 0;
    // Sized for the widest page, so turning pages does not change the maximum. With page sums of
    // 280 and 160 and no Back button it is 280 + 48 + 8 = 336; with a single page left the arrows
    // go and it is 288.
    bar_.maxBarWidth.set(back + widest + (bar_.paging.pages->size() >= 2 ? 2 * arrowWidth : 0) + 8);
    bar_.paging.updateVisiblePage();
    bar_.changeAnimation.reset();

    // Runs after the animation is reset, so what the owner changes in response does not inherit
    // the growth's curve.
    if (onExpand) {
        auto expand = onExpand;
        expand(oldMax);
    }
    return true;
}

void BarPaging::nextPage() {
    if (bar_.expansion.expandRow()) return;
    // A page step always reaches the view.
    pageIndex.setAlways(pageIndex.get() + 1);
    bar_.hover.setHovered(std::nullopt);
    updateVisiblePage();
}

// Every call cancels the pending step first, so leaving the arrow stops the growth and returning
// starts a new 250 ms wait. The step calls `expandRow`, which works out the end afresh. A drag
// blocks it, as growth would shift the pages under the item being moved.
void BarExpansion::forwardArrowHover(bool inside) {
    bar_.cancel(arrowTask);
    if (!inside || !nextExpansionEnd() || bar_.press.reorder.get()) return;
    arrowTask = bar_.schedule(250'000'000, [](BarModel& model) { model.expansion.expandRow(); });
}

BarItemTransition BarExpansion::expansionTransition(std::int64_t index) const {
    if (bar_.reduceMotion()) return {false, BarAnimation::ease(BarAnimation::Curve::easeInOut, 0.2)};
    if (collapseMotion.get()) return {true, BarAnimation::ease(BarAnimation::Curve::easeIn, 0.15)};
    // Only new items are staggered: with the first new one at 5, item 7 waits 2 * 0.045 = 0.09 s,
    // and items before 5 get 0.
    const double delay = static_cast<double>(std::max<std::int64_t>(0, index - expandFirstNew.get())) * 0.045;
    return {true, BarAnimation::springy(0.3, 0.8, delay)};
}

void BarHover::hoverRow(double x) {
    if (bar_.press.reorder.get()) return;
    // Kept even while a feedback mark suppresses the hover, so the last raw position stays known.
    rawHoverX = x;
    if (bar_.feedback.get()) {
        setCursorX(std::nullopt);
        setHovered(std::nullopt);
        return;
    }
    // Mirrored within the items' span, without the 8 points of padding: in a 208 point bar, x 20
    // becomes 180.
    const double logical = L10n::isRightToLeft() ? bar_.currentBarWidth.get() - 8 - x : x;
    setCursorX(logical);
    const auto index = BarMetrics::index(logical, bar_.paging.pageWidths.get(), bar_.leadingControls());
    if (index && within(*index, bar_.visibleItems->size())) {
        const auto& item = bar_.visibleItems.get()[static_cast<std::size_t>(*index)];
        if (item.isEnabled) {
            // The id is copied because `setHovered` can lead to out-calls that replace the visible
            // items, and with them `item`.
            const std::string id = item.id;
            setHovered(id);
            return;
        }
    }
    setHovered(std::nullopt);
}

void BarHover::hoverGrid(Point at) {
    if (bar_.press.reorder.get()) return;
    const auto& plan = bar_.grid.get();
    if (plan && !bar_.feedback.get()) {
        const auto columns = plan->columns;
        const double cellWidth = plan->cellWidth;
        const double logical = L10n::isRightToLeft() ? static_cast<double>(columns) * cellWidth - at.x : at.x;
        // `setCursorX` recomputes the motion only when x changes, and `cursorY` is a plain field,
        // so a purely vertical move has to ask for the update itself.
        const bool moved = !cursorY || *cursorY != at.y;
        cursorY = at.y;
        if (moved) updateHoverMotion();
        setCursorX(logical);
        const auto slot = GridLayout::slot({logical, at.y}, columns, cellWidth,
                                           static_cast<std::int64_t>(bar_.visibleItems->size()));
        if (slot && within(*slot, bar_.visibleItems->size())) {
            const auto& item = bar_.visibleItems.get()[static_cast<std::size_t>(*slot)];
            if (item.isEnabled) {
                const std::string id = item.id;
                setHovered(id);
                return;
            }
        }
        setHovered(std::nullopt);
        return;
    }
    // Reached without a grid or with a feedback mark up: the position is dropped as well as the
    // hover.
    forgetPointer();
    setHovered(std::nullopt);
}

// Runs after the rest over an item, so it first checks that the item is still hovered and still
// visible, and takes its present index. Offsets are measured from the middle of the panel.
void BarHover::tooltipStep(const std::string& id, const BarItem& item) {
    if (hovered.get() != id) return;
    const auto& shown = bar_.visibleItems.get();
    const auto found =
        std::find_if(shown.begin(), shown.end(), [&](const BarItem& each) { return each.id == id; });
    if (found == shown.end()) return;
    const auto index = static_cast<std::int64_t>(found - shown.begin());
    const std::string text = item.tooltip.value_or(item.title);
    const double width = BarMetrics::textWidth(bar_.services().measurer, text, tooltipTextSize) + 16;
    const double panel = std::max(160.0, bar_.maxBarWidth.get()) + 44;
    const bool rtl = L10n::isRightToLeft();
    double x = 0;
    if (const auto& plan = bar_.grid.get()) {
        const double half = std::max(0.0, panel / 2 - width / 2);
        // The bar sits centred in the panel. For a 344 point panel, a 300 point bar and an item
        // centre of 30, this gives 22 + 30 - 172 = -120.
        x = (panel - bar_.currentBarWidth.get()) / 2 + bar_.paging.pageCenter(index) - panel / 2;
        // Keeps the bubble inside the panel: 100 points of width in 344 allow 122 either way. Text
        // wider than the panel leaves no room and is centred. The range is symmetric, so mirroring
        // afterwards stays within it.
        x = std::clamp(x, -half, half);
        if (rtl) x = -x;
        const auto row = index / std::max<std::int64_t>(plan->columns, 1);
        tooltipOffsetY.set(row == 0 ? 0 : static_cast<double>(row) * 36 + (plan->rows >= 2 ? 4 : 0));
    } else {
        tooltipOffsetY.set(0);
        const double leading = bar_.leadingControls();
        const double trailing =
            bar_.paging.pageIndex.get() + 1 < static_cast<std::int64_t>(bar_.paging.pages->size())
                ? arrowWidth
                : 0;
        x = BarMetrics::tooltipOffset(index, bar_.paging.pageWidths.get(), leading, trailing, panel, width);
        x += pushOffset(index);
        // An expanded row starts 22 points in instead of being centred, so the centred margin is
        // swapped for 22. At full width the two are equal and nothing moves; a 260 point bar in a
        // 344 point panel shifts by 22 - 42 = -20.
        if (bar_.expansion.expanded.get()) x += 22 - (panel - bar_.currentBarWidth.get()) / 2;
        if (rtl) x = -x;
    }
    // Must precede the routing, which hands this offset on.
    tooltipOffsetX.set(x);
    routeTooltip(text);
}

// The route gets the first chance, and only when it is absent or declines does the bar show the
// tooltip. The text is written before `tooltip`, so it is already current when that change is
// reported.
void BarHover::routeTooltip(const std::string& text) {
    if (tipRoute) {
        auto route = tipRoute;
        if (route(text, tooltipOffsetX.get())) return;
    }
    tooltipText.set(text);
    tooltip.set(text);
}

} // namespace velmo
