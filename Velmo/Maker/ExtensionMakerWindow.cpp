/*
 * Hosts the maker view in a top-level window and gives the rest of the program a thin port to it.
 * Theme changes and desktop changes both end in desktopChanged, which works out dark or light from
 * the model's theme and the desktop, sets the palette and passes the desktop's state to the view.
 * Layout requests from the content end in fit, which makes the window taller but never shorter.
 * The port owns its window for its whole life and forwards its calls to it.
 */
#include "Velmo/Maker/ExtensionMakerWindow.h"

#include "Locale/L10n.h"
#include "Platform/DesktopPreferences.h"
#include "Velmo/Bar/QtPanelWindow.h"
#include "Velmo/Maker/ExtensionMakerView.h"
#include "Velmo/Settings/SettingsWidgets.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPalette>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

namespace velmo {

namespace {

// Starts from the application's palette and replaces just the roles set here, so others such as
// Highlight keep the application's colours. Placeholder text is the text colour at alpha 0x60, 96
// of 255 or about 38 %.
QPalette schemePalette(bool dark) {
    QPalette palette = QApplication::palette();
    if (!dark) {
        palette.setColor(QPalette::Window, QColor(0xf2, 0xf2, 0xf4));
        palette.setColor(QPalette::WindowText, QColor(0x1d, 0x1d, 0x1f));
        palette.setColor(QPalette::Base, Qt::white);
        palette.setColor(QPalette::Text, QColor(0x1d, 0x1d, 0x1f));
        palette.setColor(QPalette::Button, QColor(0xfb, 0xfb, 0xfd));
        palette.setColor(QPalette::ButtonText, QColor(0x1d, 0x1d, 0x1f));
        palette.setColor(QPalette::PlaceholderText, QColor(0x1d, 0x1d, 0x1f, 0x60));
        return palette;
    }
    const QColor text(0xe8, 0xe8, 0xec);
    palette.setColor(QPalette::Window, QColor(0x1e, 0x1f, 0x23));
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::Base, QColor(0x26, 0x27, 0x2c));
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::Button, QColor(0x33, 0x34, 0x3a));
    palette.setColor(QPalette::ButtonText, text);
    palette.setColor(QPalette::PlaceholderText, QColor(0xe8, 0xe8, 0xec, 0x60));
    return palette;
}

} // namespace

// The order counts: the view must exist before desktopChanged, which calls into it, and the size
// must be set before the window is centred by its own rect. The model is held by reference and
// `desktop`, which may be null, by pointer, so both must outlive the window.
ExtensionMakerWindow::ExtensionMakerWindow(ExtensionMakerModel& model,
                                           const Platform::DesktopPreferences* desktop, QWidget* parent)
    : QWidget(parent, Qt::Window), model_(model), desktop_(desktop) {
    setWindowTitle(QString::fromStdString(L10n::t("extensions.make.title")));
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSizeConstraint(QLayout::SetMinimumSize);
    view_ = new ExtensionMakerView(model_, this);
    stack->addWidget(view_);
    resize(560, 420);
    // windowHandle() is null until a native window exists; a press before then gets false and is
    // handled as an ordinary one.
    beginMove = [this] { return windowHandle() != nullptr && windowHandle()->startSystemMove(); };
    desktopChanged();
    if (auto* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

bool ExtensionMakerWindow::isDark() const {
    switch (model_.theme.get()) {
    case BarAppearance::Theme::midnight:
        return true;
    case BarAppearance::Theme::chrome:
        return false;
    // These two leave the switch for the desktop check below, where having no desktop counts as
    // light.
    case BarAppearance::Theme::automatic:
    case BarAppearance::Theme::glass:
        break;
    }
    return desktop_ != nullptr && desktop_->prefersDark();
}

void ExtensionMakerWindow::desktopChanged() {
    const bool dark = isDark();
    SettingsWidgets::applyScheme(*this, schemePalette(dark));
    // The view is told the desktop's own scheme, which can differ from the window's: under
    // midnight on a light desktop the palette is dark while systemDark is false.
    const bool systemDark = desktop_ != nullptr && desktop_->prefersDark();
    view_->setDesktop(systemDark, desktop_ != nullptr && desktop_->reduceMotion(),
                      QApplication::palette().color(QPalette::Highlight));
}

// Both values go into the model before desktopChanged runs, because isDark reads the theme back
// from there.
void ExtensionMakerWindow::applyTheme(BarAppearance::Theme theme, bool colorTiles) {
    if (model_.theme.get() != theme) model_.theme.set(theme);
    model_.colorTiles.set(colorTiles);
    desktopChanged();
}

bool ExtensionMakerWindow::event(QEvent* event) {
    const bool handled = QWidget::event(event);
    // The second fit waits for the event loop; with `this` as its context it is dropped if the
    // window is destroyed first.
    if (event->type() == QEvent::LayoutRequest) {
        fit();
        // Once the new content is polished its wrapped texts may need more height.
        QTimer::singleShot(0, this, [this] { fit(); });
    }
    return handled;
}

// Measures at the current width, since wrapped text needs more height in a narrower window. At 420
// high, content needing 500 makes the window 500, while content needing 300 leaves it at 420, so a
// larger size chosen by the user stays.
void ExtensionMakerWindow::fit() {
    QLayout* stack = layout();
    const int needed =
        stack->hasHeightForWidth() ? stack->totalHeightForWidth(width()) : stack->sizeHint().height();
    if (needed > height()) resize(width(), needed);
}

void ExtensionMakerWindow::mousePressEvent(QMouseEvent* event) {
    // Only presses no control took arrive here.
    if (event->button() == Qt::LeftButton && beginMove && beginMove()) {
        event->accept();
        return;
    }
    // Reached by other buttons, by an empty beginMove and by a move the window system refused.
    QWidget::mousePressEvent(event);
}

void ExtensionMakerWindow::closeEvent(QCloseEvent* event) {
    if (model_.phase.get() == ExtensionMakerModel::Phase::working) model_.cancel();
    event->accept();
}

QtMakerWindow::QtMakerWindow(ExtensionMakerModel& model, const Platform::DesktopPreferences* desktop)
    : window_(std::make_unique<ExtensionMakerWindow>(model, desktop)) {}

QtMakerWindow::~QtMakerWindow() = default;

bool QtMakerWindow::isVisible() const {
    return window_->isVisible();
}

bool QtMakerWindow::isActiveWindow() const {
    return window_->isActiveWindow();
}

void QtMakerWindow::bringForward() {
    window_->show();
    window_->raise();
    window_->activateWindow();
}

void QtMakerWindow::setTitle(const std::string& title) {
    window_->setWindowTitle(QString::fromStdString(title));
}

// Only the converted corner is used, hence the rectangle of 0 by 0; the window keeps its present
// size.
void QtMakerWindow::setTopLeft(Point topLeft) {
    // The window's own top-left, outside its frame: a move would ask for the frame's top-left, and
    // the window's later resizes (it grows to fit its content) ask again for its own, so a resize
    // that comes before the toolkit has heard where the window manager put it would make it jump.
    window_->setGeometry(
        QRect(qtRectFromScreen(Rect{topLeft.x, topLeft.y, 0, 0}).topLeft(), window_->size()));
}

void QtMakerWindow::applyTheme(BarAppearance::Theme theme, bool colorTiles) {
    window_->applyTheme(theme, colorTiles);
}

} // namespace velmo
