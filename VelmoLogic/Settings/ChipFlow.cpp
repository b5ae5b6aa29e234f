#include "VelmoLogic/Settings/ChipFlow.h"

#include <algorithm>
#include <limits>

namespace velmo {

std::vector<ChipFlow::Row> ChipFlow::rows(const std::vector<Size>& sizes, std::optional<double> width) const {
    const double available = width.value_or(std::numeric_limits<double>::infinity());
    std::vector<Row> lines(1);
    for (std::size_t index = 0; index < sizes.size(); ++index) {
        const Size chip = sizes[index];
        if (!lines.back().indices.empty() && available < lines.back().width + spacing + chip.width) {
            const Row& last = lines.back();
            Row next;
            next.y = last.y + last.height + spacing;
            lines.push_back(next);
        }
        Row& line = lines.back();
        line.width = line.indices.empty() ? chip.width : line.width + spacing + chip.width;
        line.height = std::max(line.height, chip.height);
        line.indices.push_back(static_cast<std::int64_t>(index));
    }
    return lines;
}

Size ChipFlow::measure(const std::vector<Size>& sizes, std::optional<double> width) const {
    if (sizes.empty()) return {0, 0};
    const std::vector<Row> lines = rows(sizes, width);
    double widest = 0;
    for (const Row& line : lines)
        widest = std::max(widest, line.width);
    return {widest, lines.back().y + lines.back().height};
}

std::vector<Rect> ChipFlow::place(const std::vector<Size>& sizes, const Rect& bounds) const {
    std::vector<Rect> frames(sizes.size());
    for (const Row& line : rows(sizes, bounds.width)) {
        double x = bounds.x;
        for (const std::int64_t index : line.indices) {
            const Size chip = sizes[static_cast<std::size_t>(index)];
            frames[static_cast<std::size_t>(index)] =
                Rect{x, bounds.y + line.y + (line.height - chip.height) / 2, chip.width, chip.height};
            x += chip.width + spacing;
        }
    }
    return frames;
}

} // namespace velmo
