/*
 * Lays out widgets as chips that flow into lines. Size queries and the actual placing go through
 * the same `pack`, fed with the items' size hints, so the height reported for a width matches the
 * lines placed at that width. Line breaking itself is left to `ChipFlow`.
 */
#include "Velmo/Maker/ChipFlowLayout.h"

#include "VelmoLogic/Settings/ChipFlow.h"

#include <QWidget>
#include <algorithm>
#include <cstdint>
#include <optional>

namespace velmo {

ChipFlowLayout::Packing ChipFlowLayout::pack(const std::vector<QSize>& sizes, int width, int spacing) {
    std::vector<Size> chips;
    chips.reserve(sizes.size());
    for (const QSize& size : sizes)
        chips.push_back({static_cast<double>(size.width()), static_cast<double>(size.height())});
    const ChipFlow flow{static_cast<double>(spacing)};
    Packing packing{std::vector<QPoint>(sizes.size()), QSize(0, 0)};
    // Leaves early because `lines.back()` below needs at least one line.
    if (sizes.empty()) return packing;
    // `unbounded` is a marker for "no limit" and is never passed on as a width.
    const auto lines = flow.rows(chips, width == unbounded ? std::nullopt : std::optional<double>(width));
    double widest = 0;
    for (const ChipFlow::Row& line : lines) {
        // Positions restart at 0 on a new line: with a spacing of 6, chips 40 and 30 wide lie at 0
        // and 46. They are stored by chip index, so they match the order of `sizes`.
        double x = 0;
        for (const std::int64_t index : line.indices) {
            const auto at = static_cast<std::size_t>(index);
            packing.positions[at] = QPoint(static_cast<int>(x), static_cast<int>(line.y));
            x += chips[at].width + spacing;
        }
        widest = std::max(widest, line.width);
    }
    packing.size = QSize(static_cast<int>(widest), static_cast<int>(lines.back().y + lines.back().height));
    return packing;
}

ChipFlowLayout::ChipFlowLayout(int spacing, QWidget* parent) : QLayout(parent), spacing_(spacing) {
    // `pack` and `setGeometry` take no margins into account, so they are set to zero.
    setContentsMargins(0, 0, 0, 0);
}

// The layout owns its items, not the widgets they wrap; those belong to their parent widget.
ChipFlowLayout::~ChipFlowLayout() {
    while (!items_.isEmpty())
        delete items_.takeFirst();
}

void ChipFlowLayout::addItem(QLayoutItem* item) {
    items_.append(item);
}

QLayoutItem* ChipFlowLayout::itemAt(int index) const {
    return index >= 0 && index < items_.size() ? items_.at(index) : nullptr;
}

// Ownership passes to the caller. An index out of range gives null, which Qt relies on to end its
// loops over a layout.
QLayoutItem* ChipFlowLayout::takeAt(int index) {
    return index >= 0 && index < items_.size() ? items_.takeAt(index) : nullptr;
}

std::vector<QSize> ChipFlowLayout::sizes() const {
    std::vector<QSize> measured;
    for (auto* item : items_)
        measured.push_back(item->sizeHint());
    return measured;
}

int ChipFlowLayout::heightForWidth(int width) const {
    return pack(sizes(), width, spacing_).size.height();
}

QSize ChipFlowLayout::sizeHint() const {
    return pack(sizes(), unbounded, spacing_).size;
}

QSize ChipFlowLayout::minimumSize() const {
    // The largest chip; the height for a given width comes from `heightForWidth`.
    QSize largest;
    for (const QSize& size : sizes())
        largest = largest.expandedTo(size);
    return largest;
}

void ChipFlowLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    const auto measured = sizes();
    // Packs the same measurements that are used for placing, so a chip's position and size agree.
    // Chips keep their hinted size and are not stretched to fill a line.
    const auto packing = pack(measured, rect.width(), spacing_);
    for (int i = 0; i < items_.size(); ++i)
        items_[i]->setGeometry(
            QRect(rect.topLeft() + packing.positions[static_cast<std::size_t>(i)], measured[i]));
}

} // namespace velmo
