/*
 * Puts a small round dot on screen as its own window and runs one stored action when the pointer
 * enters it or the left button presses it. The outer class forwards placement, fading and hiding
 * to the inner widget, which holds the action, the fade and the painting. An action must be set
 * before the dot can do anything; without one, entering and clicking are ignored.
 */
#include "Velmo/Sense/QtSummonDotWindow.h"

#include "Locale/L10n.h"
#include "Velmo/Bar/QtPanelWindow.h"

#include <QEnterEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>
#include <QRegion>
#include <QWidget>
#include <cmath>

namespace velmo {

namespace {

constexpr int dotSide = 14;
constexpr double centreDot = 5;

} // namespace

class QtSummonDotWindow::Dot : public QWidget {
public:
    Dot() {
        setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                       Qt::WindowDoesNotAcceptFocus | Qt::X11BypassWindowManagerHint);
        setAttribute(Qt::WA_ShowWithoutActivating);
        setAttribute(Qt::WA_X11DoNotAcceptFocus);
        setAttribute(Qt::WA_TranslucentBackground);
        setFocusPolicy(Qt::NoFocus);
        setFixedSize(dotSide, dotSide);
        // The circle is what takes the pointer.
        setMask(QRegion(0, 0, dotSide, dotSide, QRegion::Ellipse));
        const QString tip = QString::fromStdString(L10n::t("sense.dot.tooltip"));
        setToolTip(tip);
        setAccessibleName(tip);
        // Parented to the widget, so it is deleted with it. The start and end values are fixed
        // here; the duration is set at each showing.
        fade_ = new QPropertyAnimation(this, "windowOpacity", this);
        fade_->setStartValue(0.0);
        fade_->setEndValue(1.0);
    }

    std::function<void()> action;
    QPropertyAnimation* fade_ = nullptr;

protected:
    void enterEvent(QEnterEvent*) override { run(); }

    void mousePressEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton) run();
    }

    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Inset by half the width of the 0.5 rim, which is stroked centred on the edge: the ink
        // then runs from 0 to 14 and the mask does not clip it.
        const QRectF disc(0.25, 0.25, dotSide - 0.5, dotSide - 0.5);
        QColor material = palette().color(QPalette::Window);
        material.setAlphaF(0.85);
        painter.setBrush(material);
        QColor rim = palette().color(QPalette::WindowText);
        rim.setAlphaF(0.35);
        painter.setPen(QPen(rim, 0.5));
        painter.drawEllipse(disc);
        painter.setPen(Qt::NoPen);
        painter.setBrush(palette().color(QPalette::Highlight));
        // Centred at (14 - 5) / 2 = 4.5 from the left and the top.
        painter.drawEllipse(
            QRectF((dotSide - centreDot) / 2, (dotSide - centreDot) / 2, centreDot, centreDot));
    }

private:
    void run() {
        if (action) {
            // Runs a copy, so an action that calls setAction does not destroy the callable while
            // it is still executing.
            auto act = action;
            act();
        }
    }
};

QtSummonDotWindow::QtSummonDotWindow() : dot_(std::make_unique<Dot>()) {}

// Defined here because destroying the unique_ptr needs the complete Dot, which the header only
// declares.
QtSummonDotWindow::~QtSummonDotWindow() = default;

void QtSummonDotWindow::setAction(std::function<void()> action) {
    dot_->action = std::move(action);
}

void QtSummonDotWindow::setFrame(const Rect& frame) {
    // The widget has a fixed size of 14 x 14, so the frame's position counts and a different size
    // in it is not taken.
    dot_->setGeometry(qtRectFromScreen(frame));
    dot_->repaint();
}

void QtSummonDotWindow::orderFrontFadingIn(double seconds) {
    // A fade still running would overwrite the opacity on its next step, so it stops first. The
    // opacity is 0 before the window is shown; otherwise it could flash up at the opacity left
    // from last time. A length of 0.12 s becomes 120 ms.
    dot_->fade_->stop();
    dot_->setWindowOpacity(0);
    dot_->show();
    dot_->raise();
    dot_->fade_->setDuration(static_cast<int>(std::lround(seconds * 1000)));
    dot_->fade_->start();
}

void QtSummonDotWindow::orderOut() {
    // The opacity stays wherever the fade stopped; the next showing resets it.
    dot_->fade_->stop();
    dot_->hide();
}

bool QtSummonDotWindow::isVisible() const {
    return dot_->isVisible();
}

QWidget* QtSummonDotWindow::widget() const {
    return dot_.get();
}

} // namespace velmo
