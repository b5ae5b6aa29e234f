#include "Velmo/Shell/QtStatusItem.h"

#include "Velmo/Bar/DesktopLook.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QIcon>
#include <QKeySequence>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QTimer>

static void initialiseIcons() {
    Q_INIT_RESOURCE(velmo_icons);
}

namespace velmo {

namespace {

QIcon namedIcon(const char* name) {
    return QIcon(QString(":/velmo/") + name + ".svg");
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
    QApplication::setWindowIcon(namedIcon(dark ? "AppIconDark" : "AppIcon"));
}

bool QtStatusItem::visibleInTray() const {
    return tray_ && tray_->isVisible();
}

} // namespace velmo
