/*
 * Gives bar views their interface to assistive technology and controls when notices about them go
 * out. The factory makes a BarViewAccessible for a bar, and that makes one BarItemAccessible for
 * each exposed item; both read the model anew on each call, so they follow its changes. Apart from
 * this, showWithNoticesAfter puts holdingHandler in Qt's update handler slot for the length of one
 * show. The handler finds its state through activeHold, so the two must be set and cleared
 * together.
 */
#include "Velmo/Bar/BarAccessibility.h"

#include "Locale/L10n.h"
#include "Velmo/Bar/BarView.h"
#include "Velmo/Bar/DrawnAccessibleChildren.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QAccessibleWidget>
#include <QPointer>
#include <QWidget>
#include <utility>
#include <vector>

namespace velmo {

namespace {

// The items the bar exposes: every shown item but fillers.
std::vector<std::int64_t> exposedItems(const BarModel& model) {
    // The result holds positions in visibleItems, not positions among the exposed items: for an
    // item, a filler and an item it is 0 and 2, so child 1 of the bar is visible item 2.
    std::vector<std::int64_t> indices;
    const auto& items = model.visibleItems.get();
    if (model.resultText.get()) return indices;
    for (std::size_t i = 0; i < items.size(); ++i)
        if (!items[i].isFiller) indices.push_back(static_cast<std::int64_t>(i));
    return indices;
}

// Stands for an item by its identifier, not its place: it follows the item through a new order and
// turns invalid when the item leaves the model.
class BarItemAccessible : public DrawnAccessibleButton<BarView>, public QAccessibleActionInterface {
public:
    using DrawnAccessibleButton::DrawnAccessibleButton;

    bool isValid() const override { return !view_.isNull() && item() != nullptr; }
    QString text(QAccessible::Text kind) const override {
        const BarItem* shown = item();
        if (!shown) return {};
        if (kind == QAccessible::Name) return QString::fromStdString(shown->title);
        if (kind == QAccessible::Description && shown->openAlternates)
            return QString::fromStdString(L10n::t("bar.alternatesHint"));
        return {};
    }
    QRect rect() const override {
        if (!view_) return {};
        const BarViewLayout layout = view_->currentLayout();
        const BarSlot* slot = layout.itemSlot(index());
        if (!slot) return {};
        // Casting drops fractions, so a slot at x 10.7 starts at 10. Qt expects screen coordinates
        // here, hence the mapping of the corner below.
        const QRect local(static_cast<int>(slot->frame.x), static_cast<int>(slot->frame.y),
                          static_cast<int>(slot->frame.width), static_cast<int>(slot->frame.height));
        return QRect(view_->mapToGlobal(local.topLeft()), local.size());
    }
    QAccessible::State state() const override {
        QAccessible::State state;
        const BarItem* shown = item();
        // An item gone from the model reads as disabled.
        state.disabled = !shown || !shown->isEnabled;
        state.focusable = false;
        return state;
    }
    void* interface_cast(QAccessible::InterfaceType type) override {
        // The cast matters with two base classes: the action interface lies at another address
        // than the object itself, and a void pointer cannot be adjusted later.
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this)
                                                    : nullptr;
    }

