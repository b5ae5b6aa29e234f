/*
 * Keeps the tray menu as a vector of items and hands the whole vector to the view to show a
 * change. build makes the items; updateLook, refreshNotice and menuWillOpen then find single ones
 * by role, alter them in place and publish again, passing over a role that is not there. The
 * permission state and the accessibility settings found last are kept in members, so they survive
 * a rebuild. Actions made by command go through a shared Life, which the destructor clears.
 */
#include "Velmo/Shell/TrayMenu.h"

#include "Locale/L10n.h"
#include "Locale/Localizer.h"
#include "Settings/VelmoInfo.h"

#include <algorithm>

namespace velmo {

TrayMenu::TrayMenu(ShellView& view, AppController& controller, Platform::ApplicationFinder& applications,
                   Platform::URLOpener& opener, TrayMenuCommands commands)
    : view_(view), controller_(controller), applications_(applications), opener_(opener),
      commands_(std::move(commands)), life_(std::make_shared<Life>(Life{this})) {}

TrayMenu::~TrayMenu() {
    life_->menu = nullptr;
}

StatusMenuItem TrayMenu::command(std::string role, std::string title, void (TrayMenu::*action)()) {
    StatusMenuItem item;
    item.role = std::move(role);
    item.title = std::move(title);
    std::weak_ptr<Life> weak = life_;
    // The action holds the weak Life and the member pointer but not this, so copies of the item
    // may outlive the tray menu.
    item.action = [weak, action] {
        auto life = weak.lock();
        if (life && life->menu) (life->menu->*action)();
    };
    return item;
}

void TrayMenu::build() {
    std::vector<StatusMenuItem> menu;
    StatusMenuItem notice;
    notice.role = "notice";
    notice.title = SyncEditGate::unavailableNotice();
    notice.enabled = false;
    // The notice is put into the menu even when it is hidden, so refreshNotice can find it by role
    // and show it without a rebuild.
    notice.hidden = !controller_.session().editGate().cloudUnavailable;
    menu.push_back(std::move(notice));

    auto enabled = command("enabled", L10n::t("menu.enabled"), &TrayMenu::toggleEnabled);
    enabled.checkable = true;
    enabled.checked = controller_.session().settings().enabled;
    menu.push_back(std::move(enabled));
    auto settings = command("settings", L10n::t("menu.settings"), &TrayMenu::openSettings);
    settings.shortcut = "Ctrl+,";
    menu.push_back(std::move(settings));
    menu.push_back(command("snippet", L10n::t("menu.installSnippet"), &TrayMenu::installSnippet));
    // Shown while selections cannot be read through accessibility. The program switches the
    // session's accessibility on itself; what is left for the user is in the desktop's settings,
    // looked for as the menu opens.
    auto permission =
        command("permission", L10n::t("menu.openAccessibility"), &TrayMenu::openAccessibilitySettings);
    permission.hidden = permissionGranted_;
    permission.enabled = accessibilitySettings_.has_value();
    menu.push_back(std::move(permission));
    StatusMenuItem senseLog;
    // This is only the parent line. rebuildSenseLog fills its submenu and decides whether it is
    // shown when the menu opens.
    senseLog.role = "senseLog";
    senseLog.title = L10n::t("sense.log.menu");
    menu.push_back(std::move(senseLog));
    menu.push_back(StatusMenuItem::separator());

    StatusMenuItem version;
    version.role = "version";
    version.title = "Velmo " + std::string(VelmoInfo::version);
    version.enabled = false;
    menu.push_back(std::move(version));
    // The presence of the callback picks the line: a working command with it, a greyed text
    // without it, both under the same role.
    if (commands_.checkForUpdates) {
        menu.push_back(command("updates", L10n::t("menu.checkUpdates"), &TrayMenu::checkForUpdates));
    } else {
        StatusMenuItem updates;
        updates.role = "updates";
        updates.title = L10n::t("menu.updatesFromPackage");
        updates.enabled = false;
        menu.push_back(std::move(updates));
    }
    StatusMenuItem quit;
    quit.role = "quit";
    quit.title = L10n::t("menu.quit");
    quit.shortcut = "Ctrl+Q";
    // Quit takes the callback as it is, not through command, so it does not depend on the Life.
    quit.action = commands_.quit;
    menu.push_back(std::move(quit));

    menu_ = std::move(menu);
    publish();
}

// The pointer leads into menu_ and is dead once build replaces the vector, so it must not be kept.
// Submenu lines are not searched, only the top level.
StatusMenuItem* TrayMenu::item(const std::string& role) {
    auto found = std::find_if(menu_.begin(), menu_.end(),
                              [&](const StatusMenuItem& item) { return item.role == role; });
    return found == menu_.end() ? nullptr : &*found;
}

void TrayMenu::publish() {
    view_.setStatusMenu(menu_);
}

void TrayMenu::updateLook(bool granted) {
    permissionGranted_ = granted;
    bool enabled = controller_.session().settings().enabled;
    // A missing permission outranks the setting: without it the look is warning even when enabled
    // is false, and dimmed needs the permission granted and enabled false.
    look_ = !granted ? StatusIconLook::warning : enabled ? StatusIconLook::normal : StatusIconLook::dimmed;
    view_.setStatusLook(look_);
    if (auto* item = this->item("enabled")) item->checked = enabled;
    if (auto* item = this->item("permission")) item->hidden = granted;
    publish();
}

void TrayMenu::refreshNotice() {
    auto* notice = item("notice");
    if (!notice) return;
    bool hidden = !controller_.session().editGate().cloudUnavailable;
    // An unchanged notice ends here, so a call after each command does not hand the view the same
    // menu again.
    if (notice->hidden == hidden) return;
    notice->hidden = hidden;
    publish();
}

void TrayMenu::menuWillOpen() {
    rebuildSenseLog();
    if (auto* permission = item("permission"); permission && !permission->hidden) {
        // Looked up before publishing, so that the line's enabled state and what a click launches
        // come from the same search.
        accessibilitySettings_ = applications_.accessibilitySettings();
        permission->enabled = accessibilitySettings_.has_value();
    }
    publish();
}

void TrayMenu::rebuildSenseLog() {
    auto* item = this->item("senseLog");
    if (!item) return;
    item->hidden = !controller_.session().settings().sense.enabled;
    item->submenu.clear();
    const auto& entries = controller_.senseLog.entries;
    // Walks the log backwards, so its last entry stands on top: entries A, B, C give the lines C,
    // B, A.
    for (auto entry = entries.rbegin(); entry != entries.rend(); ++entry) {
        StatusMenuItem line;
        line.role = "senseLog.entry";
        line.title = entry->line(L10n::locale(), Localizer::shared());
        line.enabled = false;
        item->submenu.push_back(std::move(line));
    }
    if (entries.empty()) {
        StatusMenuItem empty;
        empty.role = "senseLog.empty";
        empty.title = L10n::t("sense.log.empty");
        empty.enabled = false;
        item->submenu.push_back(std::move(empty));
    }
    // The clear line is there for an empty log too, but greyed. The submenu then has three items:
    // the empty text, this separator and the clear line.
    item->submenu.push_back(StatusMenuItem::separator());
    auto clear = command("senseLog.clear", L10n::t("sense.log.clear"), &TrayMenu::clearSenseLog);
    clear.enabled = !entries.empty();
    item->submenu.push_back(std::move(clear));
}

void TrayMenu::refreshAfterCommand() {
    refreshNotice();
    if (commands_.refreshSettingsModel) commands_.refreshSettingsModel();
}

void TrayMenu::toggleEnabled() {
    // Edits a copy and saves that. updateLook then reads the session's settings afresh, so the
    // check mark and the icon show what the session holds, whatever came of the save.
    auto edited = controller_.session().settings();
    edited.enabled = !edited.enabled;
    (void)controller_.session().saveSettings(edited);
    updateLook();
    refreshAfterCommand();
}

void TrayMenu::openSettings() {
    if (commands_.showSettings) commands_.showSettings();
}

void TrayMenu::installSnippet() {
    controller_.installs().installSnippetFromClipboard();
    refreshAfterCommand();
}

void TrayMenu::checkForUpdates() {
    if (commands_.checkForUpdates) commands_.checkForUpdates();
}

void TrayMenu::openAccessibilitySettings() {
    // A refusal is the opener's to log; the menu has nothing more to offer.
    if (accessibilitySettings_) (void)opener_.launch(*accessibilitySettings_);
}

void TrayMenu::clearSenseLog() {
    // Only the log is emptied here; the submenu is made anew from it when the menu next opens.
    controller_.senseLog.clear();
}

} // namespace velmo
