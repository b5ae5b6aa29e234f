#include "Bar/AXObstacles.h"

#include "Base/Numbers.h"
#include "Base/Text.h"

#include <algorithm>
#include <cmath>

namespace velmo {

namespace AXObstacles {

namespace {

double area(const Rect& rect) {
    return rect.width * rect.height;
}

// A rectangle with nothing in it: no points are sampled over it.
bool isEmpty(const Rect& rect) {
    const Rect standard = rect.standardized();
    return !(standard.width > 0) || !(standard.height > 0);
}

double rounded(double value) {
    return static_cast<double>(Numbers::roundedInt64(value).value_or(0));
}

std::string roundedText(double value) {
    return Numbers::decimalText(Numbers::roundedInt64(value).value_or(0));
}

Rect unite(const Rect& a, const Rect& b) {
    const double minX = std::min(a.minX(), b.minX());
    const double minY = std::min(a.minY(), b.minY());
    return {minX, minY, std::max(a.maxX(), b.maxX()) - minX, std::max(a.maxY(), b.maxY()) - minY};
}

std::string formatted(const std::vector<Rect>& rects) {
    std::vector<std::string> parts;
    parts.reserve(rects.size());
    for (const Rect& rect : rects)
        parts.push_back(format(rect));
    return Text::joined(parts, "; ");
}

} // namespace

bool isButtonRole(Platform::AccessibleRole role) {
    using Platform::AccessibleRole;
    return Platform::AccessibleRoles::isButton(role) || role == AccessibleRole::radioButton ||
           role == AccessibleRole::checkBox;
}

bool isContainer(const AXNodeInfo& node) {
    if (!node.role) return false;
    if (*node.role == Platform::AccessibleRole::toolBar) return true;
    if (!Platform::AccessibleRoles::isGrouping(*node.role) || node.childRoles.size() < 2) return false;
    const auto buttons = std::count_if(node.childRoles.begin(), node.childRoles.end(),
                                       [](const auto& role) { return role && isButtonRole(*role); });
    return static_cast<std::size_t>(buttons) * 2 > node.childRoles.size();
}

std::vector<Rect> candidateBarAreas(const Rect& selection, Size barSize, const Rect& visible, double gap,
                                    double margin) {
    const double width = barSize.width;
    const double height = barSize.height;
    const Point lo{visible.minX() + margin, visible.minY() + margin};
    const Point hi{visible.maxX() - width - margin, visible.maxY() - height - margin};
    auto bounded = [&](double value, double low, double high) {
        return std::min(std::max(low, high), std::max(value, low));
    };
    auto area = [&](Point origin) {
        return Rect{bounded(origin.x, lo.x, hi.x), bounded(origin.y, lo.y, hi.y), width, height};
    };
    const Rect above = area({selection.midX() - width / 2, selection.minY() - gap - height});
    const Rect below = area({selection.midX() - width / 2, selection.maxY() + gap});
    if (above == below) return {above};
    return {above, below};
}

std::vector<Point> samplePoints(const std::vector<Rect>& areas, int columns, int rows) {
    std::vector<Point> points;
    if (columns <= 0 || rows <= 0) return points;
    for (const Rect& area : areas) {
        if (isEmpty(area)) continue;
        const Rect rect = area.standardized();
        for (int row = 0; row < rows; ++row) {
            for (int column = 0; column < columns; ++column) {
                const double x = rect.minX() + (column + 0.5) * rect.width / columns;
                const double y = rect.maxY() - rect.height * (row + 0.5) / rows;
                const Point point{rounded(x), rounded(y)};
                if (std::find(points.begin(), points.end(), point) == points.end()) points.push_back(point);
            }
        }
    }
    return points;
}

std::optional<Hit> hit(const std::vector<AXNodeInfo>& chain, const Rect& selection) {
    std::vector<Rect> containers;
    std::vector<Rect> buttons;
    const bool hasSelection = !isEmpty(selection);
    const std::size_t count = std::min(maxChain, chain.size());
    for (std::size_t index = 0; index < count; ++index) {
        const AXNodeInfo& node = chain[index];
        if (node.isFocusedText || !node.frame || !node.role) continue;
        const Rect& frame = *node.frame;
        if (!(frame.width >= minSize.width && frame.height >= minSize.height &&
              frame.width <= maxSize.width && frame.height <= maxSize.height))
            continue;
        if (hasSelection && frame.contains(selection)) continue;
        if (isContainer(node))
            containers.push_back(frame);
        else if (isButtonRole(*node.role))
            buttons.push_back(frame);
    }
    auto smallest = [](const std::vector<Rect>& frames) {
        return *std::min_element(frames.begin(), frames.end(),
                                 [](const Rect& a, const Rect& b) { return area(a) < area(b); });
    };
    if (!containers.empty()) return Hit{smallest(containers), true};
    if (!buttons.empty()) return Hit{smallest(buttons), false};
    return std::nullopt;
}

std::optional<Rect> obstacle(const std::vector<AXNodeInfo>& chain, const Rect& selection) {
    if (auto found = hit(chain, selection)) return found->frame;
    return std::nullopt;
}

std::vector<Rect> buttonRows(const std::vector<Rect>& buttons) {
    std::vector<Rect> sorted = buttons;
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const Rect& a, const Rect& b) { return a.minX() < b.minX(); });
    std::vector<std::vector<Rect>> rows;
    for (const Rect& frame : sorted) {
        auto row = std::find_if(rows.begin(), rows.end(), [&](const std::vector<Rect>& candidate) {
            const Rect& last = candidate.back();
            return std::abs(last.midY() - frame.midY()) <= rowTolerance &&
                   frame.minX() - last.maxX() <= rowGap && frame.minX() >= last.minX();
        });
        if (row != rows.end())
            row->push_back(frame);
        else
            rows.push_back({frame});
    }
    std::vector<Rect> result;
    for (const auto& row : rows) {
        if (row.size() < 2) continue;
        Rect united = row.front();
        for (const Rect& frame : row)
            united = unite(united, frame);
        result.push_back(united);
    }
    return result;
}

std::vector<Rect> withoutNearRepeats(const std::vector<Rect>& rects) {
    std::vector<Rect> kept;
    for (const Rect& rect : rects) {
        const Rect standard = rect.standardized();
        const bool near = std::any_of(kept.begin(), kept.end(), [&](const Rect& other) {
            return std::abs(other.minX() - standard.minX()) <= 1 &&
                   std::abs(other.minY() - standard.minY()) <= 1 &&
                   std::abs(other.width - standard.width) <= 1 &&
                   std::abs(other.height - standard.height) <= 1;
        });
        if (!near) kept.push_back(standard);
    }
    return kept;
}

std::string format(const Rect& rect) {
    return roundedText(rect.minX()) + "," + roundedText(rect.minY()) + " " + roundedText(rect.width) + "x" +
           roundedText(rect.height);
}

std::string diagnostic(const std::optional<std::string>& app, std::int64_t atMs,
                       const std::vector<Rect>& windows, const std::vector<Rect>& ax,
                       const std::string& outcome) {
    return "app=" + app.value_or("?") + " t=" + Numbers::decimalText(atMs) +
           "ms windows(cocoa)=" + Numbers::decimalText(static_cast<std::int64_t>(windows.size())) + " [" +
           formatted(windows) + "] ax(cocoa)=" + Numbers::decimalText(static_cast<std::int64_t>(ax.size())) +
           " [" + formatted(ax) + "] outcome=" + outcome;
}

} // namespace AXObstacles

} // namespace velmo
