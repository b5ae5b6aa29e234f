/*
 * Draws and drives the window's small controls: capsule buttons, a capsule text field and an area
 * that drags its window. A button keeps two amounts from 0 to 1, hover and press; events start an
 * animation toward a new target, each animation step stores the amount and asks for a repaint, and
 * painting blends the resting and hovered colours by it. Reduced motion skips the easing and the
 * press shrink. Size hint and painting share the same paddings and glyph sizes, so they have to
 * change together. The drag area hands the move to the window system first and follows the pointer
 * itself only when that is refused.
 */
#include "Velmo/Settings/FinderControls.h"

#include "Velmo/Bar/BarPainting.h"
#include "Velmo/Bar/IconView.h"

#include <QApplication>
#include <QEvent>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QPalette>
#include <QStyleOptionFrame>
#include <QTimerEvent>
#include <QVariantAnimation>
#include <QWindow>
#include <algorithm>
#include <cmath>

namespace velmo {

namespace {

constexpr double buttonHeight = 30;
constexpr double labelSpacing = 6;
constexpr double symbolSize = 12;
constexpr double spinnerFrame = 12;
constexpr int easeMilliseconds = 120;

QFont buttonFont() {
    QFont font = QApplication::font();
    font.setPointSizeF(13);
    font.setWeight(QFont::DemiBold);
    return font;
}

// Multiplies the colour's own alpha instead of replacing it, so a colour that is already
// translucent stays so: alpha 0.5 at opacity 0.5 gives 0.25.
QColor withAlpha(QColor color, double opacity) {
    color.setAlphaF(static_cast<float>(std::clamp(opacity, 0.0, 1.0) * color.alphaF()));
    return color;
}

// The accent with its brightness raised by `amount` (0..1), as a brightness filter would.
QColor brightened(const QColor& color, double amount) {
    // Adds the same amount to each channel and stops at full: 0.95 raised by 0.1 becomes 1.0.
    // Alpha is left alone.
    const auto lift = [amount](float channel) {
        return std::clamp(channel + static_cast<float>(amount), 0.0F, 1.0F);
    };
    QColor result = color;
    result.setRgbF(lift(color.redF()), lift(color.greenF()), lift(color.blueF()), color.alphaF());
    return result;
}

// Blends all four channels in a straight line, so `t` 0 gives `from` and 1 gives `to`. A quiet
// button's fill halfway through its hover has opacity 0.09 + 0.07 * 0.5 = 0.125.
QColor mix(const QColor& from, const QColor& to, double t) {
    const auto blend = [t](float a, float b) { return static_cast<float>(a + (b - a) * t); };
    QColor result;
    result.setRgbF(blend(from.redF(), to.redF()), blend(from.greenF(), to.greenF()),
                   blend(from.blueF(), to.blueF()), blend(from.alphaF(), to.alphaF()));
    return result;
}

double horizontalPadding(FinderButton::Kind kind) {
    return kind == FinderButton::Kind::link ? 10 : 14;
}

// A small indeterminate spinner: twelve spokes fading behind the leading one.
void drawSpinner(QPainter& painter, const QRectF& frame, double angle, const QColor& color) {
    painter.save();
    painter.translate(frame.center());
    // The painter turns 30 degrees after each spoke, so the spokes are fixed around `angle`. The
    // last one drawn is the leading one at full strength, the first the faintest at 0.25.
    painter.rotate(angle);
    const double outer = frame.width() / 2;
    const double inner = outer * 0.45;
    QPen pen(color);
    // The floor of 1 keeps the spokes visible in a small frame; at a width of 9.6 the radius is
    // 4.8 and the pen 1.056.
    pen.setWidthF(std::max(1.0, outer * 0.22));
    pen.setCapStyle(Qt::RoundCap);
    for (int spoke = 0; spoke < 12; ++spoke) {
        pen.setColor(withAlpha(color, 0.25 + 0.75 * (spoke / 11.0)));
        painter.setPen(pen);
        painter.drawLine(QPointF(0, -inner), QPointF(0, -outer));
        painter.rotate(30);
    }
    painter.restore();
}

} // namespace

// Takes the colours as they are at the time of the call; a later palette change does not reach the
// returned look.
FinderLook FinderLook::fromPalette(bool reduceMotion) {
    const QPalette palette = QApplication::palette();
    FinderLook look;
    look.accent = palette.color(QPalette::Highlight);
    look.primaryText = palette.color(QPalette::WindowText);
    look.reduceMotion = reduceMotion;
    return look;
}

FinderButton::FinderButton(Kind kind, FinderLabel label, QWidget* parent)
    : QAbstractButton(parent), kind_(kind), label_(std::move(label)), look_(FinderLook::fromPalette()) {
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::StrongFocus);
    setFont(buttonFont());
    // Painting and measuring use `label_`; the button's own text and accessible name are kept
    // equal to it for Qt and for assistive tools.
    setText(label_.title);
    setAccessibleName(label_.title);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    hoverAnimation_ = new QVariantAnimation(this);
    pressAnimation_ = new QVariantAnimation(this);
    for (auto* animation : {hoverAnimation_, pressAnimation_}) {
        animation->setDuration(easeMilliseconds);
        animation->setEasingCurve(QEasingCurve::OutCubic);
    }
    // The animations are the only writers of the amounts while they run, so whoever sets an amount
    // directly has to stop its animation first.
    connect(hoverAnimation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        hoverAmount_ = value.toDouble();
        update();
    });
    connect(pressAnimation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        pressAmount_ = value.toDouble();
        update();
    });
    hoverToken_ = hover_.on.subscribe([this] {
        // Starting an animation that still runs does nothing, so it is stopped before it gets a
        // new target.
        hoverAnimation_->stop();
        if (look_.reduceMotion) {
            hoverAmount_ = *hover_.on ? 1 : 0;
            update();
        } else {
            animateTo(hoverAmount_, *hover_.on ? 1 : 0);
        }
    });
    connect(this, &QAbstractButton::pressed, this, [this] {
        pressAnimation_->stop();
        if (!look_.reduceMotion) animateTo(pressAmount_, 1);
    });
    // Qt also sends this when the held pointer leaves the button's shape, so the button grows back
    // before the mouse button is let go.
    connect(this, &QAbstractButton::released, this, [this] {
        pressAnimation_->stop();
        if (look_.reduceMotion) {
            pressAmount_ = 0;
            update();
        } else {
            animateTo(pressAmount_, 0);
        }
    });
    updateSpinnerTimer();
}

