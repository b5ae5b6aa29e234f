/*
 * Shows the bar's actions as a list of rows that is discarded and rebuilt from the model whenever
 * the settings or the set of actions change. A check box, a delete, a drag or a keyboard move only
 * changes the model, and the subscriptions made in the constructor bring the result back through
 * `rebuild`. Parallel vectors tie a row's widget, check box, action ID and delete flag together by
 * index. Input that moves rows arrives through `eventFilter`, which turns it into a source row and
 * a destination gap for `ActionOrder::moveRows`.
 */
#include "Velmo/Settings/ActionsTab.h"

#include "Velmo/Bar/BarPainting.h"
#include "Velmo/Bar/IconImageStore.h"
#include "Velmo/Bar/IconView.h"
#include "Velmo/Settings/SettingsWidgets.h"
#include "Velmo/Settings/ThemedActionIcon.h"
#include "VelmoLogic/Settings/LayoutDesigner.h"
#include "VelmoLogic/Settings/SettingsModel.h"

#include <QCheckBox>
#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace velmo {

using namespace SettingsWidgets;

namespace {

// A kind badge: text on a soft grey capsule, both taken from the window's scheme when
// drawn, so that a change of scheme keeps it readable.
class BadgeLabel : public QLabel {
public:
    using QLabel::QLabel;

protected:
    void paintEvent(QPaintEvent* event) override {
        {
            // The inner scope ends this painter before `QLabel::paintEvent` opens its own, since a
            // widget takes one active painter at a time. The capsule has to come first, or it
            // would cover the text.
            QPainter painter(this);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(Qt::NoPen);
            // An alpha of 46 out of 255 is about 18 percent, so the background shows through on
            // light and dark windows alike.
            painter.setBrush(QColor(128, 128, 128, 46));
            painter.drawRoundedRect(QRectF(rect()), 8, 8);
        }
        QLabel::paintEvent(event);
    }
};

// The action's icon as the bar shows it, 24 points square.
class ActionIconView : public QWidget {
public:
    ActionIconView(ActionItem item, bool colorTiles, IconImageStore& store, QWidget* parent)
        : QWidget(parent), item_(std::move(item)), colorTiles_(colorTiles), store_(store) {
        setFixedSize(24, 24);
        // Repaints when the store reports a change, so an icon that becomes available after the
        // row was built still appears. The callback captures `this`, so the token is kept in the
        // widget. The store is held by reference and must outlive it.
        token_ = store_.changed.subscribe([this] { update(); });
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        ThemedActionIcon{item_, colorTiles_, 24, false}.draw(painter, QRectF(rect()),
                                                             palette().color(QPalette::WindowText), store_);
    }

private:
    ActionItem item_;
    bool colorTiles_;
    IconImageStore& store_;
    Signal::Token token_;
};

QPixmap trashPixmap() {
    QPixmap pixmap(28, 28);
    // 28 pixels at ratio 2 make a 14 point image, so the drawing below works in a 14 by 14 square.
    // The ratio has to be set before the painter is opened.
    pixmap.setDevicePixelRatio(2);
    // A new pixmap's contents are undefined until it is filled.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    drawSymbol(painter, "trash", QRectF(0, 0, 14, 14), SettingsColors::error());
    return pixmap;
}

} // namespace

// `rebuild` dereferences `look_.icons` without a check, so it must be set once `resolved()` has
// run.
ActionsTab::ActionsTab(std::shared_ptr<SettingsModel> model, SettingsLook look, QWidget* parent)
    : QWidget(parent), model_(std::move(model)), look_(look.resolved()) {
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    // Tab reaches the rows' boxes and buttons, never the area, which shows no focus.
    scroll->setFocusPolicy(Qt::NoFocus);
    list_ = new QWidget;
    rowsLayout_ = new QVBoxLayout(list_);
    rowsLayout_->setContentsMargins(4, 4, 4, 4);
    rowsLayout_->setSpacing(0);
    // The stretch stays the last item, because `rebuild` inserts its rows from position 0. It
    // takes up the spare height and keeps a short list at the top.
    rowsLayout_->addStretch(1);
    scroll->setWidget(list_);
    stack->addWidget(scroll, 1);
    stack->addWidget(line(localized("settings.actions.dragHint"), LineStyle::note));
    tokens_.push_back(model_->settings.subscribe([this] { rebuild(); }));
    tokens_.push_back(model_->allActions.subscribe([this] { rebuild(); }));
    rebuild();
}

