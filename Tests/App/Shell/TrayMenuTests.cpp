/*
 * Drives TrayMenu over a real controller and checks what it hands to the shell: menu items, icon
 * look and launched applications. RecordingView stands in for the desktop shell and keeps the
 * latest menu, while the fixture's launch() picks the data root, makes the controller and then
 * builds the tray. Tests change the state, let queued work settle and look items up by role in
 * view.menu. Results of the finder and of the sense log are expected to show only after
 * menuWillOpen(), so tests call it before reading those items. Settings that influence startup
 * have to be in place before launch().
 */
#include "Locale/L10n.h"
#include "Locale/Localizer.h"
#include "Platform/Sim/SimApplicationFinder.h"
#include "Platform/Sim/SimURLOpener.h"
#include "Settings/VelmoInfo.h"
#include "Support/BarModelTesting.h"
#include "Support/ControllerFixture.h"
#include "Sync/DevicePrefs.h"
#include "Velmo/Shell/AccessibilityWait.h"
#include "Velmo/Shell/TrayMenu.h"
#include "VelmoLogic/Settings/LanguageModel.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace velmo {

namespace {

using namespace std::chrono_literals;

// Keeps the last menu and look as state to inspect, and logs the other calls to a trail it shares
// with the fixture's command callbacks, so that the view's calls and the commands land in one
// ordered list.
struct RecordingView : ShellView {
    explicit RecordingView(std::vector<std::string>& trail) : trail(trail) {}
    void showStatusItem() override { trail.push_back("statusItem"); }
    void setStatusMenu(const std::vector<StatusMenuItem>& items) override {
        // Logs "menu" only while no items are held. Later refreshes replace the items silently, so
        // a test can still read the last trail entry after choosing an item.
        if (menu.empty()) trail.push_back("menu");
        menu = items;
    }
    void setStatusLook(StatusIconLook next) override { look = next; }
    void setApplicationIcon(bool) override { trail.push_back("appIcon"); }
    std::vector<std::string>& trail;
    std::vector<StatusMenuItem> menu;
    StatusIconLook look = StatusIconLook::normal;
};

// Returns the first item with the role, or null. The pointer leads into the given vector, so look
// the item up again after anything that may have replaced view.menu.
const StatusMenuItem* find(const std::vector<StatusMenuItem>& menu, const std::string& role) {
    for (const auto& item : menu)
        if (item.role == role) return &item;
    return nullptr;
}

// Hidden items are listed too. A separator shows as "---", whatever its title holds.
std::vector<std::string> titles(const std::vector<StatusMenuItem>& menu) {
    std::vector<std::string> result;
    for (const auto& item : menu)
        result.push_back(item.kind == StatusMenuItem::Kind::separator ? "---" : item.title);
    return result;
}

class TrayMenuTest : public ControllerFixture {
protected:
    // The controller over the data root a launch would choose, and its tray menu built.
    TrayMenu& launch() {
        // Root and gate come from one startup decision, based on the saved sync setting and
        // driveThere. A test that wants another start has to change these before launch().
        auto start = SyncEditGate::startup(DevicePrefs(defaults).syncEnabled(), driveThere, local, cloud);
        make(start.root, start.gate);
        settle();
        // The callbacks write to the trail, so choosing an item can be observed. The update check
        // is left empty, the case in which the updates item is expected to be disabled and without
        // an action.
        tray = std::make_unique<TrayMenu>(view, *controller, applications, opener,
                                          TrayMenuCommands{
                                              .quit = [this] { trail.push_back("quit"); },
                                              .showSettings = [this] { trail.push_back("settings"); },
                                              .refreshSettingsModel = [this] { trail.push_back("refresh"); },
                                              .checkForUpdates = {},
                                          });
        tray->build();
        return *tray;
    }
    // Runs the item's action without looking at its enabled flag, which lets a test prove that a
    // greyed item's action does nothing. The assertion ends only this helper, not the calling
    // test.
    void choose(const std::string& role) {
        const auto* item = find(view.menu, role);
        ASSERT_TRUE(item && item->action) << role;
        item->action();
        settle();
    }
    // Drops the tray while the controller, which belongs to the base fixture, still exists.
    ~TrayMenuTest() override { tray.reset(); }

