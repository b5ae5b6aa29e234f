#pragma once

// The tray item's menu and icon as plain values: the tray menu (TrayMenu) builds them, the tray
// view shows them as they are and hands the chosen command back. Main thread only.

#include <functional>
#include <string>
#include <vector>

namespace velmo {

// The three looks of the tray icon: the program's mark, the same mark dimmed (switched off), and a
// warning triangle (no accessibility: selections cannot be read).
enum class StatusIconLook { normal, dimmed, warning };

struct StatusMenuItem {
    enum class Kind { command, separator };
    Kind kind = Kind::command;
    // What the item is, for the tray menu and for tests ("enabled", "quit", "senseLog.clear", ...).
    std::string role;
    std::string title;
    bool enabled = true;
    bool hidden = false;
    bool checkable = false;
    bool checked = false;
    // The key that chooses the item while the menu is open, in the form "Ctrl+Q"; empty for none.
    std::string shortcut;
    // Nothing for a line that only informs.
    std::function<void()> action;
    std::vector<StatusMenuItem> submenu;

    static StatusMenuItem separator() {
        StatusMenuItem item;
        item.kind = Kind::separator;
        return item;
    }
};

// Shows the tray item and the application icon. Implemented by the Qt tray view; tests record.
class ShellView {
public:
    virtual ~ShellView() = default;
    // Puts the item in the tray; without a tray host the program stays iconless.
    virtual void showStatusItem() = 0;
    // Replaces the whole menu.
    virtual void setStatusMenu(const std::vector<StatusMenuItem>& menu) = 0;
    virtual void setStatusLook(StatusIconLook look) = 0;
    // The dark variant of the application icon, or the normal one.
    virtual void setApplicationIcon(bool dark) = 0;
};

} // namespace velmo