void FinderButton::animateTo(double& value, double target) {
    // The animation is chosen by the address of `value`, so callers have to pass the member
    // itself, not a copy. It starts from the present amount: a pointer that leaves at 0.4 eases
    // from 0.4 to 0 without a jump.
    QVariantAnimation* animation = &value == &hoverAmount_ ? hoverAnimation_ : pressAnimation_;
    animation->setStartValue(value);
    animation->setEndValue(target);
    animation->start();
}

void FinderButton::setLabel(FinderLabel label) {
    label_ = std::move(label);
    setText(label_.title);
    setAccessibleName(label_.title);
    updateSpinnerTimer();
    // The size hint depends on the title and the glyph, so the layout has to ask for it again.
    updateGeometry();
    update();
}

void FinderButton::setLook(const FinderLook& look) {
    look_ = look;
    // Running animations would go on writing amounts, so they are stopped and the hover amount is
    // put straight at its end.
    if (look_.reduceMotion) {
        hoverAnimation_->stop();
        pressAnimation_->stop();
        hoverAmount_ = *hover_.on ? 1 : 0;
        pressAmount_ = 0;
    }
    update();
}

// Timer id 0 means that no timer runs. Setting a busy label twice therefore starts no second
// timer, and an idle button has none. Twelve ticks of 80 ms make one turn in 0.96 s.
void FinderButton::updateSpinnerTimer() {
    if (label_.busy && spinnerTimer_ == 0) {
        spinnerTimer_ = startTimer(80);
    } else if (!label_.busy && spinnerTimer_ != 0) {
        killTimer(spinnerTimer_);
        spinnerTimer_ = 0;
    }
}

void FinderButton::timerEvent(QTimerEvent* event) {
    // Other timers belong to the base class, which has its own for repeated and animated clicks.
    if (event->timerId() == spinnerTimer_) {
        setSpinnerAngle(std::fmod(spinnerAngle_ + 30, 360));
        return;
    }
    QAbstractButton::timerEvent(event);
}

void FinderButton::setSpinnerAngle(double degrees) {
    spinnerAngle_ = degrees;
    if (label_.busy) update();
}

// Gives only the two ends of the hover blend. Secondary and link buttons have no visible fill at
// rest; primary and quiet ones do.
QColor FinderButton::fillColor(bool hovered) const {
    switch (kind_) {
    case Kind::primary:
        return brightened(accentFill(), hovered ? 0.1 : 0);
    case Kind::secondary:
        return withAlpha(accentText(), hovered ? 0.12 : 0);
    case Kind::quiet:
        return withAlpha(quietInk(), hovered ? 0.16 : 0.09);
    case Kind::link:
        return withAlpha(accentText(), hovered ? 0.10 : 0);
    }
    return {};
}

