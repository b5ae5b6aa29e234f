#pragma once

// Where an item the user holds and drags would land in a row or a grid of the bar, the position of
// every other item after the move, and the shifts that preview the new order. Positions count
// from 0; cells are 36 high with the first at (0, 0). Pure functions; safe from any thread.
//
// Input that is not finite: a width that is not a number counts as 0; a centre that is not a
// number lies left of no item; a grid point coordinate that is not a number lands in the first
// column or row, an infinite one in the first or last.

#include "Base/Geometry.h"
#include "Base/Time.h"

#include <cstdint>
#include <span>
#include <utility>
#include <vector>

namespace velmo {

namespace ReorderTarget {

// How long a press lasts before the hold fires.
inline constexpr Time::Nanoseconds holdDuration = 450'000'000;
// How far the pointer may move from where the press began while the hold is pending; beyond it the
// hold is abandoned (and a pressed ghost item starts to be dragged).
inline constexpr double holdTolerance = 4;

// The landing index of the item dragged from `from` whose centre is now at `centerX`: how many of
// the other items have their centre strictly left of it, with the row laid out as before the drag
// (x from the first item's left edge).
std::int64_t rowIndex(double centerX, std::span<const double> widths, std::int64_t from);

// The cell under a point of a grid of `count` items, clamped into the grid and to its last item; 0
// for an empty grid, no columns or no positive cell width.
std::int64_t gridIndex(Point point, std::int64_t columns, double cellWidth, std::int64_t count);

// The position of the item at `of` once the item at `from` has moved to `to`.
std::int64_t slot(std::int64_t of, std::int64_t from, std::int64_t to);

// The list with the element at `from` moved to `to`; unchanged unless both are valid, different
// indices.
template <typename T> std::vector<T> moved(std::vector<T> list, std::int64_t from, std::int64_t to) {
    const auto size = static_cast<std::int64_t>(list.size());
    if (from < 0 || from >= size || to < 0 || to >= size || from == to) return list;
    T element = std::move(list[static_cast<std::size_t>(from)]);
    list.erase(list.begin() + from);
    list.insert(list.begin() + to, std::move(element));
    return list;
}

// Per item in the order before the move: how far its left edge shifts when the item at `from`
// moves to `to` (negative to the left); all 0 unless both are valid indices.
std::vector<double> rowOffsets(std::span<const double> widths, std::int64_t from, std::int64_t to);

// Per item in the order before the move: how far its cell shifts (dx, dy) when the item at `from`
// moves to `to`; all 0 unless there are columns and both are indices below `count`.
std::vector<Point> gridOffsets(std::int64_t count, std::int64_t columns, double cellWidth, std::int64_t from,
                               std::int64_t to);

} // namespace ReorderTarget

} // namespace velmo
