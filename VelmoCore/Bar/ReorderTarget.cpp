#include "Bar/ReorderTarget.h"

#include "Bar/GridLayout.h"

#include <algorithm>
#include <cmath>

namespace velmo {

namespace {

// floor(value) kept within 0 ... last before it becomes an integer; not-a-number gives 0.
std::int64_t clampedIndex(double value, std::int64_t last) {
    const double whole = std::floor(value);
    if (!(whole > 0)) return 0;
    if (whole >= static_cast<double>(last)) return last;
    return static_cast<std::int64_t>(whole);
}

bool isIndex(std::int64_t index, std::int64_t count) {
    return index >= 0 && index < count;
}

} // namespace

std::int64_t ReorderTarget::rowIndex(double centerX, std::span<const double> widths, std::int64_t from) {
    std::int64_t landing = 0;
    double left = 0;
    for (std::size_t item = 0; item < widths.size(); ++item) {
        const double width = summable(widths[item]);
        if (static_cast<std::int64_t>(item) != from && left + width / 2 < centerX) ++landing;
        left += width;
    }
    return landing;
}

std::int64_t ReorderTarget::gridIndex(Point point, std::int64_t columns, double cellWidth,
                                      std::int64_t count) {
    if (count <= 0 || columns <= 0 || !(cellWidth > 0)) return 0;
    const std::int64_t rows = count / columns + (count % columns != 0 ? 1 : 0);
    const std::int64_t column = clampedIndex(point.x / cellWidth, columns - 1);
    const std::int64_t row = clampedIndex(point.y / GridLayout::rowHeight, rows - 1);
    // row × columns never passes count - 1 before the last row; the sum is capped without overflow.
    const std::int64_t rowStart = row * columns;
    return column > count - 1 - rowStart ? count - 1 : rowStart + column;
}

std::int64_t ReorderTarget::slot(std::int64_t of, std::int64_t from, std::int64_t to) {
    if (of == from) return to;
    const std::int64_t closed = of > from ? of - 1 : of;
    return closed >= to ? closed + 1 : closed;
}

std::vector<double> ReorderTarget::rowOffsets(std::span<const double> widths, std::int64_t from,
                                              std::int64_t to) {
    const auto count = static_cast<std::int64_t>(widths.size());
    std::vector<double> offsets(widths.size(), 0);
    if (!isIndex(from, count) || !isIndex(to, count)) return offsets;
    std::vector<std::int64_t> order(widths.size());
    for (std::int64_t item = 0; item < count; ++item)
        order[static_cast<std::size_t>(item)] = item;
    order = moved(std::move(order), from, to);

    std::vector<double> oldLeft(widths.size(), 0);
    double running = 0;
    for (std::size_t item = 0; item < widths.size(); ++item) {
        oldLeft[item] = running;
        running += summable(widths[item]);
    }
    running = 0;
    for (std::int64_t item : order) {
        const auto position = static_cast<std::size_t>(item);
        offsets[position] = running - oldLeft[position];
        running += summable(widths[position]);
    }
    return offsets;
}

std::vector<Point> ReorderTarget::gridOffsets(std::int64_t count, std::int64_t columns, double cellWidth,
                                              std::int64_t from, std::int64_t to) {
    std::vector<Point> offsets(static_cast<std::size_t>(std::max<std::int64_t>(count, 0)));
    if (columns <= 0 || !isIndex(from, count) || !isIndex(to, count)) return offsets;
    for (std::int64_t item = 0; item < count; ++item) {
        const std::int64_t target = slot(item, from, to);
        offsets[static_cast<std::size_t>(item)] = {
            static_cast<double>(target % columns - item % columns) * cellWidth,
            static_cast<double>(target / columns - item / columns) * GridLayout::rowHeight};
    }
    return offsets;
}

} // namespace velmo
