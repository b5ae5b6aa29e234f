#pragma once

// The bar layout designer without its views: the lists the canvas and the tray show, the widths
// and grid geometry of the canvas, the live arrangement while an item is dragged, and what a drop
// writes into the settings record. The page draws from it and feeds it its gestures; everything
// here is plain C++ over the settings model and its `DesignerModel`.
//
// Coordinates are the page's own space (origin at the designer block's top left, y growing
// downwards), the one the page writes its frames and drag locations in.
//
// A drop writes only when the settings change. A reorder or an insertion rewrites the whole saved
// order, and identifiers the order holds for actions not loaded now (an extension still
// downloading or failing to load) keep their places in it: a drop never prunes the order.
//
// Thread contract: main thread only.

#include "Actions/ActionItem.h"
#include "Base/Geometry.h"
#include "Base/Observable.h"
#include "Platform/TextMeasurer.h"
#include "VelmoLogic/Settings/DesignerModel.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace velmo {

class SettingsModel;
struct VelmoSettings;

// The canvas as it would look if the drag in progress were dropped now.
struct CanvasPlan {
    std::vector<ActionItem> items;
    // Index in `items` of the dragged item, when it is on the canvas.
    std::optional<std::int64_t> from;
    // Where the dragged item would land.
    std::optional<std::int64_t> to;
    // Per item, its shift towards the arrangement after the move; empty when there is none.
    std::vector<Size> offsets;
};

namespace ActionOrder {

// The saved order completed by every known identifier: the stored order as it stands (identifiers
// of actions not loaded now included, a doubled identifier once), then the known items it lacks in
// their incoming order.
std::vector<std::string> completeOrder(const std::vector<std::string>& stored,
                                       const std::vector<ActionItem>& known);

// The order list's rows: every known action in saved order, without spacers and separators.
std::vector<ActionItem> listed(const std::vector<ActionItem>& allActions, const VelmoSettings& settings);

// The list's move handler: the rows at `sources` go before the row at `destination` (an index into
// the rows before the move, the row count for the end). Writes the settings once when the order
// changed, never for an empty set of sources.
void moveRows(SettingsModel& model, const std::set<std::int64_t>& sources, std::int64_t destination);

} // namespace ActionOrder

class LayoutDesigner {
public:
    struct Services {
        Platform::TextMeasurer& measurer;
        // The visible frame of the main screen; nothing when there is no screen.
        std::function<std::optional<Rect>()> mainScreenFrame;
        // Whether the interface language is written right to left; the localiser's by default.
        std::function<bool()> rightToLeft;
    };

    LayoutDesigner(SettingsModel& model, Services services);
    LayoutDesigner(const LayoutDesigner&) = delete;
    LayoutDesigner& operator=(const LayoutDesigner&) = delete;

    static constexpr double rowHeight = 36;
    static constexpr double dragThreshold = 4;

    // --- Lists --------------------------------------------------------------------------------
    std::vector<ActionItem> orderedActions() const;
    std::vector<ActionItem> canvasItems() const;
    std::vector<ActionItem> trayItems() const;
    std::optional<ActionItem> item(const std::string& id) const;

    // --- Geometry -----------------------------------------------------------------------------
    double itemWidth(const ActionItem& item) const;
    double canvasCellWidth() const;
    std::int64_t canvasColumns() const;
    // The same for a list already at hand.
    double cellWidth(const std::vector<ActionItem>& items) const;
    std::int64_t columns(const std::vector<ActionItem>& items) const;
    CanvasPlan canvasPlan() const;

    // --- Gestures -----------------------------------------------------------------------------
    void dragChanged(Point location, Point startLocation, const std::string& id,
                     DesignerModel::Source source);
    void dragEnded(Point location);
    // Applies the drag in progress; true when the settings were written.
    bool commitDrop();
    // The identifiers of `orderedActions` changed: a drag whose item vanished ends unwritten.
    void orderChanged(const std::vector<std::string>& ids);
    void pageDisappeared();
    void separatorHover(const std::string& id, bool hovering);

    // Called after a drop changed the settings, for the views to settle animated.
    std::function<void()> onDropWritten;

private:
    void checkOrder();
    std::vector<std::string> orderedIDs() const;

    SettingsModel& model_;
    Services services_;
    std::vector<std::string> lastIDs_;
    std::vector<Signal::Token> tokens_;
};

} // namespace velmo