ActionsTab::~ActionsTab() = default;

bool ActionsTab::hasDelete(std::size_t row) const {
    return row < deletable_.size() && deletable_[row];
}

// Replaces every row. The focused action is noted before the old rows are hidden, because hiding a
// widget takes the focus from it. If that action is no longer listed, no box is given the focus.
void ActionsTab::rebuild() {
    const std::vector<ActionItem> items =
        ActionOrder::listed(model_->allActions.get(), model_->settings.get());
    const VelmoSettings& settings = model_->settings.get();
    // Keep the keyboard where it was: on the same action after a move.
    std::optional<std::string> focused = focusAfterRebuild_;
    // An ID left by a keyboard move takes precedence over the search below and serves one rebuild
    // only.
    focusAfterRebuild_.reset();
    for (std::size_t index = 0; index < boxes_.size() && !focused; ++index) {
        if (boxes_[index]->hasFocus()) focused = ids_[index];
    }
    for (QWidget* row : rowWidgets_) {
        row->hide();
        row->removeEventFilter(this);
        // Deletion is deferred because a rebuild can start from a signal of a check box or button
        // inside the row, which must survive until its handler returns. Until then the row is
        // hidden, takes no space, and no longer reports its events here.
        row->deleteLater();
    }
    rowWidgets_.clear();
    boxes_.clear();
    ids_.clear();
    deletable_.clear();

    int position = 0;
    std::vector<QWidget*> tabStops;
    for (const ActionItem& item : items) {
        auto* row = new QWidget(list_);
        auto* columns = new QHBoxLayout(row);
        columns->setContentsMargins(0, 2, 0, 2);
        columns->setSpacing(0);
        const QString title = text(item.settingsTitle());
        auto* box = new QCheckBox(row);
        // The model stores the disabled actions, so checked means absent from that set. The state
        // is set before `toggled` is connected, so building a row writes nothing back.
        box->setChecked(!settings.disabledActionIDs.contains(item.id));
        box->setAccessibleName(title);
        box->installEventFilter(this);
        tabStops.push_back(box);
        // The handler keeps its own copy of the ID, since `item` belongs to a list that ends with
        // this call.
        const std::string id = item.id;
        connect(box, &QCheckBox::toggled, this, [this, id](bool on) {
            // Starts from the settings as they are at the click, so changes made elsewhere since
            // the row was built are kept.
            VelmoSettings next = model_->settings.get();
            if (on)
                next.disabledActionIDs.erase(id);
            else
                next.disabledActionIDs.insert(id);
            model_->settings.set(std::move(next));
        });
        columns->addWidget(box);
        columns->addSpacing(8);
        columns->addWidget(new ActionIconView(item, settings.appearance.colorTiles, *look_.icons, row));
        columns->addSpacing(10);
        auto* label = new QLabel(title, row);
        columns->addWidget(label);
        columns->addStretch(1);
        columns->addSpacing(8);
        const bool extension = item.kind.is<ActionKind::Extension>();
        if (item.isDeletable()) {
            auto* trash = new QToolButton(row);
            trash->setAutoRaise(true);
            trash->setIcon(QIcon(trashPixmap()));
            trash->setToolTip(localized("settings.actions.delete"));
            trash->setAccessibleName(localized("settings.actions.delete"));
            connect(trash, &QToolButton::clicked, this, [this, item] { model_->deleteItem(item); });
            columns->addWidget(trash);
            tabStops.push_back(trash);
            columns->addSpacing(6);
        }
        auto* badge = new BadgeLabel(
            localized(extension ? "settings.actions.extension" : "settings.actions.builtin"), row);
        badge->setFont(SettingsFonts::caption());
        badge->setContentsMargins(7, 2, 7, 2);
        if (const auto* action = item.kind.get<ActionKind::Extension>())
            badge->setToolTip(text(action->package->name));
        columns->addWidget(badge);
        row->installEventFilter(this);
        if (item.isDeletable()) {
            row->setContextMenuPolicy(Qt::CustomContextMenu);
            connect(row, &QWidget::customContextMenuRequested, this, [this, row, item](const QPoint& at) {
                QMenu menu(row);
                QAction* remove = menu.addAction(localized("settings.actions.delete"));
                // `exec` returns null when the menu is dismissed, which never equals `remove`, so
                // nothing is deleted then.
                if (menu.exec(row->mapToGlobal(at)) == remove) model_->deleteItem(item);
            });
        }
        rowsLayout_->insertWidget(position++, row);
        // The four vectors must grow together: index n means the same row in each, and
        // `hasDelete`, `eventFilter` and the focus search above rely on it.
        rowWidgets_.push_back(row);
        boxes_.push_back(box);
        ids_.push_back(item.id);
        deletable_.push_back(item.isDeletable());
        if (focused && *focused == item.id) box->setFocus(Qt::OtherFocusReason);
    }
    // Tab walks the rows from top to bottom, each row's box before its Delete button.
    QWidget* previous = nullptr;
    for (QWidget* next : tabStops) {
        if (previous) QWidget::setTabOrder(previous, next);
        previous = next;
    }
}

