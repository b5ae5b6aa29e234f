#pragma once

// The store's card grid: adaptive columns at least 200 points wide, 10 points apart in both
// directions, 4 points above and below. It lays out every card by arithmetic (all cards have one
// height) but builds card views only for the rows in view and one row either side, reusing them as
// the view scrolls, so a long catalogue costs no more than a short one. A card keeps its view while
// the list around it changes, and the view with the keyboard focus is kept. Tab walks the cards in
// order, scrolling the next one into view when it leaves the built rows.
//
// Thread contract: main thread only.

#include "Velmo/Settings/StoreCard.h"

#include <QWidget>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace velmo {

class StoreGrid : public QWidget {
public:
    static constexpr int minimumColumn = 200;
    static constexpr int gap = 10;
    static constexpr int margin = 4;

    explicit StoreGrid(const IconImageStore& icons, QWidget* parent = nullptr);

    void setCards(std::vector<StoreCard> cards);
    const std::vector<StoreCard>& cards() const { return cards_; }
    void setEnvironment(const BarEnvironment& environment);
    // Asked to bring the vertical span [top, bottom] of the grid into view.
    std::function<void(int top, int bottom)> ensureVisible;
    // The control Tab reaches just before the first card, so that the cards come next whatever
    // the page built after the grid.
    QWidget* tabLeader = nullptr;

    static int columnCount(int width);
    int heightFor(int width) const;
    // Builds and places the views of the rows now in view.
    void relayout();
    // The views built now, in the order of their cards.
    std::vector<StoreCardView*> builtViews() const;
    QRect cardRect(std::size_t index) const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    StoreCardView* takeView();
    void orderTabs(const std::vector<StoreCardView*>& views);

    const IconImageStore& icons_;
    BarEnvironment environment_;
    std::vector<StoreCard> cards_;
    std::map<std::string, std::size_t> positions_;
    std::map<std::string, StoreCardView*> built_;
    std::vector<StoreCardView*> spare_;
};

} // namespace velmo
