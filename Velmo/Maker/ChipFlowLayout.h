#pragma once

// The maker's flow of example chips as a Qt layout: the lines of `ChipFlow` (items in order from
// the leading edge, `spacing` apart in both directions, a new line where the next item would pass
// the width, an item ending exactly at the width staying), each item at its ideal size and at the
// top of its line. Without a width everything stays on one line.
//
// Thread contract: main thread only.

#include <QLayout>
#include <QList>
#include <QPoint>
#include <QSize>
#include <limits>
#include <vector>

namespace velmo {

class ChipFlowLayout : public QLayout {
public:
    struct Packing {
        std::vector<QPoint> positions;
        QSize size;
    };
    // Packs items of `sizes` into rows at most `width` wide (an unbounded width keeps one row).
    static Packing pack(const std::vector<QSize>& sizes, int width, int spacing);
    static constexpr int unbounded = std::numeric_limits<int>::max();

    explicit ChipFlowLayout(int spacing, QWidget* parent = nullptr);
    ~ChipFlowLayout() override;

    void addItem(QLayoutItem* item) override;
    int count() const override { return static_cast<int>(items_.size()); }
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect& rect) override;

private:
    std::vector<QSize> sizes() const;

    int spacing_;
    QList<QLayoutItem*> items_;
};

} // namespace velmo
