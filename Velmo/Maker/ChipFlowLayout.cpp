#include "Velmo/Maker/ChipFlowLayout.h"

#include <QWidget>
#include <algorithm>

namespace velmo {

ChipFlow::Packing ChipFlow::pack(const std::vector<QSize>& sizes, int width, int spacing) {
    Packing packing;
    long long x = 0;
    long long y = 0;
    long long rowHeight = 0;
    long long widest = 0;
    for (const QSize& size : sizes) {
        if (x > 0 && x + size.width() > width) {
            y += rowHeight + spacing;
            x = 0;
            rowHeight = 0;
        }
        packing.positions.emplace_back(static_cast<int>(x), static_cast<int>(y));
        rowHeight = std::max<long long>(rowHeight, size.height());
        x += size.width() + spacing;
        widest = std::max(widest, x - spacing);
    }
    packing.size = QSize(static_cast<int>(widest), static_cast<int>(y + rowHeight));
    return packing;
}

ChipFlow::ChipFlow(int spacing, QWidget* parent) : QLayout(parent), spacing_(spacing) {
    setContentsMargins(0, 0, 0, 0);
}

ChipFlow::~ChipFlow() {
    while (!items_.isEmpty())
        delete items_.takeFirst();
}

void ChipFlow::addItem(QLayoutItem* item) {
    items_.append(item);
}

QLayoutItem* ChipFlow::itemAt(int index) const {
    return index >= 0 && index < items_.size() ? items_.at(index) : nullptr;
}

QLayoutItem* ChipFlow::takeAt(int index) {
    return index >= 0 && index < items_.size() ? items_.takeAt(index) : nullptr;
}

std::vector<QSize> ChipFlow::sizes() const {
    std::vector<QSize> measured;
    for (auto* item : items_)
        measured.push_back(item->sizeHint());
    return measured;
}

int ChipFlow::heightForWidth(int width) const {
    return pack(sizes(), width, spacing_).size.height();
}

QSize ChipFlow::sizeHint() const {
    return pack(sizes(), unbounded, spacing_).size;
}

QSize ChipFlow::minimumSize() const {
    // The largest chip; the height for a given width comes from `heightForWidth`.
    QSize largest;
    for (const QSize& size : sizes())
        largest = largest.expandedTo(size);
    return largest;
}

void ChipFlow::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    const auto measured = sizes();
    const auto packing = pack(measured, rect.width(), spacing_);
    for (int i = 0; i < items_.size(); ++i)
        items_[i]->setGeometry(
            QRect(rect.topLeft() + packing.positions[static_cast<std::size_t>(i)], measured[i]));
}

} // namespace velmo
