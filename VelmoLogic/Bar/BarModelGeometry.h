#pragma once

// Lengths the bar model's parts share, in points, and the index check they all use.

#include <cstddef>
#include <cstdint>

namespace velmo::BarModelGeometry {

inline constexpr double rowHeight = 36;
// The Back button and each page arrow.
inline constexpr double arrowWidth = 24;
// 4 at either end of the items.
inline constexpr double padding = 8;

inline bool within(std::int64_t index, std::size_t count) {
    return index >= 0 && static_cast<std::size_t>(index) < count;
}

} // namespace velmo::BarModelGeometry
