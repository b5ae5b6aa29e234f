#include "Velmo/Shell/QtStatusItem.h"

#include "Velmo/Bar/DesktopLook.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QIcon>
#include <QIconEngine>
#include <QImage>
#include <QKeySequence>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>
#include <QSystemTrayIcon>
#include <QTimer>
#include <algorithm>
#include <vector>

static void initialiseIcons() {
    Q_INIT_RESOURCE(velmo_icons);
}

namespace velmo {

namespace {

QIcon namedIcon(const char* name) {
    return QIcon(QString(":/velmo/") + name + ".svg");
}

// An icon drawn once at a few sizes and handed out as drawn, in every mode and state (the window
// icon is only ever shown as it is), scaled from the nearest larger size for other sizes. Qt's own
// engines keep what they hand out in the process-wide pixmap cache, whose upkeep timer then wakes
// the program every 10 to 30 s until the cache has drained; the window icon is asked for by every
// window the program makes, the bar's and the sense surfaces' included.
class DrawnIconEngine : public QIconEngine {
public:
    // `drawn` from the smallest to the largest, none empty.
    explicit DrawnIconEngine(std::vector<QPixmap> drawn) : drawn_(std::move(drawn)) {}

    QIconEngine* clone() const override { return new DrawnIconEngine(drawn_); }
    QString key() const override { return QStringLiteral("velmo-drawn"); }

    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override {
        QList<QSize> sizes;
        for (const auto& pixmap : drawn_)
            sizes.push_back(pixmap.size());
        return sizes;
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode, QIcon::State) override {
        const auto covering = std::find_if(drawn_.begin(), drawn_.end(), [&](const QPixmap& pixmap) {
            return pixmap.width() >= size.width() && pixmap.height() >= size.height();
        });
        const QPixmap& source = covering != drawn_.end() ? *covering : drawn_.back();
        if (source.size() == size) return source;
        return source.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    }

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
        painter->drawPixmap(rect, pixmap(rect.size(), mode, state));
    }

private:
    std::vector<QPixmap> drawn_;
};

// The sizes an X11 window's icon is given in when its icon names none.
constexpr int windowIconSides[] = {16, 32, 64, 128};

QIcon windowIcon(const char* name) {
    QSvgRenderer renderer(QString(":/velmo/") + name + ".svg");
    std::vector<QPixmap> drawn;
    for (const int side : windowIconSides) {
        QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        renderer.render(&painter);
        painter.end();
        drawn.push_back(QPixmap::fromImage(image));
    }
    return QIcon(new DrawnIconEngine(std::move(drawn)));
}

QIcon lookIcon(StatusIconLook look) {
    switch (look) {
    case StatusIconLook::warning:
        return namedIcon("StatusWarning");
    case StatusIconLook::dimmed: {
        // The same mark as drawn for a disabled control: the tray shows it greyed out, still clickable.
        QIcon mark = namedIcon("MenuBarIcon");
        QIcon dimmed;
        for (int size : {16, 22, 24, 32, 48})
            dimmed.addPixmap(mark.pixmap(size, size, QIcon::Disabled));
        return dimmed;
    }
    case StatusIconLook::normal:
        break;
    }
    return namedIcon("MenuBarIcon");
}

void fill(QMenu& menu, const std::vector<StatusMenuItem>& items) {
    for (QAction* old : menu.actions()) {
        menu.removeAction(old);
        if (old->parent() == &menu) old->deleteLater();
    }
    for (const auto& item : items) {
        if (item.kind == StatusMenuItem::Kind::separator) {
            auto* separator = new QAction(&menu);
            separator->setSeparator(true);
            menu.addAction(separator);
            continue;
        }
        auto* action = new QAction(QString::fromStdString(item.title), &menu);
        action->setEnabled(item.enabled);
        action->setVisible(!item.hidden);
        action->setCheckable(item.checkable);
        action->setChecked(item.checked);
        action->setObjectName(QString::fromStdString(item.role));
        if (!item.shortcut.empty()) action->setShortcut(QKeySequence(QString::fromStdString(item.shortcut)));
        if (!item.submenu.empty() || item.role == "senseLog") {
            auto* submenu = new QMenu(&menu);
            fill(*submenu, item.submenu);
            action->setMenu(submenu);
            QObject::connect(action, &QObject::destroyed, submenu, &QObject::deleteLater);
        }
        if (item.action) {
            QObject::connect(action, &QAction::triggered, &menu,
                             [run = item.action] { QTimer::singleShot(0, run); });
        }
        menu.addAction(action);
    }
}

// Takes every action out of a menu and its submenus. A menu shown by the tray over D-Bus holds a
// platform item for each of its actions, which goes only when its action leaves the menu: a menu
// destroyed with its actions still in it leaves those items, and what they hold, behind.
void empty(QMenu& menu) {
    for (QAction* action : menu.actions()) {
        if (QMenu* submenu = action->menu()) empty(*submenu);
    }
    menu.clear();
}

class AppearanceFilter : public QObject {
public:
    explicit AppearanceFilter(std::function<void()>& changed) : changed_(changed) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == qApp &&
            (event->type() == QEvent::ApplicationPaletteChange || event->type() == QEvent::ThemeChange) &&
            changed_)
            changed_();
        return false;
    }

private:
    std::function<void()>& changed_;
};

} // namespace

QtStatusItem::QtStatusItem() : menu_(std::make_unique<QMenu>()) {
    initialiseIcons();
    QObject::connect(menu_.get(), &QMenu::aboutToShow, menu_.get(), [this] {
        if (onMenuWillOpen) onMenuWillOpen();
        // The desktop's scheme as it is now: the menu is filled anew for each opening.
        DesktopLook::apply(*menu_);
    });
    appearanceFilter_ = std::make_unique<AppearanceFilter>(onAppearanceChanged);
    qApp->installEventFilter(appearanceFilter_.get());
}

QtStatusItem::~QtStatusItem() {
    if (qApp) qApp->removeEventFilter(appearanceFilter_.get());
    tray_.reset();
    empty(*menu_);
}

void QtStatusItem::showStatusItem() {
    if (tray_) return;
    tray_ = std::make_unique<QSystemTrayIcon>(lookIcon(look_));
    tray_->setToolTip("Velmo");
    tray_->setContextMenu(menu_.get());
    // A left click opens the same menu, as the only way into the program.
    QObject::connect(tray_.get(), &QSystemTrayIcon::activated, menu_.get(),
                     [this](QSystemTrayIcon::ActivationReason reason) {
                         if (reason == QSystemTrayIcon::Trigger) menu_->popup(QCursor::pos());
                     });
    if (QSystemTrayIcon::isSystemTrayAvailable()) tray_->show();
}

void QtStatusItem::setStatusMenu(const std::vector<StatusMenuItem>& menu) {
    fill(*menu_, menu);
}

void QtStatusItem::setStatusLook(StatusIconLook look) {
    if (look == look_ && tray_) return;
    look_ = look;
    if (tray_) tray_->setIcon(lookIcon(look));
}

void QtStatusItem::setApplicationIcon(bool dark) {
    QApplication::setWindowIcon(windowIcon(dark ? "AppIconDark" : "AppIcon"));
}

bool QtStatusItem::visibleInTray() const {
    return tray_ && tray_->isVisible();
}

} // namespace velmo
