#include "Support/OffscreenApplication.h"
#include "Velmo/Shell/QtStatusItem.h"

#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QPixmapCache>
#include <gtest/gtest.h>

namespace velmo {
namespace {

int opaquePixels(const QPixmap& pixmap) {
    const QImage image = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
    int opaque = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            opaque += qAlpha(image.pixel(x, y)) == 255;
    return opaque;
}

// Every window the program makes asks for the window icon at these sizes, the bar's and the sense
// surfaces' included. The icon hands out what it drew without Qt's pixmap cache, whose upkeep timer
// would wake the program at rest for a minute and more after each new window.
TEST(QtStatusItem, TheWindowIconIsDrawnWithoutThePixmapCache) {
    offscreenApplication();
    QtStatusItem item;
    const int defaultLimit = QPixmapCache::cacheLimit();
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        item.setApplicationIcon(dark);
        // A cache the marker fills: anything the icon put there would push the marker out.
        QPixmapCache::clear();
        QPixmapCache::setCacheLimit(64);
        QPixmap marker(128, 128);
        marker.fill(Qt::red);
        ASSERT_TRUE(QPixmapCache::insert("marker", marker));
        for (const int side : {16, 32, 64, 128}) {
            const QPixmap pixmap = QApplication::windowIcon().pixmap(QSize(side, side));
            EXPECT_EQ(pixmap.size(), QSize(side, side));
            EXPECT_GT(opaquePixels(pixmap), side * side / 2) << side << " px: not the icon";
        }
        QPixmap found;
        EXPECT_TRUE(QPixmapCache::find("marker", &found)) << "the window icon went through the pixmap cache";
    }
    QPixmapCache::clear();
    QPixmapCache::setCacheLimit(defaultLimit);
}

} // namespace
} // namespace velmo
