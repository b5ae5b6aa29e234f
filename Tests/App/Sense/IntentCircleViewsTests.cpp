// The intent circles' views drawn offscreen: the theme `auto` in a dark desktop, the top circle's
// pulsing glow, the faded, dashed and badged circle of an intent without an installed action, the
// drawer's circles appearing only over the last part of its growth, its rows mirrored right to
// left, a hover easing the face's opacity, every circle a button to assistive technology, and the
// finder dot springing in and out.

#include "Base/Queue.h"
#include "Platform/Sim/SimDesktopPreferences.h"
#include "Sense/Classifier/SenseIntentReport.h"
#include "Support/EmptyIconStore.h"
#include "Support/OffscreenApplication.h"
#include "Velmo/Bar/BarPainting.h"
#include "Velmo/Bar/IconImageStore.h"
#include "Velmo/Sense/FinderDotView.h"
#include "Velmo/Sense/IntentCircleViews.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QImage>
#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>

namespace velmo {
namespace {

using namespace std::chrono_literals;

IntentCircleSpec spec(const std::string& id, SenseCertainty certainty = SenseCertainty::certain,
                      bool installed = true) {
    return {.id = id,
            .symbol = "star",
            .name = id,
            .hint = "",
            .tip = "",
            .certainty = certainty,
            .installed = installed};
}

// Fine pixels, so that a ring under a point wide covers whole pixels.
constexpr qreal ratio = 8;

// `widget` drawn over opaque white: every pixel tells how much of a colour lies over white.
QImage onWhite(QWidget& widget) {
    QImage image(widget.size() * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::white);
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

QColor at(const QImage& image, double x, double y) {
    return image.pixelColor(static_cast<int>(std::floor(x * ratio)), static_cast<int>(std::floor(y * ratio)));
}

// How much of `ink` lies over `under` in `seen`, from the channel where the two differ most.
double coverage(const QColor& seen, const QColor& under, const QColor& ink) {
    const double channels[3][3] = {{seen.redF(), under.redF(), ink.redF()},
                                   {seen.greenF(), under.greenF(), ink.greenF()},
                                   {seen.blueF(), under.blueF(), ink.blueF()}};
    const auto* best = &channels[0];
    for (const auto& channel : channels)
        if (std::abs(channel[1] - channel[2]) > std::abs((*best)[1] - (*best)[2])) best = &channel;
    return ((*best)[1] - (*best)[0]) / ((*best)[1] - (*best)[2]);
}

class CircleViews : public ::testing::Test {
public:
    CircleViews() { offscreenApplication(); }

    QImage circle(BarAppearance::Theme theme) {
        auto model = std::make_shared<IntentCircleModel>(spec("define"), false);
        model->theme.set(theme);
        IntentCircleView view(model, {}, services);
        view.resize(view.sizeHint());
        return view.grab().toImage();
    }

    QImage drawn(const std::shared_ptr<IntentCircleModel>& model, const Time::Clock* when = nullptr) {
        IntentCircleView view(model, {},
                              {preferences, velmo::testing::emptyIconStore(), when ? *when : clock});
        view.resize(view.sizeHint());
        return onWhite(view);
    }

    QColor accent() const { return BarEnvironment::read(preferences).accent; }

    Time::FakeClock clock;
    Platform::SimDesktopPreferences preferences;
    CircleViewServices services{preferences, velmo::testing::emptyIconStore(), clock};
};

// A circle's view is 50 points square with the 30-point circle in the middle.
constexpr double middle = 25;
constexpr double radius = 15;

TEST_F(CircleViews, AutoInADarkDesktopLooksLikeMidnight) {
    preferences.dark = true;
    EXPECT_EQ(circle(BarAppearance::Theme::automatic), circle(BarAppearance::Theme::midnight));
    preferences.dark = false;
    EXPECT_EQ(circle(BarAppearance::Theme::automatic), circle(BarAppearance::Theme::glass));
    EXPECT_NE(circle(BarAppearance::Theme::glass), circle(BarAppearance::Theme::midnight));
}

TEST_F(CircleViews, TheTopCirclesGlowPulsesOncePerOnePointFourSecondsUnlessMotionIsReduced) {
    // The same installed circle without the glow (and without a ring) is what lies under it.
    const QImage plain =
        drawn(std::make_shared<IntentCircleModel>(spec("a", SenseCertainty::candidate), false));
    auto top = std::make_shared<IntentCircleModel>(spec("a", SenseCertainty::candidate), true);
    // On the glow's stroke, inside the circle's edge (its hairline), on the side away from any badge.
    const double x = middle - radius + 1.3;
    // Just outside the circle, where of the glow only its shadow reaches.
    const double outside = middle - radius - 1.5;
    const struct {
        std::chrono::milliseconds time;
        bool reduceMotion;
        double opacity;
        bool shadow;
    } cases[] = {
        {0ms, false, 0.35 + 0.45 * 0.5, true},
        {350ms, false, 0.8, true},
        {1050ms, false, 0.35, false},
        {1400ms, false, 0.575, true},
        {1750ms, false, 0.8, true},
        {2450ms, false, 0.35, false},
        {350ms, true, 0.62, false},
        {1050ms, true, 0.62, false},
    };
    for (const auto& c : cases) {
        Time::FakeClock now;
        now.advance(c.time);
        preferences.reduce = c.reduceMotion;
        const QImage image = drawn(top, &now);
        const double seen = coverage(at(image, x, middle), at(plain, x, middle), accent());
        // The shadow under the stroke adds a little while it shows.
        EXPECT_NEAR(seen, c.opacity, c.shadow ? 0.03 : 0.012)
            << c.time.count() << " ms, reduce motion " << c.reduceMotion;
        const double halo = coverage(at(image, outside, middle), at(plain, outside, middle), accent());
        if (c.shadow)
            EXPECT_GT(halo, 0.02) << c.time.count() << " ms";
        else
            EXPECT_LT(halo, 0.01) << c.time.count() << " ms, reduce motion " << c.reduceMotion;
    }
}

// Along the ring of a circle at radius `r`, the angle (in degrees, screen coordinates, 0 to the
// right, growing clockwise) of every sample, with how dark it is; the badge's quarter is left out.
std::vector<std::pair<double, double>> around(const QImage& image, double r) {
    std::vector<std::pair<double, double>> samples;
    for (double degrees = 0; degrees < 360; degrees += 0.5) {
        if (degrees > 260) continue;
        const double angle = degrees * M_PI / 180;
        const QColor colour = at(image, middle + r * std::cos(angle), middle + r * std::sin(angle));
        samples.emplace_back(degrees, 1 - colour.lightnessF());
    }
    return samples;
}

TEST_F(CircleViews, ACircleWithoutAnInstalledActionIsFadedDashedThinlyAndBadged) {
    const QPointF badge(middle + radius - 0.5, middle - radius + 0.5);
    const struct {
        const char* name;
        IntentCircleSpec spec;
        bool hovering;
        double opacity;
        double ringWidth;
        bool badge;
    } cases[] = {
        {"not installed", spec("a", SenseCertainty::candidate, false), false, 0.5, 0.8, true},
        {"not installed, hovered", spec("a", SenseCertainty::candidate, false), true, 0.85, 0.8, true},
        {"installed, needs meaning", spec("a", SenseCertainty::needsMeaning, true), false, 1.0, 1.0, false},
    };
    for (const auto& c : cases) {
        auto model = std::make_shared<IntentCircleModel>(c.spec, false);
        model->hovering.set(c.hovering);
        const QImage image = drawn(model);

        // The ring: dashes of 3 points with gaps of 2.5, the line in the primary colour at 0.4 of
        // the face's opacity.
        const double ringRadius = radius - 1.5;
        const auto samples = around(image, ringRadius);
        const auto [darkest, lightest] = std::minmax_element(
            samples.begin(), samples.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
        int dashed = 0;
        for (const auto& sample : samples)
            if (sample.second > (darkest->second + lightest->second) / 2) ++dashed;
        EXPECT_NEAR(static_cast<double>(dashed) / static_cast<double>(samples.size()), 3 / 5.5, 0.08)
            << c.name;
        const auto onRay = [&](double degrees, double r) {
            const double angle = degrees * M_PI / 180;
            return at(image, middle + r * std::cos(angle), middle + r * std::sin(angle));
        };
        const double ink =
            coverage(onRay(darkest->first, ringRadius), onRay(lightest->first, ringRadius), Qt::black);
        EXPECT_NEAR(ink, 0.4 * c.opacity, 0.05) << c.name;
        // Its width: what a dash adds across the ring, against a gap at the same distances.
        double sum = 0, peak = 0;
        for (double r = ringRadius - 1.2; r <= ringRadius + 1.2; r += 1 / ratio) {
            const double added = coverage(onRay(darkest->first, r), onRay(lightest->first, r), Qt::black);
            sum += std::max(added, 0.0) / ratio;
            peak = std::max(peak, added);
        }
        EXPECT_NEAR(sum / peak, c.ringWidth, 0.15) << c.name;

        // The plus badge at the top trailing corner, in the accent colour at the face's opacity.
        const double seen = coverage(at(image, badge.x(), badge.y()), Qt::white, accent());
        if (c.badge)
            EXPECT_NEAR(seen, c.opacity, 0.03) << c.name;
        else
            EXPECT_NEAR(seen, 0, 0.01) << c.name;
    }
}

TEST_F(CircleViews, TheDrawersCirclesShowOnlyPastSevenTenthsOfItsGrowth) {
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
    EXPECT_EQ(drawn(0.7, true), drawn(0.7, false));
    EXPECT_NE(drawn(1.0, true), drawn(1.0, false));
}

TEST_F(CircleViews, TheDrawersRowsRunFromTheRightInARightToLeftInterface) {
    for (const bool rtl : {false, true}) {
        auto model = std::make_shared<IntentDrawerModel>();
        // The second circle alone is badged.
        model->circles.set(
            {std::make_shared<IntentCircleModel>(spec("a"), false),
             std::make_shared<IntentCircleModel>(spec("b", SenseCertainty::certain, false), false)});
        model->columns.set(2);
        model->box = Size{96, 50};
        model->progress.set(1);
        model->rtl = rtl;
        IntentDrawerView view(model, services);
        view.resize(view.sizeHint());
        const QImage image = onWhite(view);
        const auto squares = view.circleSquares();
        ASSERT_EQ(squares.size(), 2u);
        EXPECT_EQ(squares[1].x() < squares[0].x(), rtl);
        // Drawn where the view says: the badge over the top trailing corner of the second circle
        // only.
        for (std::size_t index = 0; index < 2; ++index) {
            const QRectF& square = squares[index];
            const double seen = coverage(at(image, square.right() - 0.5, square.top() + 0.5),
                                         at(image, square.left() + 0.5, square.top() + 0.5), accent());
            EXPECT_EQ(seen > 0.3, index == 1) << "rtl " << rtl << ", circle " << index;
        }
    }
}

TEST_F(CircleViews, AHoverEasesTheFacesOpacityOutOverTwelveHundredthsOfASecond) {
    // A circle without an installed action rests at 0.5 and at 0.85 while hovered; its badge is
    // drawn at the face's opacity, so it shows the fade in the picture.
    const QPointF badge(middle + radius - 0.5, middle - radius + 0.5);
    for (const bool reduce : {false, true}) {
        SCOPED_TRACE(reduce ? "reduced motion" : "full motion");
        preferences.reduce = reduce;
        auto model = std::make_shared<IntentCircleModel>(spec("a", SenseCertainty::candidate, false), false);
        IntentCircleView view(model, {}, services);
        view.resize(view.sizeHint());
        const auto badgeInk = [&] {
            return coverage(at(onWhite(view), badge.x(), badge.y()), Qt::white, accent());
        };
        EXPECT_NEAR(badgeInk(), 0.5, 0.03);

        model->hovering.set(true);
        EXPECT_DOUBLE_EQ(view.faceOpacity(), 0.5) << "the start";
        clock.advance(60ms);
        // Eased out: past the straight line's midpoint halfway through.
        EXPECT_GT(view.faceOpacity(), 0.5 + 0.35 / 2 + 0.03);
        EXPECT_LT(view.faceOpacity(), 0.85);
        EXPECT_NEAR(badgeInk(), view.faceOpacity(), 0.03);
        clock.advance(60ms);
        EXPECT_DOUBLE_EQ(view.faceOpacity(), 0.85) << "the end";
        EXPECT_NEAR(badgeInk(), 0.85, 0.03);

        model->hovering.set(false);
        clock.advance(60ms);
        EXPECT_GT(view.faceOpacity(), 0.5);
        clock.advance(60ms);
        EXPECT_DOUBLE_EQ(view.faceOpacity(), 0.5);
    }

    // The drawer eases each circle on its own.
    auto model = std::make_shared<IntentDrawerModel>();
    model->circles.set(
        {std::make_shared<IntentCircleModel>(spec("a"), true),
         std::make_shared<IntentCircleModel>(spec("b", SenseCertainty::candidate, false), false)});
    model->columns.set(2);
    model->box = Size{96, 50};
    model->progress.set(1);
    IntentDrawerView drawer(model, services);
    drawer.resize(drawer.sizeHint());
    const QImage before = onWhite(drawer);
    model->circles.get()[1]->hovering.set(true);
    clock.advance(60ms);
    EXPECT_GT(drawer.faceOpacity(1), 0.5);
    EXPECT_LT(drawer.faceOpacity(1), 0.85);
    EXPECT_EQ(drawer.faceOpacity(0), 1) << "the other circle stays";
    const QImage halfway = onWhite(drawer);
    clock.advance(60ms);
    EXPECT_DOUBLE_EQ(drawer.faceOpacity(1), 0.85);
    EXPECT_NE(halfway, before);
    EXPECT_NE(onWhite(drawer), halfway);
}

TEST_F(CircleViews, AssistiveTechnologyFindsEachCircleAsAButtonThatPressesIt) {
    const auto named = [](const std::string& id, const std::string& name) {
        IntentCircleSpec made = spec(id);
        made.name = name;
        made.hint = "Runs " + name;
        return made;
    };
    int taps = 0;
    auto lone = std::make_shared<IntentCircleModel>(named("define", "Define"), true);
    IntentCircleView view(
        lone, [&taps] { ++taps; }, services);
    QAccessibleInterface* circle = QAccessible::queryAccessibleInterface(&view);
    ASSERT_NE(circle, nullptr);
    EXPECT_EQ(circle->role(), QAccessible::Button);
    EXPECT_EQ(circle->text(QAccessible::Name), "Define");
    EXPECT_EQ(circle->text(QAccessible::Description), "Runs Define");
    ASSERT_NE(circle->actionInterface(), nullptr);
    circle->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(taps, 1);

    auto model = std::make_shared<IntentDrawerModel>();
    model->circles.set({std::make_shared<IntentCircleModel>(named("define", "Define"), true),
                        std::make_shared<IntentCircleModel>(named("translate", "Translate"), false)});
    model->columns.set(2);
    model->box = Size{96, 50};
    std::vector<std::string> tapped;
    model->onTap = [&tapped](const std::string& id) { tapped.push_back(id); };
    IntentDrawerView drawer(model, services);
    drawer.resize(drawer.sizeHint());
    QAccessibleInterface* box = QAccessible::queryAccessibleInterface(&drawer);
    ASSERT_NE(box, nullptr);
    ASSERT_EQ(box->childCount(), 2);
    QAccessibleInterface* second = box->child(1);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->role(), QAccessible::Button);
    EXPECT_EQ(second->text(QAccessible::Name), "Translate");
    EXPECT_EQ(second->text(QAccessible::Description), "Runs Translate");
    EXPECT_EQ(box->indexOfChild(second), 1);
    EXPECT_EQ(box->child(1), second) << "one interface per circle";
    EXPECT_EQ(second->parent(), box);

    // Closed far enough that its circles are not drawn: nothing to press.
    model->progress.set(0.5);
    EXPECT_TRUE(second->state().invisible);
    EXPECT_TRUE(second->actionInterface()->actionNames().isEmpty());
    second->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_TRUE(tapped.empty());

    model->progress.set(1);
    EXPECT_FALSE(second->state().invisible);
    const QRectF square = drawer.circleSquares()[1];
    EXPECT_EQ(second->rect(), QRect(drawer.mapToGlobal(square.topLeft().toPoint()), square.size().toSize()));
    EXPECT_EQ(box->childAt(second->rect().center().x(), second->rect().center().y()), second);
    second->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(tapped, std::vector<std::string>{"translate"});
}

TEST_F(CircleViews, TheFinderDotSpringsInAndOutAndOnlyFadesUnderReducedMotion) {
    for (const bool reduce : {false, true}) {
        SCOPED_TRACE(reduce ? "reduced motion" : "full motion");
        preferences.reduce = reduce;
        auto model = std::make_shared<FinderDotModel>();
        FinderDotView dot(model, {}, services);
        dot.resize(50, 50);
        EXPECT_EQ(dot.opacity(), 0);
        model->shown.set(true);
        EXPECT_EQ(dot.opacity(), 0) << "it starts hidden";
        EXPECT_DOUBLE_EQ(dot.scale(), reduce ? 1 : 0.8);
        const QImage start = onWhite(dot);
        clock.advance(100ms);
        const double middle = dot.opacity();
        EXPECT_GT(middle, 0);
        EXPECT_LT(middle, 1);
        const QImage halfway = onWhite(dot);
        EXPECT_NE(halfway, start);
        double largest = 0;
        for (int step = 0; step < 60; ++step) {
            clock.advance(10ms);
            largest = std::max(largest, dot.scale());
        }
        EXPECT_EQ(dot.opacity(), 1);
        if (reduce) {
            EXPECT_EQ(largest, 1) << "no growth at all";
        } else {
            EXPECT_GT(largest, 1) << "the spring overshoots its full size";
        }
        EXPECT_NEAR(dot.scale(), 1, 0.001);
        EXPECT_NE(onWhite(dot), halfway);
        model->shown.set(false);
        clock.advance(1s);
        EXPECT_EQ(dot.opacity(), 0);
    }
}

} // namespace
} // namespace velmo
