/*
 * Plays a short poof drawing in a click-through window of its own. The outer class only forwards
 * to a private widget, which holds the current view, if there is one, and a timer that keeps
 * repainting it. The item has to be hosted before the puff is started, since starting without a
 * view does nothing. Ordering out hides the widget, stops the timer and drops the view.
 */
#include "Velmo/Bar/QtPoofWindow.h"

#include "Velmo/Bar/PoofView.h"
#include "Velmo/Bar/QtPanelWindow.h"
#include "Velmo/Bar/SurfaceShaping.h"

#include <QPainter>
#include <QTimer>
#include <QWidget>
#include <chrono>
#include <optional>

namespace velmo {

namespace {

// A steady clock never jumps when the system time is changed, so elapsed times stay right.
// Hosting, starting, the timer and painting must share it for their times to be comparable.
double secondsNow() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

} // namespace

class QtPoofWindow::Surface : public QWidget {
public:
    Surface(const Platform::DesktopPreferences& preferences, const IconImageStore& icons)
        : preferences_(preferences), icons_(icons) {
        setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                       Qt::WindowDoesNotAcceptFocus | Qt::X11BypassWindowManagerHint |
                       Qt::WindowTransparentForInput);
        setAttribute(Qt::WA_ShowWithoutActivating);
        setAttribute(Qt::WA_X11DoNotAcceptFocus);
        setAttribute(Qt::WA_TranslucentBackground);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
        SurfaceShaping::attach(this, {});
        frames_.setInterval(16);
        QObject::connect(&frames_, &QTimer::timeout, this, [this] {
            // Requested before the running check, so one more repaint follows the tick that stops
            // the timer and the last state reaches the screen.
            update();
            if (!view_ || !view_->running(secondsNow())) frames_.stop();
        });
    }

    void host(const BarItem& item, bool reduce, bool tiles) {
        // Replaces a view left from an earlier item. The token is 0 while the item waits, and
        // start moves it to 1.
        view_.emplace(item, reduce, tiles);
        tiles_ = tiles;
        view_->setToken(0, secondsNow());
        update();
    }

    void start() {
        if (!view_) return;
        view_->setToken(1, secondsNow());
        frames_.start();
        update();
    }

    void clear() {
        frames_.stop();
        view_.reset();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        // With no view the translucent widget paints nothing.
        if (!view_) return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Read again for each paint, so a changed preference shows from the next frame.
        const auto environment = BarEnvironment::read(preferences_, BarAppearance::Theme::glass, tiles_);
        view_->draw(painter, QRectF(rect()), secondsNow(), environment, icons_);
    }

private:
    // Both are references, so the preferences and the icon store must outlive the window.
    const Platform::DesktopPreferences& preferences_;
    const IconImageStore& icons_;
    std::optional<PoofView> view_;
    bool tiles_ = true;
    QTimer frames_;
};

QtPoofWindow::QtPoofWindow(const Platform::DesktopPreferences& preferences, const IconImageStore& icons)
    : surface_(std::make_unique<Surface>(preferences, icons)) {}

// Defined here, where Surface is complete; the unique_ptr in the header sees only its declaration
// and could not delete it there.
QtPoofWindow::~QtPoofWindow() = default;

void QtPoofWindow::host(const BarItem& item, bool reduceMotion, bool colorTiles) {
    surface_->host(item, reduceMotion, colorTiles);
}

void QtPoofWindow::startPuff() {
    surface_->start();
}

void QtPoofWindow::setFrame(const Rect& frame) {
    surface_->setGeometry(qtRectFromScreen(frame));
    // Paints at once, where update would wait for the event loop.
    surface_->repaint();
}

void QtPoofWindow::orderFront() {
    surface_->show();
    surface_->raise();
}

void QtPoofWindow::orderOutAndClear() {
    surface_->hide();
    surface_->clear();
}

QWidget* QtPoofWindow::widget() const {
    return surface_.get();
}

} // namespace velmo
