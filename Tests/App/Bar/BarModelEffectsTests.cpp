/*
 * Checks the motion and width values that the bar's model works out, without painting anything.
 * All tests but the snippet card's lay out a row first, then set the appearance and state flags
 * such as appeared or dismissing, and read back scales, delays and durations that follow from
 * them. Text widths come from the fixture's measurer, so a test enters them before the text is
 * laid out or shown. Steps within a test build on each other, because the model keeps its state
 * between them.
 */
#include "Extension/ExtensionPackage.h"
#include "Support/BarModelTesting.h"

using namespace velmo;
using namespace velmo::testing;

namespace {

using Motion = BarAppearance::Motion;
using Curve = BarAnimation::Curve;

} // namespace

TEST_F(BarModelTest, ReduceMotionStillsTheBar) {
    layoutRow(iconItems({"A", "B", "C"}));
    model->appearance.modify([](auto& look) { look.motion = Motion::spring; });
    preferences.reduce = true;
    EXPECT_EQ(model->effects.closeDuration(), 0.08);
    // The bar has not appeared yet, where the spring motion would otherwise start at a scale of
    // 0.6 and an offset of -6. With reduced motion it starts in its final place.
    EXPECT_EQ(model->effects.barScale(), 1);
    EXPECT_EQ(model->effects.barOffsetY(), 0);
    model->effects.appeared.set(true);
    EXPECT_FALSE(model->effects.itemEntryAnimation(0));
    EXPECT_FALSE(model->effects.scaleAnimation());
    model->effects.appeared.set(false);
    model->appearance.modify([](auto& look) { look.motion = Motion::spread; });
    // Reduced motion does not bring this radius to zero, so the spread setting still has a value
    // to work with.
    EXPECT_GT(model->effects.spreadRadius(), 0);
    // The token counts the ripples played, so an unchanged token shows that the click set none
    // off.
    const auto tokens = model->effects.rippleToken.get();
    model->effects.playClickEffect(0, {5, 5});
    EXPECT_EQ(model->effects.rippleToken.get(), tokens);
}

TEST_F(BarModelTest, WholeBarMotionByState) {
    layoutRow(iconItems({"A", "B", "C"}));
    model->appearance.modify([](auto& look) { look.motion = Motion::spring; });
    EXPECT_EQ(model->effects.barScale(), 0.6);
    EXPECT_EQ(model->effects.barOffsetY(), -6);
    model->effects.appeared.set(true);
    EXPECT_EQ(model->effects.barScale(), 1);
    EXPECT_EQ(model->effects.scaleAnimation(), BarAnimation::springy(0.24, 0.7));
    EXPECT_EQ(model->effects.fadeAnimation(), BarAnimation::ease(Curve::easeOut, 0.1));

    // A closing bar is described by two flags and an optional anchor. With an anchor it shrinks
    // almost to nothing, to 0.06 in 0.18 seconds. Without one it only dips to 0.9 in 0.16, and the
    // fade takes equally long.
    model->effects.appeared.set(false);
    model->effects.dismissing.set(true);
    model->effects.collapseAnchor.set(Point{0.5, 1});
    EXPECT_EQ(model->effects.barScale(), 0.06);
    EXPECT_EQ(model->effects.closeDuration(), 0.18);
    model->effects.collapseAnchor.set(std::nullopt);
    EXPECT_EQ(model->effects.barScale(), 0.9);
    EXPECT_EQ(model->effects.closeDuration(), 0.16);
    EXPECT_EQ(model->effects.fadeAnimation(), BarAnimation::ease(Curve::easeOut, 0.16));
}

