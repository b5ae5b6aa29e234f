#pragma once

// The accessible children of a view that draws them itself (the bar's items, the drawer's circles):
// one interface per identifier, made on first use and registered with Qt, which owns and keeps it;
// asked again, the same interface.
//
// Thread contract: main thread only, as Qt's accessibility.

#include <QAccessible>
#include <map>
#include <string>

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

} // namespace velmo
