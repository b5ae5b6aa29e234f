// The intent circles' views drawn offscreen: the theme `auto` in a dark desktop, and the drawer's
// circles appearing only over the last part of its growth.

#include "Base/Queue.h"
#include "Platform/Sim/SimDesktopPreferences.h"
#include "Sense/SenseIntentReport.h"
#include "Support/OffscreenApplication.h"
#include "Velmo/Bar/IconImageStore.h"
#include "Velmo/Sense/IntentCircleViews.h"

#include <QImage>
#include <gtest/gtest.h>

namespace velmo {
namespace {

// Both objects are function statics, shared by the tests and destroyed in reverse order, so the
// queue outlives the store that was given its address.
IconImageStore& store() {
    static ManualQueue queue;
    static IconImageStore images([] {
        IconImageStore::Options options;
        options.mainQueue = &queue;
        return options;
    }());
    return images;
}

IntentCircleSpec spec(const std::string& id) {
    return {.id = id,
            .symbol = "star",
            .name = id,
            .hint = "",
            .tip = "",
            .certainty = SenseCertainty::certain,
            .installed = true};
}

class CircleViews : public ::testing::Test {
public:
    // Qt needs its application object before the first widget is made.
    CircleViews() { offscreenApplication(); }

    QImage circle(BarAppearance::Theme theme) {
        auto model = std::make_shared<IntentCircleModel>(spec("define"), false);
        model->theme.set(theme);
        IntentCircleView view(model, {}, services);
        view.resize(view.sizeHint());
        return view.grab().toImage();
    }

    Time::FakeClock clock;
    Platform::SimDesktopPreferences preferences;
    // Built from the members above, so it must stay declared after them.
    CircleViewServices services{preferences, store(), clock};
};

TEST_F(CircleViews, AutoInADarkDesktopLooksLikeMidnight) {
    preferences.dark = true;
    EXPECT_EQ(circle(BarAppearance::Theme::automatic), circle(BarAppearance::Theme::midnight));
    preferences.dark = false;
    EXPECT_EQ(circle(BarAppearance::Theme::automatic), circle(BarAppearance::Theme::glass));
    // Without this check the two equalities above would also hold if the theme had no effect on
    // the drawing.
    EXPECT_NE(circle(BarAppearance::Theme::glass), circle(BarAppearance::Theme::midnight));
}

TEST_F(CircleViews, TheDrawersCirclesShowOnlyPastSevenTenthsOfItsGrowth) {
    // Draws a new drawer at the given growth. The columns and the box are the same with and
    // without circles, so a difference between two images at one progress comes from the circles
    // alone.
    const auto drawn = [&](double progress, bool withCircles) {
        auto model = std::make_shared<IntentDrawerModel>();
        if (withCircles)
            model->circles.set({std::make_shared<IntentCircleModel>(spec("a"), true),
                                std::make_shared<IntentCircleModel>(spec("b"), false)});
        model->columns.set(2);
        model->box = Size{96, 50};
        model->progress.set(progress);
        IntentDrawerView view(model, services);
        view.resize(view.sizeHint());
        return view.grab().toImage();
    };
    // At exactly 0.7 the circles must still leave no pixel behind; the comparison at 1.0 proves
    // that they do get drawn.
    EXPECT_EQ(drawn(0.7, true), drawn(0.7, false));
    EXPECT_NE(drawn(1.0, true), drawn(1.0, false));
}

} // namespace
} // namespace velmo
