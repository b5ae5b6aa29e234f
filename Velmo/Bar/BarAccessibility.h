#pragma once

// The bar's view to assistive technology: one button per shown item, labelled with its title, that
// presses the item; an item with alternates also tells how to reach them and offers an action that
// opens them. Separators, plates and the other drawn layers are not exposed. When the exposed
// items change (new items, items gone, a new order, a result text in their place) the bar tells
// assistive technology that its children changed, so a screen reader learns of the new items.
//
// Thread contract: main thread only.

#include <functional>
#include <string>
#include <vector>

class QAccessibleEvent;
class QWidget;

namespace velmo {

class BarModel;
class BarView;

// The identifiers of the items the bar exposes, in order: every shown item but fillers, none while
// a result text shows.
std::vector<std::string> exposedBarItems(const BarModel& model);

// Tells assistive technology that `view`'s exposed items changed (children reordered on the bar).
void announceBarItemsChanged(BarView& view);

// Where the bar's notices go; none: to Qt's accessibility (which drops them while no assistive
// technology listens). Returns the sink it replaces.
using BarNoticeSink = void (*)(QAccessibleEvent* event);
BarNoticeSink installBarNoticeSink(BarNoticeSink sink);

// Runs `show`, which maps `window`, with the show notices of the window and its widgets held until
// it returns: Qt tells of each widget shown before it maps the window, and building those messages
// for assistive technology would delay the map. The held notices go on, in the order they came, as
// `show` returns, none lost or repeated. Notices of other objects go on at once; any other notice of
// the window's widgets goes on at once too, after the notices held before it. A show within `show`
// holds nothing of its own.
void showWithNoticesAfter(QWidget& window, const std::function<void()>& show);

// Makes `view` one picture to assistive technology, without its items: for a bar shown as an
// example rather than to be used. Its name is the view's accessible name.
void presentAsPicture(BarView& view);

// Installs, once per process, the factory that gives every bar view its accessible interface.
void installBarAccessibility();

} // namespace velmo