    // Declared before the view because the view keeps a reference to it: members are destroyed in
    // reverse order, so the trail outlives the view.
    std::vector<std::string> trail;
    bool driveThere = true;
    RecordingView view{trail};
    Platform::SimApplicationFinder applications;
    Platform::SimURLOpener opener;
    std::unique_ptr<TrayMenu> tray;
};

// A language chosen in the settings reaches the tray menu when it is built again.
TEST_F(TrayMenuTest, ARebuiltMenuTakesTheInterfaceLanguage) {
    testing::LanguageScope english(AppLanguage::en);
    auto& tray = launch();
    const auto* settings = find(view.menu, "settings");
    ASSERT_NE(settings, nullptr);
    // Copied as a string, because the rebuild replaces the items the pointer leads to.
    const std::string before = settings->title;
    LanguageModel language(Localizer::shared().choice(), DevicePrefs(defaults), Localizer::shared());
    language.select(AppLanguage::ko);
    settle();
    tray.build();
    settings = find(view.menu, "settings");
    ASSERT_NE(settings, nullptr);
    // The expected text is looked up after the switch, so it is in the new language. The
    // comparison with the earlier title rules out that both stayed English.
    EXPECT_EQ(settings->title, L10n::t("menu.settings"));
    EXPECT_NE(settings->title, before);
}

TEST_F(TrayMenuTest, TheMenuHoldsItsItemsInOrderWithTheirKeys) {
    launch();
    EXPECT_EQ(titles(view.menu),
              (std::vector<std::string>{SyncEditGate::unavailableNotice(), L10n::t("menu.enabled"),
                                        L10n::t("menu.settings"), L10n::t("menu.installSnippet"),
                                        L10n::t("menu.openAccessibility"), L10n::t("sense.log.menu"), "---",
                                        "Velmo " + std::string(VelmoInfo::version),
                                        L10n::t("menu.updatesFromPackage"), L10n::t("menu.quit")}));
    // Roles do not depend on the language and are what find() searches for. The separator has an
    // empty one.
    std::vector<std::string> roles;
    for (const auto& item : view.menu)
        roles.push_back(item.role);
    EXPECT_EQ(roles, (std::vector<std::string>{"notice", "enabled", "settings", "snippet", "permission",
                                               "senseLog", "", "version", "updates", "quit"}));
    EXPECT_TRUE(find(view.menu, "notice")->hidden);
    EXPECT_FALSE(find(view.menu, "version")->enabled);
    EXPECT_FALSE(find(view.menu, "version")->action);
    // Nothing to check on this system: the item says where updates come from and does nothing.
    EXPECT_FALSE(find(view.menu, "updates")->enabled);
    EXPECT_FALSE(find(view.menu, "updates")->action);
    EXPECT_EQ(find(view.menu, "version")->title, "Velmo " + std::string(VelmoInfo::version));
    EXPECT_EQ(find(view.menu, "quit")->shortcut, "Ctrl+Q");
    EXPECT_EQ(find(view.menu, "settings")->shortcut, "Ctrl+,");
    choose("settings");
    EXPECT_EQ(trail.back(), "settings");
    choose("quit");
    EXPECT_EQ(trail.back(), "quit");
}

TEST_F(TrayMenuTest, WithoutAccessibilityTheWaitRetriesEveryTwoSecondsUntilGranted) {
    auto& tray = launch();
    // Captured by reference, so changing it later alters what the next check reports.
    bool trusted = false;
    std::vector<std::string> calls;
    AccessibilityWait wait(
        main,
        [&](bool prompt) {
            calls.push_back(prompt ? "monitor prompt" : "monitor");
            return trusted;
        },
        tray);
    wait.start();
    settle();
    // Asked once with the prompt, checked again as soon as the launch is done.
    EXPECT_EQ(calls, (std::vector<std::string>{"monitor prompt", "monitor"}));
    EXPECT_EQ(view.look, StatusIconLook::warning);
    EXPECT_FALSE(find(view.menu, "permission")->hidden);

    // Pins the interval to exactly two seconds: at 1999 ms there are still two calls, and one
    // millisecond later the third arrives.
    main.advance(1999ms);
    EXPECT_EQ(calls.size(), 2u);
    main.advance(1ms);
    EXPECT_EQ(calls.size(), 3u);
    trusted = true;
    main.advance(2s);
    EXPECT_EQ(calls.size(), 4u);
    EXPECT_TRUE(tray.permissionGranted());
    EXPECT_EQ(view.look, StatusIconLook::normal);
    EXPECT_TRUE(find(view.menu, "permission")->hidden);
    // Ten seconds would leave room for five more checks. The count staying at four shows that the
    // wait ends once permission is granted.
    main.advance(10s);
    EXPECT_EQ(calls.size(), 4u);
}

// The accessibility line launches the desktop's accessibility settings as the finder named them
// when the menu opened, and is greyed while it named none; the desktop is not searched while the
// line is hidden.
TEST_F(TrayMenuTest, TheAccessibilityLineLaunchesTheDesktopsAccessibilitySettings) {
    const Platform::Application panel{"universal-access", "Accessibility",
                                      "/sim/applications/universal-access.desktop"};
    applications.accessibility = panel;
    auto& tray = launch();
    // Permission has to be missing first, since the line is hidden while it is granted.
    tray.updateLook(false);
    tray.menuWillOpen();
    const auto* permission = find(view.menu, "permission");
    ASSERT_NE(permission, nullptr);
    EXPECT_FALSE(permission->hidden);
    EXPECT_TRUE(permission->enabled);
    choose("permission");
    EXPECT_EQ(opener.launches, std::vector<Platform::Application>{panel});

    applications.accessibility = std::nullopt;
    tray.menuWillOpen();
    permission = find(view.menu, "permission");
    EXPECT_FALSE(permission->hidden);
    EXPECT_FALSE(permission->enabled);
    // The action is still there on the greyed line and is run here on purpose. The launch count
    // staying at one shows that it starts nothing, not even the panel found earlier.
    choose("permission");
    EXPECT_EQ(opener.launches.size(), 1u);

    // The last opening left the line disabled and the finder has an answer again, so a search at
    // this opening would enable it.
    applications.accessibility = panel;
    tray.updateLook(true);
    tray.menuWillOpen();
    EXPECT_FALSE(find(view.menu, "permission")->enabled) << "looked for while hidden";
}

TEST_F(TrayMenuTest, TheIconHasThreeLooksAndTheEnabledItemTogglesTheSetting) {
    struct Case {
        bool granted;
        bool enabled;
        StatusIconLook look;
    };
    auto& tray = launch();
    // Missing permission outranks the switch: the look is warning whether the setting is on or
    // off, and dimmed needs permission together with a switched-off setting.
    for (const Case& c :
         {Case{true, true, StatusIconLook::normal}, Case{true, false, StatusIconLook::dimmed},
          Case{false, false, StatusIconLook::warning}, Case{false, true, StatusIconLook::warning}}) {
        SCOPED_TRACE(std::to_string(c.granted) + " " + std::to_string(c.enabled));
        tray.updateLook(c.granted);
        // Toggles only on a difference: off in the second case, unchanged in the third, on again
        // in the fourth. In the second case updateLook() ran while the setting was still on, so
        // the dimmed look has to come from the toggle itself.
        if (controller->session().settings().enabled != c.enabled) choose("enabled");
        EXPECT_EQ(controller->session().settings().enabled, c.enabled);
        EXPECT_EQ(view.look, c.look);
        EXPECT_EQ(tray.look(), c.look);
        EXPECT_EQ(find(view.menu, "enabled")->checked, c.enabled);
        EXPECT_EQ(find(view.menu, "permission")->hidden, c.granted);
    }
}

TEST_F(TrayMenuTest, SyncWithoutTheDriveShowsTheNoticeAndARefusedSwitchKeepsTheCheckMark) {
    ASSERT_TRUE(DevicePrefs(defaults).setSyncEnabled(true));
    driveThere = false;
    auto& tray = launch();
    tray.updateLook(true);
    // With sync on but no drive, the session works on the local root.
    EXPECT_EQ(controller->session().dataRoot(), local);
    const auto* notice = find(view.menu, "notice");
    EXPECT_FALSE(notice->hidden);
    EXPECT_FALSE(notice->enabled);
    EXPECT_EQ(notice->title, SyncEditGate::unavailableNotice());

    // The toggle is expected to be refused, so setting, check mark and look all have to stay as
    // they were.
    choose("enabled");
    EXPECT_TRUE(controller->session().settings().enabled);
    EXPECT_TRUE(find(view.menu, "enabled")->checked);
    EXPECT_EQ(view.look, StatusIconLook::normal);
}

TEST_F(TrayMenuTest, TheSenseLogSubmenuIsRebuiltAtEachOpening) {
    struct Case {
        const char* name;
        bool senseOn;
        int entries;
    };
    auto& tray = launch();
    for (const Case& c :
         {Case{"sense off, empty", false, 0}, Case{"empty", true, 0}, Case{"full", true, 25}}) {
        SCOPED_TRACE(c.name);
        auto settings = controller->session().settings();
        settings.sense.enabled = c.senseOn;
        ASSERT_TRUE(controller->session().saveSettings(settings));
        settle();
        // All cases share one controller, so entries of an earlier case would otherwise count
        // here.
        controller->senseLog.clear();
        for (int i = 0; i < c.entries; ++i)
            controller->senseLog.record("App " + std::to_string(i), SenseOutcome::quiet(),
                                        SenseReason::of(SenseReason::Kind::tooShort), std::nullopt,
                                        clock.now());
        tray.menuWillOpen();
        const auto* item = find(view.menu, "senseLog");
        EXPECT_EQ(item->hidden, !c.senseOn);
        const auto& sub = item->submenu;
        // An empty log still takes one line for its placeholder. The two extra items are the
        // separator and the clear command, so an empty log gives three items, even while the whole
        // submenu is hidden.
        std::size_t lines = c.entries == 0 ? 1 : SenseLog::limit;
        ASSERT_EQ(sub.size(), lines + 2);
        for (std::size_t i = 0; i < lines; ++i)
            EXPECT_FALSE(sub[i].enabled);
        if (c.entries == 0)
            EXPECT_EQ(sub[0].title, L10n::t("sense.log.empty"));
        else {
            // Newest first: of entries 0 to 24 the list runs from "App 24" down to "App 5", which
            // makes 20 lines, and the five oldest are gone.
            EXPECT_NE(sub.front().title.find("App 24"), std::string::npos);
            EXPECT_NE(sub[lines - 1].title.find("App 5"), std::string::npos);
        }
        EXPECT_EQ(sub[lines].kind, StatusMenuItem::Kind::separator);
        EXPECT_EQ(sub.back().title, L10n::t("sense.log.clear"));
        EXPECT_EQ(sub.back().enabled, c.entries > 0);
        if (c.entries > 0) {
            // Clearing empties the log but leaves the submenu as built, so its size is unchanged
            // until the next opening brings the placeholder.
            sub.back().action();
            EXPECT_EQ(find(view.menu, "senseLog")->submenu.size(), lines + 2);
            tray.menuWillOpen();
            EXPECT_EQ(find(view.menu, "senseLog")->submenu.front().title, L10n::t("sense.log.empty"));
        }
    }
}

} // namespace

} // namespace velmo
