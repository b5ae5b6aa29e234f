#include "Bar/GridLayout.h"

#include <algorithm>
#include <cmath>

namespace velmo {

namespace {

// Columns or rows of a grid never go beyond this, however the lengths fall.
constexpr std::int64_t maxCount = 10000;
// Bar width that is never given to cells: the row's inner padding.
constexpr double rowAllowance = 8;

// floor(quotient), kept within 0 ... maxCount before it becomes an integer; a quotient that is not
// finite gives the far bound on its side (not-a-number gives 0).
std::int64_t boundedCount(double quotient) {
    const double whole = std::floor(quotient);
    if (!std::isfinite(whole)) return whole > 0 ? maxCount : 0;
    if (whole <= 0) return 0;
    if (whole >= static_cast<double>(maxCount)) return maxCount;
    return static_cast<std::int64_t>(whole);
}

// Cells narrower than 1 count as 1 wide; a cell width that is not a number fits none.
std::int64_t rawColumns(double cellWidth, double maxBarWidth, double reserved) {
    return boundedCount((maxBarWidth - rowAllowance - reserved) / (cellWidth < 1 ? 1 : cellWidth));
}

// Division of positive counts, rounded up.
std::int64_t ceilDivision(std::int64_t numerator, std::int64_t denominator) {
    return numerator / denominator + (numerator % denominator != 0 ? 1 : 0);
}

// ⌈√n⌉ in integers: a double square root is only a first guess for large n.
std::int64_t ceilSquareRoot(std::int64_t n) {
    if (n <= 0) return 0;
    const auto value = static_cast<std::uint64_t>(n);
    auto root = static_cast<std::uint64_t>(std::sqrt(static_cast<double>(n)));
    while (root * root > value)
        --root;
    while ((root + 1) * (root + 1) <= value)
        ++root;
    return static_cast<std::int64_t>(root * root == value ? root : root + 1);
}

} // namespace

Size GridPlan::size() const {
    return {cellWidth * static_cast<double>(columns), static_cast<double>(rows) * GridLayout::rowHeight};
}

std::int64_t GridLayout::fittingColumns(double cellWidth, double maxBarWidth, double reserved) {
    return std::max<std::int64_t>(rawColumns(cellWidth, maxBarWidth, reserved), 2);
}

std::int64_t GridLayout::rowsFitting(double maxHeight) {
    return std::max<std::int64_t>(boundedCount((maxHeight - verticalPadding) / rowHeight), 1);
}

std::optional<GridPlan> GridLayout::plan(std::span<const double> widths, double maxBarWidth, double reserved,
                                         double arrowWidth, double maxHeight, std::int64_t maxColumns) {
    const auto count = static_cast<std::int64_t>(widths.size());
    if (count == 0) return std::nullopt;
    double cell = minCellWidth;
    for (double width : widths) {
        if (width > cell) cell = width;
    }
    if (rawColumns(cell, maxBarWidth, reserved) < 2) return std::nullopt;

    const std::int64_t limit = maxColumns >= 3 ? maxColumns : 2;
    const std::int64_t columns = std::min(fittingColumns(cell, maxBarWidth, reserved), limit);
    if (columns >= count) {
        const std::int64_t square = std::min(columns, ceilSquareRoot(count));
        if (count < 3 || square < 2) return std::nullopt;
        return GridPlan{square, cell, ceilDivision(count, square), {{0, count}}};
    }

    const std::int64_t fitting = rowsFitting(maxHeight);
    const std::int64_t needed = ceilDivision(count, columns);
    if (fitting >= needed) {
        const std::int64_t balanced = std::max<std::int64_t>(2, ceilDivision(count, needed));
        return GridPlan{balanced, cell, needed, {{0, count}}};
    }

    const double withArrows = reserved + 2 * arrowWidth;
    if (rawColumns(cell, maxBarWidth, withArrows) < 2) return std::nullopt;
    const std::int64_t pagedColumns = std::min(fittingColumns(cell, maxBarWidth, withArrows), limit);
    const std::int64_t perPage = pagedColumns * fitting;
    GridPlan paged{pagedColumns, cell, fitting, {}};
    for (std::int64_t start = 0; start < count; start += perPage)
        paged.pages.push_back({start, std::min(start + perPage, count)});
    return paged;
}

std::optional<std::int64_t> GridLayout::slot(Point at, std::int64_t columns, double cellWidth,
                                             std::int64_t count) {
    if (!at.isFinite() || columns <= 0 || !(cellWidth > 0) || at.x < 0 || at.y < 0) return std::nullopt;
    // Compared as doubles first: a far point gives a column or row no integer holds.
    const double column = std::floor(at.x / cellWidth);
    if (column >= static_cast<double>(columns)) return std::nullopt;
    const auto columnIndex = static_cast<std::int64_t>(column);
    if (columnIndex >= count) return std::nullopt;
    const double row = std::floor(at.y / rowHeight);
    if (row >= static_cast<double>(count)) return std::nullopt;
    const auto rowIndex = static_cast<std::int64_t>(row);
    if (rowIndex > (count - 1 - columnIndex) / columns) return std::nullopt;
    return rowIndex * columns + columnIndex;
}

Rect GridLayout::cellRect(std::int64_t slot, std::int64_t columns, double cellWidth) {
    const std::int64_t perRow = std::max<std::int64_t>(columns, 1);
    return {static_cast<double>(slot % perRow) * cellWidth, static_cast<double>(slot / perRow) * rowHeight,
            cellWidth, rowHeight};
}

double GridLayout::barHeight(std::int64_t rows) {
    return rows < 2 ? rowHeight : static_cast<double>(rows) * rowHeight + verticalPadding;
}

} // namespace velmo
