#pragma once

// The tray item over QSystemTrayIcon (a StatusNotifierItem with its menu on D-Bus where the session
// has a watcher, else an XEmbed icon) and the application icon. It shows the tray menu's items and
// looks as they are: a chosen command is handed back on the next turn of the event loop, so the
// menu the command rebuilds is never the one still delivering the click. Without a tray host the
// program stays iconless. The window icon is drawn once, at the sizes X11 windows take it in, and
// kept out of Qt's pixmap cache: making a window never sets off the cache's upkeep timer, which
// would wake the program at rest. Main thread only.

#include "Velmo/Shell/StatusMenu.h"

#include <functional>
#include <memory>

class QMenu;
class QSystemTrayIcon;
class QObject;

namespace velmo {

class QtStatusItem : public ShellView {
public:
    QtStatusItem();
    ~QtStatusItem() override;
    QtStatusItem(const QtStatusItem&) = delete;
    QtStatusItem& operator=(const QtStatusItem&) = delete;

    // Called each time the menu is about to open, before it shows.
    std::function<void()> onMenuWillOpen;
    // Called when the desktop's palette or theme changed.
    std::function<void()> onAppearanceChanged;

    void showStatusItem() override;
    void setStatusMenu(const std::vector<StatusMenuItem>& menu) override;
    void setStatusLook(StatusIconLook look) override;
    void setApplicationIcon(bool dark) override;

    bool visibleInTray() const;
    QMenu* menu() const { return menu_.get(); }

private:
    std::unique_ptr<QMenu> menu_;
    std::unique_ptr<QSystemTrayIcon> tray_;
    std::unique_ptr<QObject> appearanceFilter_;
    StatusIconLook look_ = StatusIconLook::normal;
};

} // namespace velmo