QColor FinderButton::borderColor(bool hovered) const {
    if (kind_ != Kind::secondary) return QColor(0, 0, 0, 0);
    return withAlpha(accentText(), hovered ? 1.0 : 0.75);
}

// The same colour for both hover states, so the blend in painting leaves the text as it is.
QColor FinderButton::textColor(bool) const {
    switch (kind_) {
    case Kind::primary:
        return QColor(Qt::white);
    case Kind::secondary:
    case Kind::link:
        return accentText();
    case Kind::quiet:
        // Full strength: the text keeps its contrast on the button's own tint; hovering deepens
        // the tint instead.
        return quietInk();
    }
    return {};
}

QColor FinderButton::accentFill() const {
    // With `followScheme` the widget's palette is read anew at each call, so a palette change
    // shows at the next repaint; otherwise the stored accent counts.
    return look_.followScheme ? palette().color(QPalette::Highlight) : look_.accent;
}

QColor FinderButton::accentText() const {
    return look_.followScheme ? palette().color(QPalette::Link) : look_.accent;
}

QColor FinderButton::quietInk() const {
    if (!look_.destructive) return look_.primaryText;
    // Lightness runs from 0 to 255; a window colour in the darker half gets the pale red, a
    // lighter one the deep red, so that the text stands out.
    const bool dark = palette().color(QPalette::Window).lightness() < 128;
    return dark ? QColor(0xff, 0x8a, 0x80) : QColor(0xb0, 0x18, 0x10);
}

double FinderButton::pressScale() const {
    if (look_.reduceMotion) return 1;
    // At a full press the drawing shrinks to 0.97 of its size; the widget's geometry and its
    // clickable shape stay.
    return 1 - 0.03 * pressAmount_;
}

QSize FinderButton::sizeHint() const {
    const QFontMetricsF metrics(font());
    double content = metrics.horizontalAdvance(label_.title);
    if (label_.busy || !label_.symbol.empty())
        content += (label_.busy ? spinnerFrame : symbolSize) + (label_.title.isEmpty() ? 0 : labelSpacing);
    // Rounded up, since a fraction too little would make painting elide the title. A secondary
    // button with a symbol and no title is 12 + 2 * 14 = 40 wide.
    const double width = std::ceil(content + 2 * horizontalPadding(kind_));
    return {static_cast<int>(width), static_cast<int>(buttonHeight)};
}

bool FinderButton::event(QEvent* event) {
    // Hover is tracked whether or not the button is enabled; only the drawing tells them apart.
    switch (event->type()) {
    case QEvent::HoverEnter:
    case QEvent::Enter:
        hover_.on.set(true);
        break;
    case QEvent::HoverLeave:
    case QEvent::Leave:
        hover_.on.set(false);
        break;
    default:
        break;
    }
    return QAbstractButton::event(event);
}

// Qt asks this on press, move and release, so the corners outside the capsule do not click.
bool FinderButton::hitButton(const QPoint& position) const {
    return BarPainting::capsule(QRectF(rect())).contains(QPointF(position));
}

void FinderButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(isEnabled() ? 1.0 : 0.45);
    const QRectF bounds(rect());
    const double scale = pressScale();
    // Moves the origin to the centre for the scaling and back again, so the button shrinks evenly
    // from all sides.
    painter.translate(bounds.center());
    painter.scale(scale, scale);
    painter.translate(-bounds.center());

    const double hoverNow = look_.reduceMotion ? (*hover_.on ? 1 : 0) : hoverAmount_;
    const QPainterPath shape = BarPainting::capsule(bounds);
    const QColor fill = mix(fillColor(false), fillColor(true), hoverNow);
    if (fill.alpha() > 0) painter.fillPath(shape, fill);
    if (kind_ == Kind::secondary) {
        const double line = 1.2;
        // A stroke lies half on each side of its path; the inset of half the line keeps its outer
        // edge inside the widget.
        const QRectF inset = bounds.adjusted(line / 2, line / 2, -line / 2, -line / 2);
        painter.strokePath(
            BarPainting::capsule(inset),
            BarPainting::borderPen(mix(borderColor(false), borderColor(true), hoverNow), line));
    }
    if (hasFocus() && focusPolicy() != Qt::NoFocus) {
        const QRectF ring = bounds.adjusted(1, 1, -1, -1);
        painter.strokePath(BarPainting::capsule(ring), QPen(withAlpha(look_.accent, 0.5), 2));
    }

    // The label: spinner or symbol, then the title on one line, the whole centred.
    const QColor foreground = mix(textColor(false), textColor(true), hoverNow);
    const QFontMetricsF metrics(font());
    // A busy label shows the spinner in place of its symbol. Both are 12 wide, so the title does
    // not shift when one replaces the other.
    const bool hasGlyph = label_.busy || !label_.symbol.empty();
    const double glyph = hasGlyph ? (label_.busy ? spinnerFrame : symbolSize) : 0;
    const double gap = hasGlyph && !label_.title.isEmpty() ? labelSpacing : 0;
    // What is left for the title, never below 0. A secondary button 100 wide with a symbol leaves
    // 100 - 28 - 12 - 6 = 54.
    const double available = std::max(0.0, bounds.width() - 2 * horizontalPadding(kind_) - glyph - gap);
    const QString title = metrics.elidedText(label_.title, Qt::ElideRight, available);
    // Measured from the elided title, so a shortened label is still centred.
    const double content = glyph + gap + metrics.horizontalAdvance(title);
    double x = bounds.center().x() - content / 2;
    const double middle = bounds.center().y();
    if (label_.busy) {
        // A light spinner on the accent fill, a dark one elsewhere: the small 16-point spinner at
        // 0.6 of its size, centred in its 12-point frame.
        const QColor spinner = label_.onFill ? QColor(Qt::white) : QColor(0, 0, 0, 200);
        const QRectF frame(x, middle - spinnerFrame / 2, spinnerFrame, spinnerFrame);
        const double drawn = 16 * 0.6;
        drawSpinner(painter, QRectF(frame.center() - QPointF(drawn / 2, drawn / 2), QSizeF(drawn, drawn)),
                    spinnerAngle_, spinner);
    } else if (!label_.symbol.empty()) {
        drawSymbol(painter, label_.symbol, QRectF(x, middle - symbolSize / 2, symbolSize, symbolSize),
                   foreground);
    }
    x += glyph + gap;
    painter.setPen(foreground);
    painter.setFont(font());
    painter.drawText(QRectF(x, bounds.top(), bounds.right() - x, bounds.height()),
                     Qt::AlignLeft | Qt::AlignVCenter, title);
}

FinderField::FinderField(QWidget* parent) : QLineEdit(parent), look_(FinderLook::fromPalette()) {
    setFrame(false);
    setTextMargins(14, 0, 14, 0);
    setFixedHeight(30);
    setAttribute(Qt::WA_MacShowFocusRect, false);
    QPalette palette = this->palette();
    // The line edit would otherwise paint its own background over the capsule drawn before it.
    palette.setColor(QPalette::Base, Qt::transparent);
    setPalette(palette);
}

void FinderField::setLook(const FinderLook& look) {
    look_ = look;
    update();
}

QSize FinderField::sizeHint() const {
    return {QLineEdit::sizeHint().width(), 30};
}

void FinderField::paintEvent(QPaintEvent* event) {
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF bounds(rect());
        painter.fillPath(BarPainting::capsule(bounds), withAlpha(look_.primaryText, 0.08));
        const double line = 0.5;
        painter.strokePath(BarPainting::capsule(bounds.adjusted(line / 2, line / 2, -line / 2, -line / 2)),
                           BarPainting::borderPen(withAlpha(look_.primaryText, 0.14), line));
    }
    QLineEdit::paintEvent(event);
}

// placeholder
WindowDragArea::WindowDragArea(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents, false);
}

void WindowDragArea::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    QWidget* top = window();
    // The window manager moves the window where it can; otherwise the window follows the pointer.
    if (QWindow* handle = top->windowHandle(); handle != nullptr && handle->startSystemMove()) {
        event->accept();
        return;
    }
    dragging_ = true;
    pressOffset_ = event->globalPosition().toPoint() - top->frameGeometry().topLeft();
    event->accept();
}

void WindowDragArea::mouseMoveEvent(QMouseEvent* event) {
    if (!dragging_) {
        QWidget::mouseMoveEvent(event);
        return;
    }
    window()->move(event->globalPosition().toPoint() - pressOffset_);
    event->accept();
}

void WindowDragArea::mouseReleaseEvent(QMouseEvent* event) {
    dragging_ = false;
    QWidget::mouseReleaseEvent(event);
}

} // namespace velmo
