#pragma once

// Icons on tiles and plates. With colour tiles on, an action's icon sits on a small rounded tile
// whose colour comes from the action's identifier, so one action keeps one colour everywhere; icons
// that bring their own colours (emoji, pictures marked to keep them) sit on a neutral grey tile.
// `ExtensionPlate` repeats the bar's look behind an extension's icon; `ColorDot` is the round
// colour button some bar items carry.
//
// Thread contract: main thread only.

#include "Base/IconSpec.h"
#include "Velmo/Bar/BarPainting.h"
#include "Velmo/Bar/IconView.h"
#include "VelmoLogic/Bar/BarModel.h"

#include <QPainter>
#include <QRectF>
#include <filesystem>
#include <optional>
#include <string>

namespace velmo {

struct ActionTile {
    IconSpec icon;
    std::optional<std::filesystem::path> directory;
    std::string id;
    bool darkNeutral = false;
    double side = 24;

    double cornerRadius() const { return 0.29 * side; }
    // Emoji texts and pictures that keep their colours.
    bool isNeutral() const;
    IconView glyph() const;
    // Draws the tile centred in `rect`; `foreground` colours the glyph of a neutral tile.
    void draw(QPainter& painter, const QRectF& rect, const QColor& foreground,
              const IconImageStore& store) const;
};

// The icon of an extension, or the puzzle piece when it has none that parses.
IconSpec extensionIcon(const std::optional<IconSpec>& icon);
IconSpec extensionIcon(const std::optional<std::string>& iconString);

// A store entry's or a made extension's tile: its parsed icon, or the puzzle piece without one.
struct ExtensionTile {
    std::optional<IconSpec> icon;
    std::optional<std::filesystem::path> directory;
    std::string id;
    double side = 24;

    // An action tile with colour tiles on, else the plain icon at 0.8 of the side.
    void draw(QPainter& painter, const QRectF& rect, const BarEnvironment& environment,
              const IconImageStore& store) const;
    IconView plainIcon() const;
};

struct ExtensionPlate {
    std::optional<std::string> iconString;
    std::optional<std::filesystem::path> directory;
    std::string id;
    double plate = 32;

    double plateRadius() const;
    double innerSide() const;
    double plainIconSize() const;
    void draw(QPainter& painter, const QRectF& rect, const BarEnvironment& environment,
              const IconImageStore& store) const;
};

struct ColorDot {
    ColorButton button;
    bool darkBar = false;
    double side = 20;

    // The badge's fill.
    static BarColor badgeColor(const SearchBadge& badge);
    // (side + 4) square, the dot centred.
    void draw(QPainter& painter, const QRectF& rect, const BarEnvironment& environment,
              const IconImageStore& store) const;
};

} // namespace velmo
