/*
 * Draws settings buttons and a text field off screen and checks the resulting pixels, mostly their
 * alpha, along with size hints and the hover and press state. Each picture starts out transparent,
 * so the alpha at a point is the opacity of what the widget drew there. At the usual size of 120
 * by 30, (60, 15) is the middle and (60, 0) lies on the top edge. Button tests that compare
 * pictures straight after a state change turn reduced motion on, and only the press test also
 * waits for an animation.
 */
#include "Support/OffscreenApplication.h"
#include "Support/WidgetGestures.h"
#include "Velmo/Settings/FinderControls.h"

#include <QImage>
#include <QPainter>
#include <cmath>
#include <gtest/gtest.h>
#include <memory>

namespace velmo {
namespace {

// Both colours are fully opaque, so partial alpha in a picture comes from the widget's own
// drawing.
FinderLook testLook(bool reduceMotion = false) {
    FinderLook look;
    look.accent = QColor(0, 122, 255);
    look.primaryText = QColor(0, 0, 0);
    look.reduceMotion = reduceMotion;
    return look;
}

std::unique_ptr<FinderButton> makeButton(FinderButton::Kind kind, FinderLabel label = {},
                                         bool reduceMotion = false) {
    // Qt needs the application object before the first widget is constructed, so this call has to
    // stay ahead of make_unique.
    offscreenApplication();
    auto button = std::make_unique<FinderButton>(kind, std::move(label));
    button->setLook(testLook(reduceMotion));
    button->resize(120, 30);
    return button;
}

QImage image(QWidget& widget) {
    QImage result(widget.size(), QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised memory, so pixels the widget leaves alone would otherwise
    // have random alpha.
    result.fill(Qt::transparent);
    // Passing DrawChildren alone drops the default DrawWindowBackground flag. With it, the
    // palette's background would fill the picture and hide the alpha being measured.
    widget.render(&result, QPoint(), QRegion(), QWidget::DrawChildren);
    return result;
}

int alphaAt(const QImage& picture, int x, int y) {
    return picture.pixelColor(x, y).alpha();
}

// Qt withholds mouse input from a disabled widget but still delivers Enter and Leave, which lets
// the disabled test use this too.
void setHovered(FinderButton& button, bool on) {
    QEvent event(on ? QEvent::Enter : QEvent::Leave);
    QApplication::sendEvent(&button, &event);
}

TEST(FinderButton, DisabledButtonIsDrawnAtReducedOpacityAndStillTracksHover) {
    auto button = makeButton(FinderButton::Kind::primary, {}, true);
    const int enabled = alphaAt(image(*button), 60, 15);
    ASSERT_EQ(enabled, 255);

    button->setEnabled(false);
    const QImage disabled = image(*button);
    // 0.45 * 255 is 114.75, so alphas from 112 to 117 pass.
    EXPECT_NEAR(alphaAt(disabled, 60, 15), 0.45 * 255, 3);

    setHovered(*button, true);
    EXPECT_TRUE(*button->hover().on);
    const QImage hovered = image(*button);
    EXPECT_NEAR(alphaAt(hovered, 60, 15), 0.45 * 255, 3);
    // Alpha stays at the disabled level in both pictures, so only the full colour can reveal the
    // hover.
    EXPECT_NE(hovered.pixelColor(60, 15), disabled.pixelColor(60, 15)) << "the hover brightens the fill";
    setHovered(*button, false);
    EXPECT_FALSE(*button->hover().on);
}

// Opacities of the fill at the middle and of the top edge, unhovered and hovered, by kind.
TEST(FinderButton, FillAndBorderFollowKindAndHover) {
    struct Case {
        FinderButton::Kind kind;
        // Quiet and link have equal fill and edge values, meaning no separate border, while an
        // unhovered secondary button is an outline around an empty middle.
        double fill, fillHovered, edge, edgeHovered;
    };
    const Case cases[] = {
        {FinderButton::Kind::primary, 1, 1, 1, 1},
        {FinderButton::Kind::secondary, 0, 0.12, 0.75, 1.0},
        {FinderButton::Kind::quiet, 0.09, 0.16, 0.09, 0.16},
        {FinderButton::Kind::link, 0, 0.10, 0, 0.10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.kind));
        auto button = makeButton(c.kind, {}, true);
        for (const bool hovered : {false, true}) {
            setHovered(*button, hovered);
            const QImage picture = image(*button);
            EXPECT_NEAR(alphaAt(picture, 60, 15), (hovered ? c.fillHovered : c.fill) * 255, 3) << hovered;
            EXPECT_NEAR(alphaAt(picture, 60, 0), (hovered ? c.edgeHovered : c.edge) * 255, 12) << hovered;
        }
    }
}

TEST(FinderButton, PressScalesOnlyWithoutReducedMotion) {
    for (const bool reduceMotion : {true, false}) {
        SCOPED_TRACE(reduceMotion);
        auto button = makeButton(FinderButton::Kind::primary, {}, reduceMotion);
        button->show();
        const QImage before = image(*button);
        ASSERT_EQ(alphaAt(before, 60, 1), 255);
        gestures::mousePress(button.get(), Qt::LeftButton, Qt::NoModifier, QPointF(60, 15));
        ASSERT_TRUE(button->isDown());
        // The press eases in over a short animation; give it ample time under load.
        for (int waited = 0; waited < 5000 && !reduceMotion && button->pressScale() > 0.9701; waited += 20)
            gestures::qWait(20);
        const QImage pressed = image(*button);
        if (reduceMotion) {
            EXPECT_EQ(button->pressScale(), 1);
            // Comparing whole pictures also rules out any other visible press effect, not just
            // scaling.
            EXPECT_EQ(pressed, before);
        } else {
            EXPECT_NEAR(button->pressScale(), 0.97, 1e-3);
            // At 0.97 the height of 30 shrinks to 29.1, roughly 0.45 pixel at the top, so row 0 is
            // only partly covered.
            EXPECT_LT(alphaAt(pressed, 60, 0), 255) << "the top edge moves inwards";
        }
        gestures::mouseRelease(button.get(), Qt::LeftButton, Qt::NoModifier, QPointF(60, 15));
    }
}

TEST(FinderButton, BusyLabelShowsSpinnerAndTitleOnly) {
    auto busyWithSymbol = makeButton(FinderButton::Kind::quiet, {"Make", "star", true, false}, true);
    auto busyAlone = makeButton(FinderButton::Kind::quiet, {"Make", "", true, false}, true);
    auto withSymbol = makeButton(FinderButton::Kind::quiet, {"Make", "star", false, false}, true);
    auto titleOnly = makeButton(FinderButton::Kind::quiet, {"Make", "", false, false}, true);

    // Any difference in the spinner's position between the two renders would break this equality.
    EXPECT_EQ(image(*busyWithSymbol), image(*busyAlone));
    EXPECT_EQ(busyWithSymbol->sizeHint(), busyAlone->sizeHint());
    EXPECT_NE(image(*busyWithSymbol), image(*withSymbol));
    EXPECT_NE(image(*withSymbol), image(*titleOnly));
    EXPECT_LT(titleOnly->sizeHint().width(), withSymbol->sizeHint().width());
    EXPECT_EQ(titleOnly->sizeHint().height(), 30);
}

TEST(FinderButton, LongTitleStaysOnOneLineInsideTheCapsule) {
    auto button = makeButton(FinderButton::Kind::quiet, {QString(200, QChar('W')), "", false, false}, true);
    button->resize(80, 30);
    // The limit below is 0.09 * 255 + 3 = 25.95, just above the quiet fill of about 23, so title
    // pixels in the last four columns would exceed it.
    const QImage picture = image(*button);
    // Nothing of the title is drawn in the padding or beyond the capsule's height.
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_LE(alphaAt(picture, picture.width() - 1 - x, y), 0.09 * 255 + 3);
}

TEST(FinderField, CapsuleFillAndBorder) {
    offscreenApplication();
    FinderField field;
    field.setLook(testLook());
    field.resize(120, 30);
    // Qt clamps a resize to the widget's minimum and maximum size, so this fails if the field does
    // not allow a height of 30.
    EXPECT_EQ(field.height(), 30);
    const QImage picture = image(field);
    EXPECT_NEAR(alphaAt(picture, 60, 15), 0.08 * 255, 3);
    // The hairline border darkens the edge beyond the fill.
    EXPECT_GT(alphaAt(picture, 60, 0), alphaAt(picture, 60, 15));
}

} // namespace
} // namespace velmo
