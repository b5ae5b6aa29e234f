#pragma once

// The grid layout of the bar: equal cells as wide as the widest item, rows 36 high, and pages when
// the rows do not fit the height the panel allows. The bar model plans with it at every layout
// pass and hit-tests drags with it; the settings ask how many columns fit. Pure functions; safe
// from any thread.
//
// Input that is not finite: a width that is not a number never makes a cell wider; a bar width or
// height that is not a number fits no column and one row; a point that is not finite lies in no
// slot.

#include "Bar/Paginator.h"
#include "Base/Geometry.h"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace velmo {

struct GridPlan {
    // Cells per row.
    std::int64_t columns = 0;
    double cellWidth = 0;
    // Rows per page (of the whole grid when there is one page).
    std::int64_t rows = 0;
    std::vector<PageRange> pages;

    bool isPaginated() const { return pages.size() >= 2; }
    // Columns times the cell width, rows times the row height.
    Size size() const;

    friend bool operator==(const GridPlan&, const GridPlan&) = default;
};

namespace GridLayout {

inline constexpr double rowHeight = 36;
inline constexpr double minCellWidth = 36;
// Added once to the height of a grid of two or more rows.
inline constexpr double verticalPadding = 8;
inline constexpr double cornerRadius = 14;
// The share of the screen's visible height the panel allows the grid.
inline constexpr double maxHeightFraction = 0.6;

// Cells of `cellWidth` that fit across `maxBarWidth` less `reserved` and the bar's own 8 points;
// at least 2.
std::int64_t fittingColumns(double cellWidth, double maxBarWidth, double reserved);
// Rows that fit `maxHeight` less the vertical padding; at least 1.
std::int64_t rowsFitting(double maxHeight);

// The grid for items of natural `widths`, or nothing where a grid makes no sense: fewer than three
// items, or fewer than two columns fit. A grid whose items fit one row is made square-ish; a grid
// taller than `maxHeight` is paged with two arrows of `arrowWidth` taken off the width. A column
// limit below 3 counts as 2.
std::optional<GridPlan> plan(std::span<const double> widths, double maxBarWidth, double reserved,
                             double arrowWidth, double maxHeight, std::int64_t maxColumns);

// The index of the item under a point of the grid's own space (origin at the first cell's corner,
// y growing with the row), or nothing off the grid or past the last item.
std::optional<std::int64_t> slot(Point at, std::int64_t columns, double cellWidth, std::int64_t count);

// The cell of a slot in the same space; fewer than one column count as one.
Rect cellRect(std::int64_t slot, std::int64_t columns, double cellWidth);

// 36 for a single row, else the rows and the vertical padding.
double barHeight(std::int64_t rows);

} // namespace GridLayout

} // namespace velmo
