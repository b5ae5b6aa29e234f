#pragma once

// Chips laid out in lines from the left, wrapping to a new line when the next chip would pass the
// available width; each line is as tall as its tallest chip and shorter chips sit centred in it.
// `spacing` is both the gap between chips of a line and the gap between lines. A chip wider than
// the width stays alone on its line and sticks out. Nothing is cached: lines are worked out anew
// for every measurement and every placement.
//
// Thread contract: pure functions over values; safe from any thread.

#include "Base/Geometry.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace velmo {

struct ChipFlow {
    struct Row {
        std::vector<std::int64_t> indices;
        double width = 0;
        double height = 0;
        double y = 0;
    };

    double spacing = 8;

    // The lines for chips of ideal `sizes` within `width`; no width puts all on one line.
    std::vector<Row> rows(const std::vector<Size>& sizes, std::optional<double> width) const;
    // The widest line by the bottom of the last; zero without chips.
    Size measure(const std::vector<Size>& sizes, std::optional<double> width) const;
    // Each chip's frame within `bounds`.
    std::vector<Rect> place(const std::vector<Size>& sizes, const Rect& bounds) const;
};

} // namespace velmo
