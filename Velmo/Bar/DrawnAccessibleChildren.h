#pragma once

// The accessible children of a view that draws them itself (the bar's items, the drawer's circles):
// one interface per identifier, made on first use and registered with Qt, which owns and keeps it;
// asked again, the same interface.
//
// Thread contract: main thread only, as Qt's accessibility.

#include <QAccessible>
#include <QPointer>
#include <QWidget>
#include <QWindow>
#include <map>
#include <string>
#include <utility>

namespace velmo {

class DrawnAccessibleChildren {
public:
    // The child for `id`, made by `make()` (a new interface) the first time.
    template <typename Make> QAccessibleInterface* child(const std::string& id, Make make) const {
        if (const auto found = ids_.find(id); found != ids_.end())
            if (QAccessibleInterface* known = QAccessible::accessibleInterface(found->second)) return known;
        QAccessibleInterface* made = make();
        ids_[id] = QAccessible::registerAccessibleInterface(made);
        return made;
    }

    // Which of `parent`'s children holds the screen point (x, y); nothing where none does.
    static QAccessibleInterface* at(const QAccessibleInterface& parent, int x, int y) {
        for (int i = 0; i < parent.childCount(); ++i)
            if (QAccessibleInterface* each = parent.child(i); each && each->rect().contains(x, y))
                return each;
        return nullptr;
    }

private:
    mutable std::map<std::string, QAccessible::Id> ids_;
};

// One such child as a button with no children of its own, known by its identifier in the view that
// draws it. The view is watched: a child asked after its view is gone answers as empty.
template <typename View> class DrawnAccessibleButton : public QAccessibleInterface {
public:
    DrawnAccessibleButton(View* view, std::string id) : view_(view), id_(std::move(id)) {}

    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return view_ ? view_->window()->windowHandle() : nullptr; }
    QAccessibleInterface* focusChild() const override { return nullptr; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* parent() const override {
        return view_ ? QAccessible::queryAccessibleInterface(view_.data()) : nullptr;
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    void setText(QAccessible::Text, const QString&) override {}
    QAccessible::Role role() const override { return QAccessible::Button; }
    const std::string& id() const { return id_; }

protected:
    QPointer<View> view_;
    std::string id_;
};

} // namespace velmo
