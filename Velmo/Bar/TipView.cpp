/*
 * Paints the hover tip and runs its fade. Model changes arrive through subscriptions made in the
 * constructor and end in `update()`; `paintEvent` then works out the pose from the clock. While
 * the animated value moves, painting arms a one-shot timer whose timeout asks for the next paint,
 * so the chain ends by itself once the value rests.
 */
#include "Velmo/Bar/TipView.h"

#include "Bar/Keyframes.h"
#include "Velmo/Bar/BarFonts.h"
#include "Velmo/Bar/IconView.h"

#include <QPainter>
#include <QTimer>
#include <algorithm>
#include <cmath>

namespace velmo {

namespace {

constexpr double tipTextSize = 11.5;
constexpr double tipSymbolSize = 10;
constexpr double tipPadding = 9;
constexpr double tipSpacing = 4;

} // namespace

TipView::TipView(HoverTipModel& model, const Platform::DesktopPreferences& preferences,
                 const Time::Clock& clock)
    : model_(model), preferences_(preferences), clock_(clock) {
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    frameTimer_ = new QTimer(this);
    frameTimer_->setSingleShot(true);
    QObject::connect(frameTimer_, &QTimer::timeout, this, [this] { update(); });
    // A view made while the tip is already shown starts fully visible, without a fade.
    shown_.jump(model_.shown.get() ? 1 : 0);
    // The text and the symbol change the size hint, so the layout is told before the repaint is
    // requested.
    const auto redraw = [this] {
        updateGeometry();
        update();
    };
    tokens_.push_back(model_.text.subscribe(redraw));
    tokens_.push_back(model_.symbol.subscribe(redraw));
    tokens_.push_back(model_.theme.subscribe(redraw));
    tokens_.push_back(model_.shown.subscribe([this] {
        // In with a fade, out at once.
        if (model_.shown.get())
            shown_.animate(1, BarAnimation::ease(BarAnimation::Curve::easeOut, 0.12), motionSeconds(clock_));
        else
            shown_.jump(0);
        // Starts the chain of frames: the paint this brings finds the value moving and arms the
        // timer.
        update();
    }));
    tokens_.push_back(model_.above.subscribe(redraw));
}

// Text 60.2 wide gives 78.2 with its padding, so 79; a symbol adds 14, so 93. Rounding up keeps
// the cast in `sizeHint` from cutting off part of the text.
double TipView::capsuleWidth() const {
    double width = 2 * tipPadding + BarFonts::textWidth(BarFonts::systemFont(tipTextSize, QFont::Medium),
                                                        QString::fromStdString(model_.text.get()));
    if (model_.symbol.get()) width += tipSymbolSize + tipSpacing;
    return std::ceil(width);
}

QSize TipView::sizeHint() const {
    return QSize(static_cast<int>(capsuleWidth() + 2 * FloatingHoverTip::marginX),
                 static_cast<int>(FloatingHoverTip::capsuleHeight + 2 * FloatingHoverTip::marginY));
}

TipView::Pose TipView::pose() const {
    const double shown = std::clamp(shown_.value(motionSeconds(clock_)), 0.0, 1.0);
    Pose pose;
    pose.opacity = shown;
    // Halfway through the fade the offset is 1.5 points down for a tip above its anchor and 1.5 up
    // for one below.
    if (!preferences_.reduceMotion()) pose.offsetY = (model_.above.get() ? 3 : -3) * (1 - shown);
    return pose;
}

bool TipView::animating() const {
    return shown_.moving(motionSeconds(clock_));
}

void TipView::paintEvent(QPaintEvent*) {
    // Must come before the return below: a fade's first frame can have opacity 0, and leaving
    // without arming the timer would stop the fade there. The timer set by the last moving frame
    // also brings the frame at rest.
    if (animating() && !frameTimer_->isActive()) frameTimer_->start(33);
    const Pose pose = this->pose();
    if (pose.opacity <= 0) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(pose.opacity);
    painter.translate(0, pose.offsetY);
    const BarAppearance::Theme theme =
        BarAppearance::resolved(model_.theme.get(), preferences_.prefersDark());
    BarEnvironment environment = BarEnvironment::read(preferences_, theme);
    // Midnight is drawn dark and chrome light whatever the desktop prefers; other themes keep the
    // value just read.
    if (theme == BarAppearance::Theme::midnight) environment.dark = true;
    if (theme == BarAppearance::Theme::chrome) environment.dark = false;
    // The width follows the widget rather than `capsuleWidth()`, so a widget given another size
    // stretches or narrows the capsule.
    const QRectF capsule(FloatingHoverTip::marginX, FloatingHoverTip::marginY,
                         width() - 2 * FloatingHoverTip::marginX, FloatingHoverTip::capsuleHeight);
    background_.paint(painter, capsule, BarBackgroundStyle{theme, std::nullopt, false}, environment, [&] {
        double x = capsule.x() + tipPadding;
        if (const auto& symbol = model_.symbol.get()) {
            drawSymbol(painter, *symbol,
                       QRectF(x, capsule.center().y() - tipSymbolSize / 2, tipSymbolSize, tipSymbolSize),
                       environment.primary(0.55));
            x += tipSymbolSize + tipSpacing;
        }
        BarFonts::drawLine(painter,
                           QRectF(x, capsule.y(), capsule.right() - tipPadding - x, capsule.height()),
                           BarFonts::systemFont(tipTextSize, QFont::Medium),
                           QString::fromStdString(model_.text.get()), environment.primary(), true);
    });
}

} // namespace velmo
