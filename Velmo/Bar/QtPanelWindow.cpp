/*
 * Wraps a bare top-level widget that one hosted view fills, and moves it either at once or through
 * a single reusable geometry animation. At most one completion is pending at a time: a move that
 * finishes hands it over, while a new move, a stop or ordering out discards it. Frames cross
 * between the screen's double values and Qt's integer rectangles in the two free functions at the
 * top.
 */
#include "Velmo/Bar/QtPanelWindow.h"

#include "Velmo/Bar/BarAccessibility.h"
#include "Velmo/Bar/BarPainting.h"
#include "Velmo/Bar/SurfaceShaping.h"

#include <QEasingCurve>
#include <QPalette>
#include <QPropertyAnimation>
#include <QVBoxLayout>
#include <QWidget>
#include <cmath>

namespace velmo {

// Position and size are rounded separately, so the far edge can differ from its own rounding: x
// 10.4 with width 20.4 gives 10 and 20, ending at 30, though 30.8 alone would round to 31.
QRect qtRectFromScreen(const Rect& frame) {
    const Rect standard = frame.standardized();
    return QRect(static_cast<int>(std::lround(standard.x)), static_cast<int>(std::lround(standard.y)),
                 static_cast<int>(std::lround(standard.width)),
                 static_cast<int>(std::lround(standard.height)));
}

Rect screenRectFromQt(const QRect& rect) {
    return {static_cast<double>(rect.x()), static_cast<double>(rect.y()), static_cast<double>(rect.width()),
            static_cast<double>(rect.height())};
}

QtPanelWindow::QtPanelWindow(std::unique_ptr<QWidget> content, bool glass)
    : window_(std::make_unique<QWidget>()) {
    window_->setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                            Qt::WindowDoesNotAcceptFocus | Qt::X11BypassWindowManagerHint);
    window_->setAttribute(Qt::WA_ShowWithoutActivating);
    window_->setAttribute(Qt::WA_X11DoNotAcceptFocus);
    window_->setAttribute(Qt::WA_TranslucentBackground);
    window_->setFocusPolicy(Qt::NoFocus);
    auto* layout = new QVBoxLayout(window_.get());
    layout->setContentsMargins(0, 0, 0, 0);
    // The layout makes the content a child of the window, which deletes it from then on; hence the
    // release.
    if (content) layout->addWidget(content.release());
    SurfaceShaping::attach(window_.get(), {.glass = glass});

    animation_ = new QPropertyAnimation(window_.get(), "geometry", window_.get());
    QEasingCurve easeOut(QEasingCurve::BezierSpline);
    easeOut.addCubicBezierSegment(QPointF(0, 0), QPointF(0.58, 1), QPointF(1, 1));
    animation_->setEasingCurve(easeOut);
    // The completion is moved out and the member cleared before the call, so a completion may
    // itself start another animated move without having its new completion wiped afterwards.
    QObject::connect(animation_, &QPropertyAnimation::finished, window_.get(), [this] {
        auto completion = std::move(completion_);
        completion_ = nullptr;
        if (completion) completion();
    });
}

QtPanelWindow::~QtPanelWindow() = default;

std::unique_ptr<QtPanelWindow> QtPanelWindow::hostingBar(std::shared_ptr<BarModel> model,
                                                         BarView::Services services) {
    auto view = std::make_unique<BarView>(std::move(model), services);
    // Taken before the view is moved into the window. It stays valid as long as the window, which
    // owns the view.
    BarView* hosted = view.get();
    auto window = std::make_unique<QtPanelWindow>(std::move(view), true);
    window->barView_ = hosted;
    return window;
}

Rect QtPanelWindow::frame() const {
    return screenRectFromQt(window_->geometry());
}

// Leaves a running animation going, and that animation's next step writes the geometry again; a
// caller that needs this frame to hold stops the animation first.
void QtPanelWindow::setFrame(const Rect& frame) {
    window_->setGeometry(qtRectFromScreen(frame));
}

void QtPanelWindow::animateFrame(const Rect& frame, double seconds, std::function<void()> completion) {
    // A replaced move ends where it got to, without its completion.
    stopAnimation();
    // Must come after stopAnimation, which clears the member, and before start.
    completion_ = std::move(completion);
    // Seconds become whole milliseconds, with negatives taken as zero: 0.25 gives 250.
    animation_->setDuration(static_cast<int>(std::lround(std::max(0.0, seconds) * 1000)));
    animation_->setStartValue(window_->geometry());
    animation_->setEndValue(qtRectFromScreen(frame));
    animation_->start();
}

void QtPanelWindow::stopAnimation() {
    // Cleared before the stop, so a finished signal raised by stopping finds nothing to call.
    completion_ = nullptr;
    animation_->stop();
}

void QtPanelWindow::orderFront() {
    showWithNoticesAfter(*window_, [this] {
        window_->show();
        // Brings forward a window that is already visible, for which show does nothing.
        window_->raise();
    });
}

void QtPanelWindow::orderOut() {
    stopAnimation();
    window_->hide();
    // Only a window made by hostingBar has this pointer set, so other panels leave the kept layers
    // alone.
    if (barView_ != nullptr) BarPainting::dropKeptLayers();
}

bool QtPanelWindow::isVisible() const {
    return window_->isVisible();
}

void QtPanelWindow::setDarkAppearance(bool dark) {
    if (!dark) {
        // An empty palette drops the override, and the widget goes back to its default colours.
        window_->setPalette(QPalette());
        return;
    }
    // Qt derives a full palette from these button and window colours; the text roles are then set
    // to white over it.
    QPalette palette(QColor(0x2b, 0x2b, 0x2e), QColor(0x1e, 0x1e, 0x20));
    palette.setColor(QPalette::WindowText, Qt::white);
    palette.setColor(QPalette::Text, Qt::white);
    palette.setColor(QPalette::ButtonText, Qt::white);
    window_->setPalette(palette);
}

} // namespace velmo
