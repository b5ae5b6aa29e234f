#include "Velmo/Shell/QtUpkeepServices.h"

#include "Velmo/Bar/DesktopLook.h"
#include "Velmo/Bar/IconView.h"

#include <QApplication>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QWidget>

namespace velmo {

namespace {

// Return and Enter end nothing in the confirmation: a stray key press must not install.
class SwallowReturn : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                event->accept();
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }
};

// The notice's symbol: 14 points of the symbol catalogue's drawing in the notices' green.
constexpr int symbolSide = 14;
const QColor symbolColor(0x34, 0xC7, 0x59);

double primaryHeight() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry().height() : 0;
}

} // namespace

bool QtInstallConfirmation::confirm(const InstallQuestion& question) {
    QMessageBox box;
    box.setIcon(QMessageBox::Warning);
    box.setText(QString::fromStdString(question.message));
    box.setInformativeText(QString::fromStdString(question.informative));
    QPushButton* cancel =
        box.addButton(QString::fromStdString(question.cancelTitle), QMessageBox::RejectRole);
    QPushButton* accept =
        box.addButton(QString::fromStdString(question.confirmTitle), QMessageBox::AcceptRole);
    // Qt would pick the accepting button as the default; neither button may be one.
    for (QPushButton* button : {cancel, accept}) {
        button->setAutoDefault(false);
        button->setDefault(false);
    }
    box.setEscapeButton(cancel);
    box.setWindowFlag(Qt::WindowStaysOnTopHint, true);
    SwallowReturn filter;
    box.installEventFilter(&filter);
    for (QPushButton* button : {cancel, accept})
        button->installEventFilter(&filter);
    DesktopLook::apply(box);
    if (onShown) {
        QTimer::singleShot(0, &box, [this, &box] { onShown(box); });
    }
    box.show();
    box.raise();
    box.activateWindow();
    box.exec();
    return box.clickedButton() == accept;
}

struct QtActionNotice::Parts {
    QLabel* symbol = nullptr;
    QLabel* text = nullptr;
    QPushButton* button = nullptr;
    QTimer* timer = nullptr;
    std::function<void()> action;
};

QtActionNotice::QtActionNotice() : window_(std::make_unique<QWidget>()), parts_(std::make_unique<Parts>()) {
    window_->setWindowFlags(Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                            Qt::WindowDoesNotAcceptFocus);
    window_->setAttribute(Qt::WA_ShowWithoutActivating);
    auto* layout = new QHBoxLayout(window_.get());
    layout->setContentsMargins(12, 6, 6, 6);
    parts_->symbol = new QLabel(window_.get());
    parts_->symbol->setFixedSize(symbolSide, symbolSide);
    layout->addWidget(parts_->symbol);
    parts_->text = new QLabel(window_.get());
    parts_->button = new QPushButton(window_.get());
    parts_->button->setFocusPolicy(Qt::NoFocus);
    layout->addWidget(parts_->text);
    layout->addWidget(parts_->button);
    parts_->timer = new QTimer(window_.get());
    parts_->timer->setSingleShot(true);
    QObject::connect(parts_->timer, &QTimer::timeout, window_.get(), [this] { hide(); });
    QObject::connect(parts_->button, &QPushButton::clicked, window_.get(), [this] { clickAction(); });
}

QtActionNotice::~QtActionNotice() = default;

void QtActionNotice::show(const std::string& text, const std::string& symbol, const std::string& actionTitle,
                          std::function<void()> action, const Rect& anchor, const Rect& visibleFrame,
                          std::chrono::milliseconds shownFor) {
    const qreal ratio = window_->devicePixelRatioF();
    QPixmap drawing(QSize(symbolSide, symbolSide) * ratio);
    drawing.setDevicePixelRatio(ratio);
    drawing.fill(Qt::transparent);
    bool drawn = false;
    {
        QPainter painter(&drawing);
        painter.setRenderHint(QPainter::Antialiasing);
        drawn = drawSymbol(painter, symbol, QRectF(0, 0, symbolSide, symbolSide), symbolColor);
    }
    // A symbol the catalogue cannot draw leaves no gap before the text.
    parts_->symbol->setPixmap(drawing);
    parts_->symbol->setVisible(drawn);
    parts_->text->setText(QString::fromStdString(text));
    parts_->button->setText(QString::fromStdString(actionTitle));
    parts_->action = std::move(action);
    window_->adjustSize();
    const QSize size = window_->size();
    // Centred under the anchor, kept inside the visible frame; screen space has y upwards.
    double x = anchor.x + anchor.width / 2 - size.width() / 2.0;
    double y = anchor.y - 8 - size.height();
    if (visibleFrame.width > 0 && visibleFrame.height > 0) {
        x = std::clamp(x, visibleFrame.x + 4,
                       std::max(visibleFrame.x + 4, visibleFrame.x + visibleFrame.width - 4 - size.width()));
        y = std::clamp(
            y, visibleFrame.y + 4,
            std::max(visibleFrame.y + 4, visibleFrame.y + visibleFrame.height - 4 - size.height()));
    }
    window_->move(static_cast<int>(x), static_cast<int>(primaryHeight() - y - size.height()));
    window_->show();
    parts_->timer->start(static_cast<int>(shownFor.count()));
}

void QtActionNotice::hide() {
    parts_->timer->stop();
    window_->hide();
}

void QtActionNotice::clickAction() {
    auto action = std::move(parts_->action);
    parts_->action = nullptr;
    if (action) action();
    hide();
}

bool QtOwnWindows::contain(Point point) {
    const QPoint at(static_cast<int>(point.x), static_cast<int>(primaryHeight() - point.y));
    for (const QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->isVisible() && widget->frameGeometry().contains(at)) return true;
    }
    return false;
}

} // namespace velmo
