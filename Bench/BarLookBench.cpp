// The bar's look: a glass bar with a row of eight colour tiles drawn into a 2x image, and decoding
// one shipped Iconify icon into the icon store's entry.

#include "Base/Queue.h"
#include "Extension/IconifyLocal.h"
#include "Support/EmptyIconStore.h"
#include "Support/OffscreenGuiApplication.h"
#include "Velmo/Bar/BarBackground.h"
#include "Velmo/Bar/IconImageStore.h"
#include "Velmo/Bar/TileViews.h"

#include <QImage>
#include <QPainter>
#include <benchmark/benchmark.h>
#include <string>
#include <vector>

using namespace velmo;

namespace {

// Times one paint of a bar and one decode of an icon, both without a window. barLookApplication
// makes the Qt application on its first call and keeps it until the process ends; both benchmarks
// call it before they use Qt. The paint benchmark reuses one image, and the decode benchmark works
// on SVG text fetched once before its loop.
OffscreenGuiApplication& barLookApplication() {
    static OffscreenGuiApplication application;
    return application;
}

void BM_GlassRowOfEightColourTiles(benchmark::State& state) {
    barLookApplication();
    IconImageStore& store = velmo::testing::emptyIconStore();
    const std::vector<std::string> symbols = {
        "doc.on.doc", "scissors", "doc.on.clipboard",      "magnifyingglass",
        "link",       "folder",   "character.book.closed", "sparkles"};
    std::vector<ActionTile> tiles;
    for (std::size_t i = 0; i < symbols.size(); ++i)
        tiles.push_back(
            ActionTile{IconSpec::symbol(symbols[i]), std::nullopt, "builtin." + symbols[i], false, 24});
    // Eight slots of 36 plus 8 at either end give a width of 304, so the image is 608 by 72
    // pixels; the ratio of 2 set below lets the drawing code keep logical units.
    const QRectF bar(0, 0, 8 * 36 + 16, 36);
    QImage image(QSize(static_cast<int>(bar.width() * 2), static_cast<int>(bar.height() * 2)),
                 QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2);
    BarBackground background;
    const BarEnvironment environment;
    for (auto _ : state) {
        // Without clearing, translucent paint would pile up over the iterations.
        image.fill(Qt::transparent);
        QPainter painter(&image);
        background.paint(painter, bar, {BarAppearance::Theme::glass, std::nullopt, false}, environment, [&] {
            // Tile 7 runs from 8 + 252 + 6 = 266 to 290, leaving 14 on the right as tile 0 does on
            // the left.
            for (std::size_t i = 0; i < tiles.size(); ++i)
                tiles[i].draw(painter, QRectF(8 + 36.0 * static_cast<double>(i) + 6, 6, 24, 24), Qt::black,
                              store);
        });
        painter.end();
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_GlassRowOfEightColourTiles)->Unit(benchmark::kMicrosecond);

void BM_DecodeShippedIconifyIcon(benchmark::State& state) {
    barLookApplication();
    const std::optional<std::string> svg = IconifyLocal::svg("mdi", "content-copy");
    if (!svg) {
        state.SkipWithError("the shipped collections lack mdi:content-copy");
        // SkipWithError does not leave the function, and the loop below dereferences svg.
        return;
    }
    for (auto _ : state) {
        auto entry = IconImageStore::decode(*svg);
        benchmark::DoNotOptimize(entry);
    }
}
BENCHMARK(BM_DecodeShippedIconifyIcon)->Unit(benchmark::kMicrosecond);

} // namespace