// Gives the gap a dropped row goes into, from 0 above the first row to the row count below the
// last. The first row whose centre lies below the point decides. With two rows 28 high starting at
// y 4, the centres are 17 and 45: y 10 gives 0, y 20 gives 1 and y 50 gives 2.
int ActionsTab::rowAt(const QPoint& listPoint) const {
    for (std::size_t index = 0; index < rowWidgets_.size(); ++index) {
        const QRect frame = rowWidgets_[index]->geometry();
        if (listPoint.y() < frame.center().y()) return static_cast<int>(index);
    }
    return static_cast<int>(rowWidgets_.size());
}

// Watches the check boxes for key presses and the rows for the mouse. Returning true consumes the
// event; false lets the widget handle it as usual, so Space still toggles a box.
bool ActionsTab::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        const auto found = std::find_if(boxes_.begin(), boxes_.end(), [watched](QCheckBox* box) {
            return static_cast<QObject*>(box) == watched;
        });
        // The modifiers must be exactly Alt; Alt+Shift+Up, for example, is left to the box.
        if (found != boxes_.end() && key->modifiers() == Qt::AltModifier &&
            (key->key() == Qt::Key_Up || key->key() == Qt::Key_Down)) {
            const auto index = static_cast<std::int64_t>(found - boxes_.begin());
            const bool up = key->key() == Qt::Key_Up;
            // At either end of the list the key is consumed and nothing moves.
            if ((up && index == 0) || (!up && index + 1 >= static_cast<std::int64_t>(boxes_.size())))
                return true;
            focusAfterRebuild_ = ids_[static_cast<std::size_t>(index)];
            // The destination is a gap counted before the row is taken out. Row 1 moves up to gap
            // 0, and down to gap 3, past row 2; gap 2 is just below the row itself and would leave
            // it in place.
            ActionOrder::moveRows(*model_, {index}, up ? index - 1 : index + 2);
            // Clears the ID in case the move caused no rebuild, so that a later, unrelated one
            // does not pull the focus here.
            focusAfterRebuild_.reset();
            return true;
        }
        return false;
    }
    const auto found = std::find_if(rowWidgets_.begin(), rowWidgets_.end(), [watched](QWidget* row) {
        return static_cast<QObject*>(row) == watched;
    });
    if (found == rowWidgets_.end()) return false;
    if (event->type() == QEvent::MouseButtonPress) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        // Other buttons pass through, which leaves the right button to the context menu.
        if (mouse->button() != Qt::LeftButton) return false;
        pressedRow_ = static_cast<int>(found - rowWidgets_.begin());
        pressAt_ = mouse->globalPosition().toPoint();
        dragging_ = false;
        return true;
    }
    if (event->type() == QEvent::MouseMove && pressedRow_ >= 0) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        // Distance is the sum of both axes, so 3 across and 1 down starts a drag. Once started it
        // stays a drag until the release, even if the pointer returns.
        if ((mouse->globalPosition().toPoint() - pressAt_).manhattanLength() >= 4) dragging_ = true;
        if (dragging_) setCursor(Qt::ClosedHandCursor);
        return true;
    }
    if (event->type() == QEvent::MouseButtonRelease && pressedRow_ >= 0) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        const int from = pressedRow_;
        // The press state is cleared before the move, because the move can rebuild the rows that
        // the index refers to.
        pressedRow_ = -1;
        unsetCursor();
        if (dragging_) {
            dragging_ = false;
            // Row geometry is relative to `list_`, so the global point is mapped into it, which
            // also accounts for scrolling.
            const int destination = rowAt(list_->mapFromGlobal(mouse->globalPosition().toPoint()));
            ActionOrder::moveRows(*model_, {from}, destination);
        }
        return true;
    }
    return false;
}

} // namespace velmo