    QStringList actionNames() const override {
        const BarItem* shown = item();
        if (!shown || !shown->isEnabled) return {};
        QStringList names{pressAction()};
        if (shown->openAlternates) names << alternatesAction();
        return names;
    }
    QString localizedActionName(const QString& name) const override {
        if (name == alternatesAction()) return QString::fromStdString(L10n::t("bar.showAlternates"));
        return QAccessibleActionInterface::localizedActionName(name);
    }
    void doAction(const QString& name) override {
        const BarItem* shown = item();
        // Checked again although actionNames offers nothing for a disabled item, as the item may
        // have changed since the names were read.
        if (!shown || !shown->isEnabled) return;
        if (name == pressAction() && shown->perform) {
            // Copied before the call: the action may change the bar's items and so destroy the
            // function while it runs.
            const auto perform = shown->perform;
            perform();
        } else if (name == alternatesAction() && shown->openAlternates) {
            // Copied for the same reason as the press action.
            const auto open = shown->openAlternates;
            open();
        }
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

    static QString alternatesAction() { return QStringLiteral("showAlternates"); }

private:
    std::int64_t index() const {
        if (!view_) return -1;
        const auto& items = view_->model()->visibleItems.get();
        for (std::size_t i = 0; i < items.size(); ++i)
            if (items[i].id == id_) return static_cast<std::int64_t>(i);
        return -1;
    }
    const BarItem* item() const {
        const auto at = index();
        // Points into the model's own list, so it holds good just until the items change; callers
        // use it at once and do not store it.
        return at < 0 ? nullptr : &view_->model()->visibleItems.get()[static_cast<std::size_t>(at)];
    }
};

// Marks a bar view that assistive technology meets as one picture.
constexpr const char* pictureProperty = "velmoAccessiblePicture";

class BarViewAccessible : public QAccessibleWidget {
public:
    explicit BarViewAccessible(BarView* view) : QAccessibleWidget(view, QAccessible::ToolBar), view_(view) {}

