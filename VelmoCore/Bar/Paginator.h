#pragma once

// A one-row bar that is too wide splits into pages of consecutive items, with a back and a forward
// arrow taking room on every page; the pages stay valid while items come and go. Pure functions;
// safe from any thread.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

namespace velmo {

// Item indices lower ..< upper of one page.
struct PageRange {
    std::int64_t lower = 0;
    std::int64_t upper = 0;

    bool isEmpty() const { return upper <= lower; }
    friend bool operator==(const PageRange&, const PageRange&) = default;
};

namespace Paginator {

// One page when all widths fit `maxWidth`; otherwise pages that leave room for two arrows, an item
// wider than that alone on its page. A width that is not a number counts as 0; a `maxWidth` that is
// not a number gives one page.
std::vector<PageRange> pages(std::span<const double> widths, double maxWidth, double arrowWidth);

// Every page without its leading and trailing spacers; pages of spacers only are dropped.
std::vector<PageRange> trimmed(std::span<const PageRange> pages,
                               const std::function<bool(std::int64_t)>& isSpacer);

// The page at `index` while it still lies within `count` items; nothing otherwise.
std::optional<PageRange> safeRange(std::span<const PageRange> pages, std::int64_t index, std::int64_t count);

} // namespace Paginator

// Horizontal positions in right-to-left interfaces, where the bar's logical start is its right
// edge.
namespace LayoutMirror {

// -1 for right-to-left, else 1.
inline double sign(bool rtl) {
    return rtl ? -1 : 1;
}

// A physical x within `width`, measured from the logical start.
inline double logicalX(double physical, double width, bool rtl) {
    return rtl ? width - physical : physical;
}

// The physical left edge of a span `width` wide that starts at `logicalMinX` in its container.
inline double physicalMinX(double logicalMinX, double width, double containerWidth, bool rtl) {
    return rtl ? containerWidth - logicalMinX - width : logicalMinX;
}

} // namespace LayoutMirror

} // namespace velmo
