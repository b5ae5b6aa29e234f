/*
 * Places store cards in a grid and keeps widgets just for those near the visible rows. setCards
 * stores the list and its shortcode-to-index map, then relayout moves views between built_ and
 * spare_ and places them with cardRect. Resizing, showing and an outside caller that scrolls the
 * grid also lead to relayout. positions_ must match cards_ before relayout runs, because the code
 * looks up built views there with at(), which throws on a missing key.
 */
#include "Velmo/Settings/StoreGrid.h"

#include <QApplication>
#include <QCheckBox>
#include <QPushButton>
#include <QResizeEvent>
#include <algorithm>

namespace velmo {

StoreGrid::StoreGrid(const IconImageStore& icons, QWidget* parent) : QWidget(parent), icons_(icons) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

// n columns need n * 200 + (n - 1) * 10 points, so adding one gap to the width makes the division
// exact: 620 gives 630 / 210 = 3, while 619 gives 2. A very narrow or zero width still yields one
// column, which keeps later divisions by the count valid.
int StoreGrid::columnCount(int width) {
    return std::max(1, (width + gap) / (minimumColumn + gap));
}

int StoreGrid::heightFor(int width) const {
    if (cards_.empty()) return 2 * margin;
    const int columns = columnCount(width);
    // Rounds up: 7 cards in 3 columns give (7 + 2) / 3 = 3 rows. The empty list has returned
    // already, since zero rows would subtract a gap.
    const int rows = static_cast<int>((cards_.size() + columns - 1) / columns);
    return 2 * margin + rows * StoreCardView::cardHeight() + (rows - 1) * gap;
}

QRect StoreGrid::cardRect(std::size_t index) const {
    const int columns = columnCount(width());
    // Columns share the width left after the gaps: at 640 with 3 columns each gets 620 / 3 = 206,
    // and the 2 points over stay at the right.
    const int columnWidth = std::max(1, (width() - (columns - 1) * gap) / columns);
    const int row = static_cast<int>(index) / columns;
    const int column = static_cast<int>(index) % columns;
    return {column * (columnWidth + gap), margin + row * (StoreCardView::cardHeight() + gap), columnWidth,
            StoreCardView::cardHeight()};
}

void StoreGrid::setEnvironment(const BarEnvironment& environment) {
    environment_ = environment;
    for (auto& [shortcode, view] : built_)
        view->setEnvironment(environment);
}

void StoreGrid::setCards(std::vector<StoreCard> cards) {
    cards_ = std::move(cards);
    positions_.clear();
    for (std::size_t i = 0; i < cards_.size(); ++i)
        positions_.emplace(cards_[i].entry.shortcode, i);
    // The map is complete by now because changing the height can cause a resize event that runs
    // relayout. The call below is still needed when the height stays the same but the cards
    // differ.
    const int needed = heightFor(width());
    if (height() != needed) setFixedHeight(needed);
    relayout();
}

StoreCardView* StoreGrid::takeView() {
    if (!spare_.empty()) {
        auto* view = spare_.back();
        spare_.pop_back();
        return view;
    }
    auto* view = new StoreCardView(icons_, this);
    view->setEnvironment(environment_);
    return view;
}

void StoreGrid::relayout() {
    const QRect seen = isVisible() ? visibleRegion().boundingRect() : QRect();
    const int step = StoreCardView::cardHeight() + gap;
    const int columns = columnCount(width());
    std::size_t first = 0;
    std::size_t last = 0; // one past
    if (!seen.isEmpty() && !cards_.empty()) {
        // With a card height of 100 the step is 110: a visible span of 334 to 700 gives rows 3 to
        // 6, widened to 2 to 7, so three columns build indexes 6 up to 24, cut to the list's size.
        // A hidden grid has an empty span and an empty range.
        const int firstRow = std::max(0, (seen.top() - margin) / step - 1);
        const int lastRow = (seen.bottom() - margin) / step + 1;
        first = std::min(cards_.size(), static_cast<std::size_t>(firstRow) * columns);
        last = std::min(cards_.size(), static_cast<std::size_t>(lastRow + 1) * columns);
    }

    // Views whose cards left the range (or the list) go back to the spares, unless they hold the
    // keyboard focus: those stay where they are until the focus moves.
    QWidget* focus = QApplication::focusWidget();
    for (auto it = built_.begin(); it != built_.end();) {
        const auto found = positions_.find(it->first);
        const bool inRange = found != positions_.end() && found->second >= first && found->second < last;
        const bool focused = focus != nullptr && (focus == it->second || it->second->isAncestorOf(focus));
        // A focused view is kept only while its card is still listed; otherwise the position
        // lookup below would throw.
        if (inRange || (focused && found != positions_.end())) {
            ++it;
            continue;
        }
        it->second->hide();
        spare_.push_back(it->second);
        it = built_.erase(it);
    }
    for (std::size_t i = first; i < last; ++i) {
        // A new shortcode inserts a null pointer, which is filled from the views released above
        // where possible.
        auto& view = built_[cards_[i].entry.shortcode];
        if (view == nullptr) view = takeView();
    }
    std::vector<StoreCardView*> ordered;
    ordered.reserve(built_.size());
    std::vector<std::pair<std::size_t, StoreCardView*>> byPosition;
    for (auto& [shortcode, view] : built_)
        byPosition.emplace_back(positions_.at(shortcode), view);
    // built_ is ordered by shortcode, so sorting by index is what makes the Tab order follow the
    // cards.
    std::sort(byPosition.begin(), byPosition.end());
    for (auto& [index, view] : byPosition) {
        view->setCard(cards_[index]);
        view->setGeometry(cardRect(index));
        view->show();
        ordered.push_back(view);
    }
    orderTabs(ordered);
}

void StoreGrid::orderTabs(const std::vector<StoreCardView*>& views) {
    // Qt chains only widgets of one window, so a leader elsewhere is ignored and the first card
    // starts the chain.
    QWidget* previous = tabLeader != nullptr && tabLeader->window() == window() ? tabLeader : nullptr;
    const auto chain = [&previous](QWidget* next) {
        if (previous != nullptr) QWidget::setTabOrder(previous, next);
        previous = next;
    };
    for (auto* view : views) {
        chain(view);
        chain(view->checkBox());
        chain(view->actionButton());
    }
}

std::vector<StoreCardView*> StoreGrid::builtViews() const {
    std::vector<std::pair<std::size_t, StoreCardView*>> byPosition;
    for (const auto& [shortcode, view] : built_)
        byPosition.emplace_back(positions_.at(shortcode), view);
    std::sort(byPosition.begin(), byPosition.end());
    std::vector<StoreCardView*> views;
    for (const auto& [index, view] : byPosition)
        views.push_back(view);
    return views;
}

void StoreGrid::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The height depends on width alone; the resize caused by setFixedHeight therefore does not
    // compute it again.
    if (event->oldSize().width() != event->size().width()) {
        const int needed = heightFor(width());
        if (height() != needed) setFixedHeight(needed);
    }
    relayout();
}

