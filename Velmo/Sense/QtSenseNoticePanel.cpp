/*
 * Shows a short notice in a capsule that fades in, stays a while and fades out, with an optional
 * button that runs an action. `show` builds the widgets on first use, fills and places them, then
 * starts the fade-in and the hide timer together; the timer leads to `fadeOut`, whose end leads to
 * `hide`. One animation serves both fades, and `fadingOut_` tells their ends apart. A button click
 * skips the fade: it runs the action and hides at once.
 */
#include "Velmo/Sense/QtSenseNoticePanel.h"

#include "Locale/L10n.h"
#include "Velmo/Bar/DesktopLook.h"
#include "Velmo/Bar/IconView.h"
#include "Velmo/Bar/QtPanelWindow.h"
#include "Velmo/Bar/SurfaceShaping.h"
#include "VelmoLogic/Sense/NoticePlacement.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

namespace velmo {

namespace {

constexpr int fadeInMilliseconds = 120;
constexpr int fadeOutMilliseconds = 250;

// The notice's symbol, drawn from the program's symbol catalogue in the notice's green.
class SymbolWidget : public QWidget {
public:
    using QWidget::QWidget;
    void setSymbol(const QString& name) {
        name_ = name;
        update();
    }
    const QString& symbol() const { return name_; }
    QSize sizeHint() const override { return {side, side}; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Centres the symbol when the layout gives more room than it asks for: in a widget 20 wide
        // it starts at (20 - 14) / 2 = 3.
        const QRectF box((width() - side) / 2.0, (height() - side) / 2.0, side, side);
        drawSymbol(painter, name_.toStdString(), box, QColor(0x34, 0xC7, 0x59));
    }

private:
    static constexpr int side = 14;
    QString name_;
};

// The capsule: the window's colour with a faint outline, 4 points inside the window.
class NoticeWidget : public QWidget {
public:
    // Starts out deaf to the mouse; `setContent` lifts that for a notice with an action and
    // restores it for one without.
    NoticeWidget()
        : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                               Qt::WindowDoesNotAcceptFocus | Qt::WindowTransparentForInput) {
        setAttribute(Qt::WA_TranslucentBackground);
        setAttribute(Qt::WA_ShowWithoutActivating);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        SurfaceShaping::attach(this, {});
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The extra 0.25 is half the pen's width, so the outline's outer edge lies exactly 4
        // points inside the window. A window 37 high gives a capsule 28.5 high with a radius of
        // 14.25.
        const QRectF capsule = QRectF(rect()).adjusted(4.25, 4.25, -4.25, -4.25);
        const qreal radius = std::min(capsule.height() / 2, qreal(99));
        QColor outline = palette().color(QPalette::WindowText);
        outline.setAlphaF(0.3f);
        painter.setPen(QPen(outline, 0.5));
        painter.setBrush(palette().color(QPalette::Window));
        painter.drawRoundedRect(capsule, radius, radius);
    }
};

} // namespace

QtSenseNoticePanel::QtSenseNoticePanel() = default;

QtSenseNoticePanel::~QtSenseNoticePanel() = default;

// Everything made here is a child of `window_`, which owns it, so the raw pointers are valid just
// as long as the window. The connections take the window as context and end with it.
void QtSenseNoticePanel::make() {
    window_ = std::make_unique<NoticeWidget>();
    symbol_ = new SymbolWidget(window_.get());
    text_ = new QLabel(window_.get());
    text_->setWordWrap(false);
    QFont font = QGuiApplication::font();
    font.setPointSizeF(12);
    font.setWeight(QFont::Medium);
    text_->setFont(font);
    text_->setAlignment(Qt::AlignLeading | Qt::AlignVCenter);
    auto* layout = new QHBoxLayout(window_.get());
    layout->setSpacing(6);
    // 12 × 7 inside the capsule, the capsule 4 inside the window.
    layout->setContentsMargins(16, 11, 16, 11);
    layout->addWidget(symbol_);
    layout->addWidget(text_);
    // "·" and the action's button, only for a notice with an action.
    dot_ = new QLabel(QStringLiteral("\u00B7"), window_.get());
    button_ = new QPushButton(window_.get());
    button_->setFlat(true);
    button_->setFocusPolicy(Qt::NoFocus);
    button_->setCursor(Qt::PointingHandCursor);
    QFont bold = font;
    bold.setWeight(QFont::DemiBold);
    button_->setFont(bold);
    button_->setStyleSheet(
        QStringLiteral("QPushButton { border: none; padding: 0; background: transparent; }"));
    layout->addWidget(dot_);
    layout->addWidget(button_);
    dot_->hide();
    button_->hide();
    QObject::connect(button_, &QPushButton::clicked, window_.get(), [this] { runAction(); });
    hideTimer_ = new QTimer(window_.get());
    hideTimer_->setSingleShot(true);
    QObject::connect(hideTimer_, &QTimer::timeout, window_.get(), [this] { fadeOut(); });
    fade_ = new QPropertyAnimation(window_.get(), "windowOpacity", window_.get());
    // `finished` comes when a fade runs to its end, not when `stop` cuts it short. The fade-in
    // ends here too, with `fadingOut_` false, and must leave the notice up.
    QObject::connect(fade_, &QPropertyAnimation::finished, window_.get(), [this] {
        if (fadingOut_) hide();
    });
}

