#pragma once

// An action's icon the way the bar shows it: on its coloured tile when the appearance uses colour
// tiles (an extension's actions share the extension's colour), else the bare icon at 0.8 of the
// side, centred in a square of `side`. Icon files of an extension resolve in its package folder.
//
// Thread contract: main thread only.

#include "Actions/ActionItem.h"

#include <QColor>
#include <QRectF>

class QPainter;

namespace velmo {

class IconImageStore;

struct ThemedActionIcon {
    const ActionItem& action;
    bool colorTiles = false;
    double side = 24;
    bool darkNeutral = false;

    // Draws the icon centred in `rect`; `foreground` colours a bare or neutral glyph.
    void draw(QPainter& painter, const QRectF& rect, const QColor& foreground, IconImageStore& store) const;
};

} // namespace velmo