void StoreGrid::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    relayout();
}

bool StoreGrid::focusNextPrevChild(bool next) {
    // Past the built rows, bring the neighbouring card into view and give it the focus.
    QWidget* focus = QApplication::focusWidget();
    const auto views = builtViews();
    if (focus != nullptr && !views.empty()) {
        StoreCardView* edge = next ? views.back() : views.front();
        QWidget* edgeControl = edge;
        if (next) {
            // Going forward, the card's last usable stop is its button, else its check box, else
            // the card itself; going back, it is the card.
            if (edge->actionButton()->isVisibleTo(edge) && edge->actionButton()->isEnabled())
                edgeControl = edge->actionButton();
            else if (edge->checkBox()->isVisibleTo(edge) && edge->checkBox()->isEnabled())
                edgeControl = edge->checkBox();
        }
        const auto position = positions_.find(edge->card().entry.shortcode);
        if (focus == edgeControl && position != positions_.end()) {
            const std::size_t index = position->second;
            const bool more = next ? index + 1 < cards_.size() : index > 0;
            if (more) {
                const std::size_t target = next ? index + 1 : index - 1;
                const QRect wanted = cardRect(target);
                if (ensureVisible) ensureVisible(wanted.top(), wanted.bottom());
                // Builds the target's view even when no ensureVisible callback is set; if it is
                // still not built, Qt's normal focus step follows.
                relayout();
                if (const auto found = built_.find(cards_[target].entry.shortcode); found != built_.end()) {
                    found->second->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
                    return true;
                }
            }
        }
    }
    return QWidget::focusNextPrevChild(next);
}

} // namespace velmo
