#include "Platform/Sim/SimWindowShapes.h"
#include "VelmoLogic/Bar/SurfaceShaper.h"

#include <array>
#include <gtest/gtest.h>
#include <string>

namespace velmo {

namespace {

using Platform::PixelRect;
using Platform::PixelRegion;

TEST(SurfaceShapeTest, ThePlanFollowsTheCompositorTheBlurAndWhatTheWindowTakes) {
    const PixelRegion painted{{4, 2, 10, 6}};
    struct Case {
        const char* name;
        bool compositing;
        bool blurOffered;
        bool takesClicks;
        bool glass;
        SurfaceShape::Plan expected;
    };
    const Case cases[] = {
        {"no compositor: cut to the paint, opaque edges",
         false,
         false,
         true,
         true,
         {painted, painted, std::nullopt, true}},
        {"no compositor, blur announced: still none",
         false,
         true,
         true,
         true,
         {painted, painted, std::nullopt, true}},
        {"compositor: whole window, clicks only on the paint",
         true,
         false,
         true,
         true,
         {std::nullopt, painted, std::nullopt, false}},
        {"compositor with blur: the glass is blurred",
         true,
         true,
         true,
         true,
         {std::nullopt, painted, painted, false}},
        {"compositor with blur, not glass",
         true,
         true,
         true,
         false,
         {std::nullopt, painted, std::nullopt, false}},
        {"a tip takes no clicks at all",
         true,
         false,
         false,
         false,
         {std::nullopt, PixelRegion{}, std::nullopt, false}},
        {"a tip without a compositor",
         false,
         false,
         false,
         false,
         {painted, PixelRegion{}, std::nullopt, true}},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.name);
        EXPECT_EQ(
            SurfaceShape::plan({painted, each.takesClicks, each.glass}, each.compositing, each.blurOffered),
            each.expected);
    }
    // Nothing painted: nothing to blur, nothing shown without a compositor.
    const auto empty = SurfaceShape::plan({{}, true, true}, false, false);
    EXPECT_EQ(empty.bounding, std::optional<PixelRegion>(PixelRegion{}));
    EXPECT_EQ(SurfaceShape::plan({{}, true, true}, true, true).blur, std::nullopt);
}

// An image as a picture of alpha values: '#' opaque, '+' at half (counts as painted), '.' a faint
// shadow (left out), ' ' clear. Bytes per pixel 4 with alpha last, each line padded by one pixel.
struct AlphaImage {
    explicit AlphaImage(const std::vector<std::string>& rows) : width(static_cast<int>(rows[0].size())) {
        height = static_cast<int>(rows.size());
        bytesPerLine = static_cast<std::size_t>(width + 1) * 4;
        pixels.assign(bytesPerLine * rows.size(), 0xee);
        for (std::size_t y = 0; y < rows.size(); ++y)
            for (std::size_t x = 0; x < rows[y].size(); ++x) {
                const char c = rows[y][x];
                pixels[y * bytesPerLine + x * 4 + 3] = c == '#' ? 255 : c == '+' ? 128 : c == '.' ? 50 : 0;
            }
    }
    PixelRegion region() const {
        return SurfaceShape::paintedRegion(pixels.data(), width, height, bytesPerLine, 4, 3);
    }
    int width;
    int height;
    std::size_t bytesPerLine;
    std::vector<std::uint8_t> pixels;
};

TEST(SurfaceShapeTest, ThePaintedRegionKeepsWhatIsAtLeastHalfOpaqueInBands) {
    // A rounded capsule with a faint shadow below and a tip apart on its right.
    const AlphaImage capsule({
        "            ",
        "  +####+  # ",
        " ######## # ",
        " ######## # ",
        "  +####+    ",
        " ........   ",
    });
    const PixelRegion expected{
        {2, 1, 6, 1}, {10, 1, 1, 1}, // the rounded top, the tip
        {1, 2, 8, 2}, {10, 2, 1, 2}, // two equal rows joined
        {2, 4, 6, 1},                // the rounded bottom; the shadow row is left out
    };
    EXPECT_EQ(capsule.region(), expected);

    // A clear image paints nothing; a whole one is one rectangle.
    EXPECT_EQ(AlphaImage({"   ", "...", "   "}).region(), PixelRegion{});
    EXPECT_EQ(AlphaImage({"###", "###"}).region(), (PixelRegion{{0, 0, 3, 2}}));
    EXPECT_EQ(SurfaceShape::paintedRegion(nullptr, 4, 4, 16, 4, 3), PixelRegion{});
}

TEST(SurfaceShaperTest, WindowsAreShapedAnewWhenACompositorStartsOrStops) {
    auto shapes = std::make_shared<Platform::SimWindowShapes>();
    SurfaceShaper shaper(shapes);
    int changes = 0;
    auto token = shaper.observe([&] { ++changes; });
    EXPECT_TRUE(shaper.opaqueEdges().get());

    const PixelRegion painted{{0, 35, 200, 36}};
    const SurfaceShape::Parts bar{painted, true, true};
    shaper.shape(7, bar);
    EXPECT_EQ(shapes->shapes(7).bounding, std::optional<PixelRegion>(painted));
    EXPECT_EQ(shapes->shapes(7).input, std::optional<PixelRegion>(painted));
    // The same paint again asks the desktop for nothing.
    const int requests = shapes->requests();
    shaper.shape(7, bar);
    EXPECT_EQ(shapes->requests(), requests);

    // A compositor that blurs starts: windows hear of it, and their next shaping is whole and blurred.
    shapes->setCompositing(true, true);
    EXPECT_EQ(changes, 1);
    EXPECT_FALSE(shaper.opaqueEdges().get());
    EXPECT_FALSE(shaper.shape(7, bar).opaqueEdges);
    EXPECT_EQ(shapes->shapes(7).bounding, std::nullopt);
    EXPECT_EQ(shapes->shapes(7).blur, std::optional<PixelRegion>(painted));

    // It stops while the bar is shown: cut again, the blur taken off.
    shapes->setCompositing(false);
    EXPECT_EQ(changes, 2);
    EXPECT_TRUE(shaper.shape(7, bar).opaqueEdges);
    EXPECT_EQ(shapes->shapes(7).bounding, std::optional<PixelRegion>(painted));
    EXPECT_EQ(shapes->shapes(7).blur, std::nullopt);

    // A window forgotten (gone) is shaped in full when a window of that name comes again.
    shaper.forget(7);
    const int before = shapes->requests();
    shaper.shape(7, bar);
    EXPECT_EQ(shapes->requests(), before + 3);
}

} // namespace

} // namespace velmo
