#pragma once

// The maker's flow of example chips: items in order on rows from the leading edge, `spacing` apart
// in both directions, each item at its ideal size and at the top of its row. An item wraps to a
// new row when it would pass the width, except the first of a row (which stays even when wider),
// and an item ending exactly at the width stays. Without a width everything stays on one row.
//
// Thread contract: main thread only.

#include <QLayout>
#include <QList>
#include <QPoint>
#include <QSize>
#include <limits>
#include <vector>

namespace velmo {

class ChipFlow : public QLayout {
public:
    struct Packing {
        std::vector<QPoint> positions;
        QSize size;
    };
    // Packs items of `sizes` into rows at most `width` wide (an unbounded width keeps one row).
    static Packing pack(const std::vector<QSize>& sizes, int width, int spacing);
    static constexpr int unbounded = std::numeric_limits<int>::max();

    explicit ChipFlow(int spacing, QWidget* parent = nullptr);
    ~ChipFlow() override;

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
