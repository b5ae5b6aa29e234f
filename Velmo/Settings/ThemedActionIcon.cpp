#include "Velmo/Settings/ThemedActionIcon.h"

#include "Velmo/Bar/IconImageStore.h"
#include "Velmo/Bar/IconView.h"
#include "Velmo/Bar/TileViews.h"

namespace velmo {

namespace {

// Asks for an image once: a failed load is not asked again at every repaint.
void ensureLoaded(const IconView& view, IconImageStore& store) {
    const std::string key = view.cacheKey();
    if (!store.image(key) && !store.hasFailed(key) && !store.isLoading(key)) view.load(store);
}

} // namespace

void ThemedActionIcon::draw(QPainter& painter, const QRectF& rect, const QColor& foreground,
                            IconImageStore& store) const {
    const IconSpec icon = action.settingsIcon();
    const auto directory = action.iconDirectory();
    const QRectF square(rect.center().x() - side / 2, rect.center().y() - side / 2, side, side);
    if (colorTiles) {
        const ActionTile tile{icon, directory, action.tileID(), darkNeutral, side};
        ensureLoaded(tile.glyph(), store);
        tile.draw(painter, square, foreground, store);
        return;
    }
    const IconView view{icon, directory, 0.8 * side, side};
    ensureLoaded(view, store);
    view.draw(painter, square, foreground, store);
}

} // namespace velmo