void QtSenseNoticePanel::setContent(const std::string& text, const std::string& symbol,
                                    const std::string& actionTitle, std::function<void()> action) {
    // The desktop's light or dark look as it is now (the toolkit's own palette stays light on a
    // dark desktop): the capsule, its text and symbol, the dimmed dot and the accent button.
    const QPalette look = DesktopLook::palette(DesktopLook::dark());
    window_->setPalette(look);
    QPalette secondary = look;
    QColor dim = look.color(QPalette::WindowText);
    dim.setAlphaF(0.55f);
    secondary.setColor(QPalette::WindowText, dim);
    dot_->setPalette(secondary);
    QPalette accent = look;
    accent.setColor(QPalette::ButtonText, look.color(QPalette::Highlight));
    button_->setPalette(accent);
    window_->setLayoutDirection(L10n::isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight);
    static_cast<SymbolWidget*>(symbol_)->setSymbol(QString::fromStdString(symbol));
    text_->setText(QString::fromStdString(text));
    window_->setAccessibleName(QString::fromStdString(text));
    // A title without an action shows no button, and the notice keeps letting the mouse through.
    const bool acts = !actionTitle.empty() && action;
    // Replacing the held action on each call keeps a notice from running the action of the one
    // before.
    action_ = acts ? std::move(action) : nullptr;
    button_->setText(QString::fromStdString(actionTitle));
    button_->setAccessibleName(QString::fromStdString(actionTitle));
    dot_->setVisible(acts);
    button_->setVisible(acts);
    window_->setAttribute(Qt::WA_TransparentForMouseEvents, !acts);
    // Changing a window flag makes Qt hide the window, so `show` fills in the content before it
    // calls `window_->show()`.
    window_->setWindowFlag(Qt::WindowTransparentForInput, !acts);
    window_->adjustSize();
}

void QtSenseNoticePanel::show(const std::string& text, const std::string& symbol, const Rect& anchor,
                              const Rect& visible, std::chrono::milliseconds shownFor,
                              const std::string& actionTitle, std::function<void()> action) {
    if (!window_) make();
    setContent(text, symbol, actionTitle, std::move(action));
    // The size hint depends on the text and on whether the button shows, so it is read after
    // `setContent`.
    const QSize hint = window_->sizeHint();
    const Rect frame = NoticePlacement::frame(
        {static_cast<double>(hint.width()), static_cast<double>(hint.height())}, anchor, visible);
    window_->setGeometry(qtRectFromScreen(frame));
    // A notice may still be up or fading out from an earlier call. Its timer would cut the new one
    // short, and a `fadingOut_` left true would hide it as soon as its fade-in ended.
    hideTimer_->stop();
    fade_->stop();
    fadingOut_ = false;
    // Fully transparent before it is shown, so it doesn't flash at full opacity ahead of the fade.
    window_->setWindowOpacity(0);
    window_->show();
    window_->raise();
    fade_->setDuration(fadeInMilliseconds);
    fade_->setStartValue(0.0);
    fade_->setEndValue(1.0);
    fade_->start();
    // The time shown includes the fade-in: with 2000 ms the notice is opaque from 120 ms, starts
    // to fade at 2000 and is gone at about 2250.
    hideTimer_->start(static_cast<int>(shownFor.count()));
}

void QtSenseNoticePanel::runAction() {
    // Taken out before it runs, so `action_` is already empty during the call and a second click
    // meanwhile runs nothing. The explicit null is needed because a moved-from `std::function` has
    // an unspecified value.
    auto action = std::move(action_);
    action_ = nullptr;
    if (action) action();
    hide();
}

void QtSenseNoticePanel::fadeOut() {
    fade_->stop();
    fade_->setDuration(fadeOutMilliseconds);
    // Starts from the present opacity, so a timer that fires during the fade-in causes no jump to
    // full.
    fade_->setStartValue(window_->windowOpacity());
    fade_->setEndValue(0.0);
    fadingOut_ = true;
    fade_->start();
}

void QtSenseNoticePanel::hide() {
    if (!window_) return;
    hideTimer_->stop();
    fadingOut_ = false;
    fade_->stop();
    // Clearing the content also releases the action and whatever it captured, and puts the window
    // back to letting the mouse through.
    setContent("", "checkmark.circle.fill", {}, {});
    window_->hide();
}

QString QtSenseNoticePanel::text() const {
    return text_ ? text_->text() : QString();
}

// Empty only until the first notice; after `hide` it gives the checkmark's name, while `text` is
// empty again.
QString QtSenseNoticePanel::symbol() const {
    return symbol_ ? static_cast<const SymbolWidget*>(symbol_)->symbol() : QString();
}

} // namespace velmo
