/*
 * Splits a row of item widths into consecutive index ranges, strips spacers from their ends, and
 * looks a range up again later against the current item count. The ranges hold only indices, so
 * they can outlive the items they were made for; `safeRange` is the check to make before using
 * one.
 */
#include "Bar/Paginator.h"

#include "Base/Geometry.h"

namespace velmo {

std::vector<PageRange> Paginator::pages(std::span<const double> widths, double maxWidth, double arrowWidth) {
    const auto count = static_cast<std::int64_t>(widths.size());
    if (count == 0) return {};
    double total = 0;
    for (double width : widths)
        total += summable(width);
    // The negated comparison is deliberate: with a NaN `maxWidth` it holds and gives one page.
    if (!(total > maxWidth)) return {{0, count}};

    const double limit = maxWidth - 2 * arrowWidth;
    std::vector<PageRange> result;
    std::int64_t start = 0;
    double running = 0;
    for (std::int64_t index = 0; index < count; ++index) {
        const double width = summable(widths[static_cast<std::size_t>(index)]);
        running += width;
        // Four widths of 40 with `maxWidth` 120 and arrows of 20 leave a limit of 80 and give
        // 0..<2 and 2..<4. `start < index` keeps an oversized first item from closing an empty
        // page.
        if (start < index && running > limit) {
            result.push_back({start, index});
            start = index;
            running = width;
        }
    }
    result.push_back({start, count});
    return result;
}

std::vector<PageRange> Paginator::trimmed(std::span<const PageRange> pages,
                                          const std::function<bool(std::int64_t)>& isSpacer) {
    std::vector<PageRange> result;
    for (PageRange page : pages) {
        while (page.lower < page.upper && isSpacer(page.lower))
            ++page.lower;
        // Stops at the already moved `lower`, so a page of spacers ends up empty and is dropped
        // below.
        while (page.upper > page.lower && isSpacer(page.upper - 1))
            --page.upper;
        if (!page.isEmpty()) result.push_back(page);
    }
    return result;
}

std::optional<PageRange> Paginator::safeRange(std::span<const PageRange> pages, std::int64_t index,
                                              std::int64_t count) {
    if (index < 0 || index >= static_cast<std::int64_t>(pages.size())) return std::nullopt;
    const PageRange page = pages[static_cast<std::size_t>(index)];
    if (page.upper > count) return std::nullopt;
    return page;
}

} // namespace velmo