    QAccessible::Role role() const override {
        return picture() ? QAccessible::Graphic : QAccessible::ToolBar;
    }
    int childCount() const override {
        return picture() ? 0 : static_cast<int>(exposedItems(*view_->model()).size());
    }
    QAccessibleInterface* child(int index) const override {
        // Agrees with childCount, which is 0 for a picture.
        if (picture()) return nullptr;
        const auto indices = exposedItems(*view_->model());
        if (index < 0 || static_cast<std::size_t>(index) >= indices.size()) return nullptr;
        const auto& item = view_->model()->visibleItems.get()[static_cast<std::size_t>(indices[index])];
        // Asked for by identifier, so that a new order of the items does not hand one item's child
        // to another.
        return children_.child(item.id, [&] { return new BarItemAccessible(view_, item.id); });
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        // The inverse of child: it gives the place among the exposed items. Null or an interface
        // of another kind fails the cast and gives -1.
        const auto* item = dynamic_cast<const BarItemAccessible*>(child);
        if (!item) return -1;
        const auto indices = exposedItems(*view_->model());
        const auto& items = view_->model()->visibleItems.get();
        for (std::size_t i = 0; i < indices.size(); ++i)
            if (items[static_cast<std::size_t>(indices[i])].id == item->id()) return static_cast<int>(i);
        return -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override {
        return DrawnAccessibleChildren::at(*this, x, y);
    }

private:
    // Read on each query, so presentAsPicture takes effect even on an interface already made. A
    // view without the property counts as an ordinary bar.
    bool picture() const { return view_->property(pictureProperty).toBool(); }

    BarView* view_;
    DrawnAccessibleChildren children_;
};

// The cast decides, not the class name Qt passes. Null leaves the object to Qt's other factories.
QAccessibleInterface* barFactory(const QString&, QObject* object) {
    if (auto* view = dynamic_cast<BarView*>(object)) return new BarViewAccessible(view);
    return nullptr;
}

} // namespace

std::vector<std::string> exposedBarItems(const BarModel& model) {
    std::vector<std::string> ids;
    const auto& items = model.visibleItems.get();
    for (const std::int64_t index : exposedItems(model))
        ids.push_back(items[static_cast<std::size_t>(index)].id);
    return ids;
}

namespace {

BarNoticeSink noticeSink = nullptr;

} // namespace

BarNoticeSink installBarNoticeSink(BarNoticeSink sink) {
    const BarNoticeSink previous = noticeSink;
    noticeSink = sink;
    return previous;
}

void announceBarItemsChanged(BarView& view) {
    // The event lives on this stack frame, so a sink must not keep the pointer after it returns.
    QAccessibleEvent event(&view, QAccessible::ObjectReorder);
    if (noticeSink)
        noticeSink(&event);
    else
        QAccessible::updateAccessibility(&event);
}

namespace {

// The show notices of a window's widgets held while it shows, each naming its widget.
struct NoticeHold {
    QPointer<QWidget> window;
    // Guarded pointers, since a widget may be deleted between its show notice and the release.
    std::vector<QPointer<QObject>> held;
    // The handler that was in place before the hold; null when there was none.
    QAccessible::UpdateHandler previous = nullptr;
};

// Points to the hold on the stack of showWithNoticesAfter. holdingHandler uses it unchecked, so
// that handler may be installed just while this is set.
NoticeHold* activeHold = nullptr;

void holdingHandler(QAccessibleEvent* event);

// Hands `event` on as if no hold were there.
void passOn(NoticeHold& hold, QAccessibleEvent* event) {
    if (hold.previous) {
        hold.previous(event);
        return;
    }
    // Without a handler of ours Qt gives the notice to its accessibility bridge. Sent again, a
    // notice repeats only what Qt does before any handler: nothing, but for table model changes,
    // which no show of a window of the bar's family brings about.
    QAccessible::installUpdateHandler(nullptr);
    QAccessible::updateAccessibility(event);
    // Put back at once, or the later notices of the same show would go out unheld.
    QAccessible::installUpdateHandler(holdingHandler);
}

// isAncestorOf stays within one window, so a dialog or popup parented to the held window does not
// belong to it. Once the window is deleted nothing does.
bool ofWindow(const NoticeHold& hold, QObject* object) {
    auto* widget = qobject_cast<QWidget*>(object);
    return widget && hold.window && (widget == hold.window || hold.window->isAncestorOf(widget));
}

void releaseHeld(NoticeHold& hold) {
    // The list is emptied before anything is sent: passing a notice on can bring new ones, which
    // would otherwise be added to the list being walked.
    auto held = std::exchange(hold.held, {});
    for (const QPointer<QObject>& object : held) {
        // A widget gone meanwhile told of its end; its show is no news.
        if (!object) continue;
        // Made anew, as the original event belonged to its sender and ended with that call.
        QAccessibleEvent event(object, QAccessible::ObjectShow);
        passOn(hold, &event);
    }
}

void holdingHandler(QAccessibleEvent* event) {
    NoticeHold& hold = *activeHold;
    if (!ofWindow(hold, event->object())) {
        passOn(hold, event);
        return;
    }
    // A widget's show notice names the widget itself, not one of its drawn children.
    if (event->type() == QAccessible::ObjectShow &&
        event->accessibleInterface() == QAccessible::queryAccessibleInterface(event->object())) {
        hold.held.emplace_back(event->object());
        return;
    }
    // Keeps the order: after shows of A and B, a name change of B goes out as show A, show B, name
    // change. Holding then goes on with an empty list.
    releaseHeld(hold);
    passOn(hold, event);
}

} // namespace

void showWithNoticesAfter(QWidget& window, const std::function<void()>& show) {
    // The outer hold stays in charge and sorts the notices of the inner show by its own window.
    if (activeHold) {
        show();
        return;
    }
    NoticeHold hold{&window, {}, QAccessible::installUpdateHandler(holdingHandler)};
    activeHold = &hold;
    show();
    // Must come before the handler is restored: without a previous handler, passOn ends by
    // installing holdingHandler again, which would then stay in place with no hold behind it.
    releaseHeld(hold);
    QAccessible::installUpdateHandler(hold.previous);
    activeHold = nullptr;
}

void presentAsPicture(BarView& view) {
    view.setProperty(pictureProperty, true);
}

void installBarAccessibility() {
    // A static's initializer runs once, so later calls do nothing.
    static const bool installed = [] {
        QAccessible::installFactory(barFactory);
        return true;
    }();
    (void)installed;
}

} // namespace velmo