TEST_F(BarModelTest, StaggeredAndSpreadEntries) {
    layoutRow(iconItems({"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"}), 1000);
    model->effects.appeared.set(true);
    model->appearance.modify([](auto& look) { look.motion = Motion::stagger; });
    // The delay starts at 0.02 and grows by 0.015 for each tile: tile 4 gets 0.08. Tile 7 would
    // get 0.125 and is held to 0.12, as is tile 9, so a long row does not keep the user waiting.
    for (const auto& [index, delay] :
         std::vector<std::pair<int, double>>{{0, 0.02}, {4, 0.08}, {7, 0.12}, {9, 0.12}})
        EXPECT_NEAR(model->effects.itemEntryAnimation(index)->delay, delay, 1e-12) << index;

    model->appearance.modify([](auto& look) { look.motion = Motion::spread; });
    // With the origin on the centre of tile 0 that tile has no distance to cover and starts at
    // once. The delay then grows with distance and comes close to 0.08 at the far end without
    // passing it.
    model->effects.originX.set(model->paging.pageCenter(0));
    EXPECT_EQ(model->effects.itemEntryAnimation(0)->delay, 0);
    EXPECT_GT(model->effects.itemEntryAnimation(5)->delay, model->effects.itemEntryAnimation(2)->delay);
    EXPECT_LE(model->effects.itemEntryAnimation(9)->delay, 0.08);
    EXPECT_GT(model->effects.itemEntryAnimation(9)->delay, 0.07);
}

TEST_F(BarModelTest, RippleCentreStaysOnTheTile) {
    measurer.widths["Wide"] = 80;
    auto items = iconItems({"A"});
    items[0].icon.reset();
    items[0].title = "Wide";
    layoutRow(items);
    ASSERT_EQ(model->paging.pageWidths->at(0), 100);
    // The click at 200 lies beyond the tile's width of 100 and is pulled back to it. Adding the
    // tile's corner at (4, 3) gives (104, 13). The click at -5 is pulled to 0 in the same way.
    model->effects.playClickEffect(0, {200, 10});
    EXPECT_EQ(model->effects.rippleRect.get(), (Rect{4, 3, 100, 30}));
    EXPECT_EQ(model->effects.rippleCenter.get(), (Point{104, 13}));
    model->effects.playClickEffect(0, {-5, 10});
    EXPECT_EQ(model->effects.rippleCenter->x, 4);
    EXPECT_EQ(model->effects.rippleToken.get(), 2);
    // The row has a single tile, so index 3 names nothing. The click is ignored and the count
    // stays at 2.
    model->effects.playClickEffect(3, {0, 0});
    EXPECT_EQ(model->effects.rippleToken.get(), 2);
}

TEST_F(BarModelTest, ResultWidthIsBounded) {
    layoutRow(iconItems({"A"}), 300);
    measurer.widths["ok"] = 40;
    model->showResult("ok", nullptr);
    EXPECT_EQ(model->maxBarWidth.get(), 80);
    EXPECT_EQ(model->currentBarWidth.get(), 80);
    measurer.widths["long"] = 900;
    model->showResult("long", nullptr);
    // The width of 300 given to the layout is the ceiling for a result, however long its text is.
    EXPECT_EQ(model->maxBarWidth.get(), 300);
}

TEST_F(BarModelTest, SnippetCardSliderAndWidth) {
    ExtensionPackage package("com.example.snippet", "Snippet", "/nonexistent/snippet");
    int installs = 0;
    model->snippet.onCardInstall = [&] { ++installs; };
    // This width has to come back at the end: the card widens the bar to 320 and hiding it
    // restores 200.
    model->maxBarWidth.set(200);
    model->snippet.showCard(SnippetPreview(package, false));
    EXPECT_EQ(model->maxBarWidth.get(), 320);
    EXPECT_TRUE(model->snippet.cardShown.get());

    struct Case {
        double released;
        double progress;
        bool installing;
        int installs;
    };
    // The cases run on one card, in this order. A release at 0.91 falls short and slides back to
    // 0, while 0.92 is just enough and completes the slide. The third finds the install under way
    // and must not start a second one.
    for (const auto& c : {Case{0.91, 0, false, 0}, Case{0.92, 1, true, 1}, Case{0.95, 1, true, 1}}) {
        if (!model->snippet.card.get()->installing)
            model->snippet.card.modify([&](auto& card) { card->progress = c.released; });
        model->snippet.finishCardSlide();
        EXPECT_EQ(model->snippet.card.get()->progress, c.progress) << c.released;
        EXPECT_EQ(model->snippet.card.get()->installing, c.installing);
        EXPECT_EQ(installs, c.installs);
    }
    model->snippet.resetCardInstall();
    EXPECT_FALSE(model->snippet.card.get()->installing);
    EXPECT_EQ(model->snippet.card.get()->progress, 0);
    model->snippet.hideCard();
    EXPECT_FALSE(model->snippet.card.get());
    EXPECT_EQ(model->maxBarWidth.get(), 200);
}
