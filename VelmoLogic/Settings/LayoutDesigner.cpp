/*
 * Splits one ordered action list into canvas and tray by the hidden identifiers, and turns drags
 * between them into settings writes. The drag in progress lives in the `DesignerModel`:
 * `dragChanged` starts or updates it, `canvasPlan` computes the arrangement from it, and
 * `commitDrop` writes that same plan, so an item lands where it was drawn. Changes of actions or
 * settings pass through `checkOrder`, which lets `orderChanged` end a drag whose item is gone.
 * `ActionOrder` edits the same saved order from a plain list of rows.
 */
#include "VelmoLogic/Settings/LayoutDesigner.h"

#include "Actions/ActionRegistry.h"
#include "Bar/BarMetrics.h"
#include "Bar/GridLayout.h"
#include "Bar/ReorderTarget.h"
#include "Locale/L10n.h"
#include "VelmoLogic/Settings/SettingsModel.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_set>
#include <utility>

namespace velmo {

namespace {

std::vector<std::string> idsOf(const std::vector<ActionItem>& items) {
    std::vector<std::string> ids;
    ids.reserve(items.size());
    for (const ActionItem& item : items)
        ids.push_back(item.id);
    return ids;
}

bool holds(const std::vector<std::string>& list, const std::string& id) {
    return std::find(list.begin(), list.end(), id) != list.end();
}

} // namespace

namespace ActionOrder {

// `seen` spans both loops, which is what keeps the result free of doubles: stored b, x, b with
// known a, b gives b, x, a. The x stays although no known item has it.
std::vector<std::string> completeOrder(const std::vector<std::string>& stored,
                                       const std::vector<ActionItem>& known) {
    std::vector<std::string> full;
    full.reserve(stored.size() + known.size());
    std::unordered_set<std::string> seen;
    for (const std::string& id : stored) {
        if (seen.insert(id).second) full.push_back(id);
    }
    for (const ActionItem& item : known) {
        if (seen.insert(item.id).second) full.push_back(item.id);
    }
    return full;
}

std::vector<ActionItem> listed(const std::vector<ActionItem>& allActions, const VelmoSettings& settings) {
    std::vector<ActionItem> rows = ActionRegistry::ordered(allActions, settings.actionOrder);
    std::erase_if(rows, [](const ActionItem& item) { return item.isFiller(); });
    return rows;
}

void moveRows(SettingsModel& model, const std::set<std::int64_t>& sources, std::int64_t destination) {
    if (sources.empty()) return;
    const std::vector<ActionItem> rows = listed(model.allActions.get(), model.settings.get());
    const auto count = static_cast<std::int64_t>(rows.size());
    // The set is sorted, so checking its first and last element bounds all of them. One index out
    // of range rejects the whole move.
    if (*sources.begin() < 0 || *sources.rbegin() >= count) return;
    const std::string moving = rows[static_cast<std::size_t>(*sources.begin())].id;
    destination = std::clamp<std::int64_t>(destination, 0, count);

    // The rows at the sources leave, then go back in before the destination row.
    std::vector<std::string> taken;
    std::vector<std::string> ids;
    std::int64_t insertAt = 0;
    for (std::int64_t index = 0; index < count; ++index) {
        // The insertion point counts only rows that stay, since the taken ones are gone when they
        // are put back. Rows A B C D with sources 0 and 2 and destination 3: only B has stayed by
        // then, so it is 1 and the result is B A C D.
        if (index == destination) insertAt = static_cast<std::int64_t>(ids.size());
        const std::string& id = rows[static_cast<std::size_t>(index)].id;
        (sources.contains(index) ? taken : ids).push_back(id);
    }
    // The loop never reaches an index equal to the row count, so a move to the end is settled
    // here.
    if (destination == count) insertAt = static_cast<std::int64_t>(ids.size());
    ids.insert(ids.begin() + insertAt, taken.begin(), taken.end());

    const std::vector<ActionItem> ordered =
        ActionRegistry::ordered(model.allActions.get(), model.settings->actionOrder);
    // Built from the stored order and not from the rows, because the rows lack the spacers and
    // separators and the identifiers with no loaded action.
    const std::vector<std::string> full = completeOrder(model.settings->actionOrder, ordered);
    VelmoSettings next = model.settings.get();
    next.actionOrder = ActionRegistry::reordered(full, moving, ids);
    model.settings.set(std::move(next));
}

} // namespace ActionOrder

LayoutDesigner::LayoutDesigner(SettingsModel& model, Services services)
    : model_(model), services_(std::move(services)) {
    // Filled in so that `canvasPlan` can call it unchecked. `mainScreenFrame` gets no default and
    // is tested where it is used.
    if (!services_.rightToLeft) services_.rightToLeft = [] { return L10n::isRightToLeft(); };
    // Taken before subscribing, so the first notification is compared with the order at
    // construction and not with an empty list.
    lastIDs_ = orderedIDs();
    // Both callbacks capture this object's address, so it must stay in place; the header deletes
    // copying.
    tokens_.push_back(model_.allActions.subscribe([this] { checkOrder(); }));
    tokens_.push_back(model_.settings.subscribe([this] { checkOrder(); }));
}

std::vector<std::string> LayoutDesigner::orderedIDs() const {
    return idsOf(orderedActions());
}

void LayoutDesigner::checkOrder() {
    std::vector<std::string> ids = orderedIDs();
    // The settings signal also fires for changes that leave the order alone, such as hiding an
    // item; those stop here and cannot disturb a drag.
    if (ids == lastIDs_) return;
    lastIDs_ = ids;
    orderChanged(lastIDs_);
}

std::vector<ActionItem> LayoutDesigner::orderedActions() const {
    return ActionRegistry::ordered(model_.allActions.get(), model_.settings->actionOrder);
}

std::vector<ActionItem> LayoutDesigner::canvasItems() const {
    std::vector<ActionItem> items = orderedActions();
    const auto& hidden = model_.settings->disabledActionIDs;
    std::erase_if(items, [&](const ActionItem& item) { return hidden.contains(item.id); });
    return items;
}

std::vector<ActionItem> LayoutDesigner::trayItems() const {
    std::vector<ActionItem> items = orderedActions();
    const auto& hidden = model_.settings->disabledActionIDs;
    // Fillers never show in the tray. One whose identifier is hidden would appear in neither list,
    // which is why `commitDrop` removes fillers from the order instead of hiding them.
    std::erase_if(items,
                  [&](const ActionItem& item) { return item.isFiller() || !hidden.contains(item.id); });
    return items;
}

std::optional<ActionItem> LayoutDesigner::item(const std::string& id) const {
    for (ActionItem& candidate : orderedActions()) {
        if (candidate.id == id) return std::move(candidate);
    }
    // A filler created by the current drag is not in the order yet, so its item is built from the
    // identifier alone.
    if (ActionRegistry::isFillerID(id)) return ActionRegistry::fillerItem(id);
    return std::nullopt;
}

double LayoutDesigner::itemWidth(const ActionItem& item) const {
    // Spacers and separators are settled before the label setting is looked at, so their width is
    // fixed either way. For other items with labels shown, a title 50 wide gives 50 + 20 + 22 =
    // 92, or 96 with colour tiles.
    if (item.isSpacer()) return BarMetrics::iconItemWidth;
    if (item.isSeparator()) return BarMetrics::separatorWidth;
    const VelmoSettings& settings = model_.settings.get();
    if (!settings.showLabels) return BarMetrics::iconItemWidth;
    return BarMetrics::textWidth(services_.measurer, item.settingsTitle(), BarMetrics::labelSize) + 20 +
           (settings.appearance.colorTiles ? 26 : 22);
}

double LayoutDesigner::canvasCellWidth() const {
    return cellWidth(canvasItems());
}

std::int64_t LayoutDesigner::canvasColumns() const {
    return columns(canvasItems());
}

double LayoutDesigner::cellWidth(const std::vector<ActionItem>& items) const {
    double widest = GridLayout::minCellWidth;
    for (const ActionItem& item : items)
        widest = std::max(widest, itemWidth(item));
    return widest;
}

std::int64_t LayoutDesigner::columns(const std::vector<ActionItem>& items) const {
    const double cell = cellWidth(items);
    std::optional<Rect> screen = services_.mainScreenFrame ? services_.mainScreenFrame() : std::nullopt;
    // A screen 1920 wide leaves 1152 for the grid.
    const double available = screen ? 0.6 * screen->width : 864;
    // Every cell gets the widest item's width, so one long label can lower the number of columns
    // for the whole grid.
    const std::vector<double> widths(items.size(), cell);
    const auto plan = GridLayout::plan(widths, available, 0, 0, std::numeric_limits<double>::max(),
                                       model_.settings->appearance.gridColumns());
    // Never less than 1, because `canvasPlan` divides by the column count. Without a plan all
    // items share one row.
    if (plan) return std::max<std::int64_t>(plan->columns, 1);
    return std::max<std::int64_t>(static_cast<std::int64_t>(items.size()), 1);
}

// Neither `from` nor `to` is set without a drag, for a tray item outside the canvas, or for an
// item no longer on it. Only `from` is set while a canvas item is held outside the canvas. Both
// are set, with offsets, when there is a landing place; `commitDrop` relies on these distinctions.
CanvasPlan LayoutDesigner::canvasPlan() const {
    CanvasPlan plan;
    plan.items = canvasItems();
    const auto& drag = model_.designer().drag.get();
    if (!drag) return plan;
    const bool grid = model_.settings->appearance.layout == BarAppearance::Layout::grid;
    // The grid's geometry is the canvas's as it stands, before a tray item joins it.
    const double cell = grid ? cellWidth(plan.items) : 0;
    const std::int64_t gridColumns = grid ? columns(plan.items) : 1;
    const DesignerModel& designer = model_.designer();
    const bool inside = designer.canvasFrame.get().contains(drag->pointer);

    if (drag->source == DesignerModel::Source::tray) {
        std::optional<ActionItem> dragged = inside ? item(drag->id) : std::nullopt;
        if (!dragged) return plan;
        // A tray item has no place on the canvas yet, so it joins at the end and its move starts
        // from the last index.
        plan.items.push_back(std::move(*dragged));
        plan.from = static_cast<std::int64_t>(plan.items.size()) - 1;
    } else {
        const auto found =
            std::find_if(plan.items.begin(), plan.items.end(),
                         [&](const ActionItem& candidate) { return candidate.id == drag->id; });
        if (found == plan.items.end()) return plan;
        plan.from = found - plan.items.begin();
        if (!inside) return plan;
    }
    const std::int64_t from = *plan.from;
    const auto count = static_cast<std::int64_t>(plan.items.size());

    const Point origin = designer.cellsOrigin.get();
    double x = drag->pointer.x - origin.x;
    const double y = drag->pointer.y - origin.y;
    double dx = drag->pointer.x - drag->start.x;
    const double dy = drag->pointer.y - drag->start.y;
    // Cells are counted from the leading edge, so right-to-left mirrors x within the cells' width
    // and flips the sign of the horizontal shift: at width 400, x 100 becomes 300 and dx 30
    // becomes -30. Vertical values stay.
    if (services_.rightToLeft()) {
        x = designer.cellsWidth.get() - x;
        dx = -dx;
    }
    const bool fromTray = drag->source == DesignerModel::Source::tray;

    if (grid) {
        const std::int64_t columns = gridColumns;
        Point target{x, y};
        // A canvas item is placed by its own cell's centre plus the drag's shift, so it does not
        // matter where in the cell it was grabbed. With 3 columns of 100, index 4 has its centre
        // at (150, 54); a shift of 60 to the right aims at (210, 54). A tray item has no cell and
        // uses the pointer.
        if (!fromTray) {
            const double midX = cell * static_cast<double>(from % columns) + cell / 2;
            const double midY = rowHeight * static_cast<double>(from / columns) + rowHeight / 2;
            target = {dx + midX, dy + midY};
        }
        plan.to = ReorderTarget::gridIndex(target, columns, cell, count);
        for (const Point& offset : ReorderTarget::gridOffsets(count, columns, cell, from, *plan.to))
            plan.offsets.push_back({offset.x, offset.y});
        return plan;
    }

    std::vector<double> widths;
    widths.reserve(plan.items.size());
    for (const ActionItem& entry : plan.items)
        widths.push_back(itemWidth(entry));
    double centre = x;
    // The same rule in a single row: widths 40, 60, 80 with the item at index 1 and a shift of 50
    // put its centre at 50 + 40 + 30 = 120. Vertical movement plays no part.
    if (!fromTray) {
        double before = 0;
        for (std::int64_t index = 0; index < from; ++index)
            before += widths[static_cast<std::size_t>(index)];
        centre = dx + before + widths[static_cast<std::size_t>(from)] / 2;
    }
    plan.to = ReorderTarget::rowIndex(centre, widths, from);
    for (double offset : ReorderTarget::rowOffsets(widths, from, *plan.to))
        plan.offsets.push_back({offset, 0});
    return plan;
}

void LayoutDesigner::dragChanged(Point location, Point startLocation, const std::string& id,
                                 DesignerModel::Source source) {
    auto& drag = model_.designer().drag;
    // After the first call only the pointer moves; identifier, source and start stay as they
    // began. This also means a palette spacer or separator gets its new identifier once per drag,
    // though the caller keeps passing the bare prefix.
    if (drag.get()) {
        drag.modify([&](std::optional<DesignerModel::Drag>& current) { current->pointer = location; });
        return;
    }
    std::string dragID = id;
    if (id == ActionRegistry::spacerPrefix)
        dragID = ActionRegistry::newSpacerID();
    else if (id == ActionRegistry::separatorPrefix)
        dragID = ActionRegistry::newSeparatorID();
    drag.set(DesignerModel::Drag{std::move(dragID), source, startLocation, location});
}

void LayoutDesigner::dragEnded(Point location) {
    auto& drag = model_.designer().drag;
    if (drag.get()) {
        // The final location is stored first because `commitDrop` reads the pointer from the
        // model, and the drag is cleared only afterwards, whether or not anything was written.
        drag.modify([&](std::optional<DesignerModel::Drag>& current) { current->pointer = location; });
        commitDrop();
    }
    drag.set(std::nullopt);
}

bool LayoutDesigner::commitDrop() {
    const auto dragged = model_.designer().drag.get();
    if (!dragged) return false;
    const CanvasPlan plan = canvasPlan();
    VelmoSettings next = model_.settings.get();
    const std::vector<std::string> visible = idsOf(plan.items);
    // The stored order as it is, unloaded identifiers included, completed by the known items.
    std::vector<std::string> full = ActionOrder::completeOrder(next.actionOrder, orderedActions());
    // A filler fresh from the tray can be missing from both the stored order and the known items,
    // so it is appended for `reordered` to work with.
    if (ActionRegistry::isFillerID(dragged->id) && !holds(full, dragged->id)) full.push_back(dragged->id);

    if (dragged->source == DesignerModel::Source::tray) {
        if (!plan.from || !plan.to) return false;
        // Dropping a tray item on the canvas unhides it as well as placing it; both changes go out
        // in one write.
        next.disabledActionIDs.erase(dragged->id);
        next.actionOrder =
            ActionRegistry::reordered(full, dragged->id, ReorderTarget::moved(visible, *plan.from, *plan.to));
    } else if (model_.designer().trayFrame.get().contains(dragged->pointer)) {
        // A filler dropped on the tray is deleted from the order. An ordinary action is only
        // hidden and the order is left untouched, so its place is kept.
        if (ActionRegistry::isFillerID(dragged->id))
            std::erase(next.actionOrder, dragged->id);
        else
            next.disabledActionIDs.insert(dragged->id);
    } else {
        // A canvas item released outside both frames has no `to`, and one released over its own
        // place has nothing to move; neither writes.
        if (!plan.from || !plan.to || *plan.to == *plan.from) return false;
        next.actionOrder =
            ActionRegistry::reordered(full, dragged->id, ReorderTarget::moved(visible, *plan.from, *plan.to));
    }
    if (next == model_.settings.get()) return false;
    model_.settings.set(std::move(next));
    // Called after the write, so the handler already reads the new settings.
    if (onDropWritten) onDropWritten();
    return true;
}

void LayoutDesigner::orderChanged(const std::vector<std::string>& ids) {
    const auto& drag = model_.designer().drag.get();
    if (!drag) return;
    if (holds(ids, drag->id)) return;
    // A new filler from the tray is missing from the order until it is dropped; without this
    // exception an order change elsewhere would end its drag.
    if (drag->source == DesignerModel::Source::tray && ActionRegistry::isFillerID(drag->id)) return;
    model_.designer().drag.set(std::nullopt);
}

void LayoutDesigner::pageDisappeared() {
    model_.designer().drag.set(std::nullopt);
}

void LayoutDesigner::separatorHover(const std::string& id, bool hovering) {
    auto& hover = model_.designer().hoverID;
    if (hovering)
        hover.set(id);
    else if (hover.get() == id)
        hover.set(std::nullopt);
}

} // namespace velmo
