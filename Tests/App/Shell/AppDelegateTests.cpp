#include "Actions/HotKey.h"
#include "Locale/L10n.h"
#include "Platform/Sim/SimDesktopPreferences.h"
#include "Platform/Sim/SimGlobalHotKeys.h"
#include "Platform/Sim/SimScreens.h"
#include "Settings/VelmoInfo.h"
#include "Support/AppServicesTesting.h"
#include "Support/BarModelTesting.h"
#include "Support/ControllerFixture.h"
#include "Sync/DevicePrefs.h"
#include "Velmo/Shell/AppDelegate.h"

// After the controller's headers: their records have fields that Qt's keywords would take.
#include "Support/EmptyIconStore.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace velmo {

namespace {

using namespace std::chrono_literals;

struct RecordingView : ShellView {
    explicit RecordingView(std::vector<std::string>& trail) : trail(trail) {}
    void showStatusItem() override { trail.push_back("statusItem"); }
    void setStatusMenu(const std::vector<StatusMenuItem>& items) override {
        if (menu.empty()) trail.push_back("menu");
        menu = items;
    }
    void setStatusLook(StatusIconLook next) override { look = next; }
    void setApplicationIcon(bool next) override {
        trail.push_back(next ? "appIcon dark" : "appIcon");
        dark = next;
    }
    std::vector<std::string>& trail;
    std::vector<StatusMenuItem> menu;
    StatusIconLook look = StatusIconLook::normal;
    bool dark = false;
};

const StatusMenuItem* find(const std::vector<StatusMenuItem>& menu, const std::string& role) {
    for (const auto& item : menu)
        if (item.role == role) return &item;
    return nullptr;
}

std::vector<std::string> titles(const std::vector<StatusMenuItem>& menu) {
    std::vector<std::string> result;
    for (const auto& item : menu)
        result.push_back(item.kind == StatusMenuItem::Kind::separator ? "---" : item.title);
    return result;
}

class AppDelegateTest : public ControllerFixture {
protected:
    AppDelegateEnvironment delegateEnvironment() {
        LaunchServices services;
        services.startMonitoring = [this](bool prompt) {
            trail.push_back(prompt ? "monitor prompt" : "monitor");
            return trusted;
        };
        services.summonBar = [this] { trail.push_back("summon"); };
        return AppDelegateEnvironment{
            .hotKeys = hotKeys,
            .view = view,
            .makeController =
                [this](fs::path root, SyncEditGate gate, fs::path cloudFolder) {
                    trail.push_back("controller");
                    return std::make_unique<AppController>(std::move(root), gate, std::move(cloudFolder),
                                                           environment());
                },
            .localRoot = local,
            .driveRoot = drive,
            .driveAvailable = [this] { return driveThere; },
            .temporaryFolder = folder.path() / "tmp",
            .quit = [this] { trail.push_back("quit"); },
            .flushVault =
                [this] {
                    trail.push_back("flush vault");
                    return true;
                },
            .flushSenseStore = [this] { trail.push_back("flush cases"); },
            .arguments = arguments,
            .services = services,
        };
    }
    AppDelegate& launch() {
        delegate = std::make_unique<AppDelegate>(services, delegateEnvironment());
        delegate->applicationDidFinishLaunching();
        settle();
        return *delegate;
    }
    void choose(const std::string& role) {
        const auto* item = find(view.menu, role);
        ASSERT_TRUE(item && item->action) << role;
        item->action();
        settle();
    }
    ~AppDelegateTest() override { delegate.reset(); }

    std::vector<std::string> trail;
    bool trusted = true;
    bool driveThere = true;
    Platform::SimGlobalHotKeys hotKeys;
    Platform::SimDesktopPreferences desktop;
    NotificationCenter notifications;
    RecordingView view{trail};
    Platform::SimScreens desktopScreens;
    testing::TestAppServices::StillApplication application;
    testing::TestAppServices::UnansweredQuestions questions;
    AppServices services{main,
                         clock,
                         log,
                         defaults,
                         notifications,
                         desktop,
                         desktopScreens,
                         testing::emptyIconStore(),
                         application,
                         questions};
    std::unique_ptr<AppDelegate> delegate;
};

TEST_F(AppDelegateTest, LaunchMakesTheIconTrayAndControllerInOrderThenTheHotKeyAndMonitoring) {
    desktop.dark = true;
    auto& delegate = launch();
    EXPECT_EQ(trail, (std::vector<std::string>{"appIcon dark", "statusItem", "controller", "menu",
                                               "monitor prompt"}));
    EXPECT_EQ(delegate.controller().session().dataRoot(), local);
    ASSERT_NE(delegate.hotKey(), nullptr);
    EXPECT_TRUE(delegate.hotKey()->registered());
    EXPECT_TRUE(hotKeys.press(HotKey::launchKeyCode, HotKey::launchModifiers));
    EXPECT_EQ(trail.back(), "summon");

    // The settings window waits for its first request: nothing else is built at rest.
    trail.clear();
    main.advance(60s);
    EXPECT_TRUE(trail.empty());

    desktop.dark = false;
    delegate.updateAppIcon();
    EXPECT_FALSE(view.dark);
}

// A language chosen in the settings reaches the tray menu at once.
TEST_F(AppDelegateTest, AnotherInterfaceLanguageRebuildsTheMenu) {
    testing::LanguageScope english(AppLanguage::en);
    auto& delegate = launch();
    const auto* settings = find(view.menu, "settings");
    ASSERT_NE(settings, nullptr);
    const std::string before = settings->title;
    delegate.language().select(AppLanguage::ko);
    settle();
    settings = find(view.menu, "settings");
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(settings->title, L10n::t("menu.settings"));
    EXPECT_NE(settings->title, before);
}

TEST_F(AppDelegateTest, TheMenuHoldsItsItemsInOrderWithTheirKeys) {
    launch();
    EXPECT_EQ(titles(view.menu),
              (std::vector<std::string>{SyncEditGate::unavailableNotice(), L10n::t("menu.enabled"),
                                        L10n::t("menu.settings"), L10n::t("menu.installSnippet"),
                                        L10n::t("menu.openAccessibility"), L10n::t("sense.log.menu"), "---",
                                        "Velmo " + std::string(VelmoInfo::version),
                                        L10n::t("menu.updatesFromPackage"), L10n::t("menu.quit")}));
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
    choose("quit");
    EXPECT_EQ(trail.back(), "quit");
}

TEST_F(AppDelegateTest, WithoutAccessibilityItRetriesEveryTwoSecondsUntilGranted) {
    trusted = false;
    auto& delegate = launch();
    auto monitorCalls = [&] {
        std::vector<std::string> calls;
        for (const auto& step : trail)
            if (step.rfind("monitor", 0) == 0) calls.push_back(step);
        return calls;
    };
    // Asked once with the prompt, checked again as soon as the launch is done.
    EXPECT_EQ(monitorCalls(), (std::vector<std::string>{"monitor prompt", "monitor"}));
    EXPECT_EQ(view.look, StatusIconLook::warning);
    EXPECT_FALSE(find(view.menu, "permission")->hidden);

    main.advance(1999ms);
    EXPECT_EQ(monitorCalls().size(), 2u);
    main.advance(1ms);
    EXPECT_EQ(monitorCalls().size(), 3u);
    trusted = true;
    main.advance(2s);
    EXPECT_EQ(monitorCalls().size(), 4u);
    EXPECT_TRUE(delegate.permissionGranted());
    EXPECT_EQ(view.look, StatusIconLook::normal);
    EXPECT_TRUE(find(view.menu, "permission")->hidden);
    main.advance(10s);
    EXPECT_EQ(monitorCalls().size(), 4u);
}

TEST_F(AppDelegateTest, TheIconHasThreeLooksAndTheEnabledItemTogglesTheSetting) {
    struct Case {
        bool granted;
        bool enabled;
        StatusIconLook look;
    };
    auto& delegate = launch();
    for (const Case& c :
         {Case{true, true, StatusIconLook::normal}, Case{true, false, StatusIconLook::dimmed},
          Case{false, false, StatusIconLook::warning}, Case{false, true, StatusIconLook::warning}}) {
        SCOPED_TRACE(std::to_string(c.granted) + " " + std::to_string(c.enabled));
        delegate.updateStatusIcon(c.granted);
        if (delegate.controller().settings().enabled != c.enabled) choose("enabled");
        EXPECT_EQ(delegate.controller().settings().enabled, c.enabled);
        EXPECT_EQ(view.look, c.look);
        EXPECT_EQ(delegate.statusLook(), c.look);
        EXPECT_EQ(find(view.menu, "enabled")->checked, c.enabled);
        EXPECT_EQ(find(view.menu, "permission")->hidden, c.granted);
    }
}

TEST_F(AppDelegateTest, SyncWithoutTheDriveShowsTheNoticeAndARefusedSwitchKeepsTheCheckMark) {
    ASSERT_TRUE(DevicePrefs(defaults).setSyncEnabled(true));
    driveThere = false;
    auto& delegate = launch();
    EXPECT_EQ(delegate.controller().session().dataRoot(), local);
    const auto* notice = find(view.menu, "notice");
    EXPECT_FALSE(notice->hidden);
    EXPECT_FALSE(notice->enabled);
    EXPECT_EQ(notice->title, SyncEditGate::unavailableNotice());

    choose("enabled");
    EXPECT_TRUE(delegate.controller().settings().enabled);
    EXPECT_TRUE(find(view.menu, "enabled")->checked);
    EXPECT_EQ(view.look, StatusIconLook::normal);
}

TEST_F(AppDelegateTest, ALaunchFinishesAPendingSwitchWhileEditsOfTheDataRootWait) {
    ASSERT_TRUE(DevicePrefs(defaults).setPendingFinishEnable(true));
    std::optional<fs::path> finishedFrom;
    std::function<void()> finish;
    auto environment = delegateEnvironment();
    environment.services.finishPendingSync = [&](const fs::path& root, std::function<void()> done) {
        finishedFrom = root;
        finish = std::move(done);
    };
    delegate = std::make_unique<AppDelegate>(services, std::move(environment));
    delegate->applicationDidFinishLaunching();
    settle();
    ASSERT_TRUE(finish);
    EXPECT_EQ(finishedFrom, delegate->controller().session().dataRoot());
    EXPECT_TRUE(delegate->controller().session().editGate().busy);

    finish();
    EXPECT_FALSE(delegate->controller().session().editGate().busy);
    EXPECT_FALSE(delegate->controller().session().editGate().cloudUnavailable);
}

TEST_F(AppDelegateTest, NoSwitchIsFinishedWithoutThePendingFlagOrWithoutTheCloudFolder) {
    struct Case {
        const char* name;
        bool pending;
        bool drive;
    };
    for (const Case& c : {Case{"nothing pending", false, true}, Case{"cloud folder gone", true, false}}) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(DevicePrefs(defaults).setSyncEnabled(true));
        ASSERT_TRUE(DevicePrefs(defaults).setPendingFinishEnable(c.pending));
        driveThere = c.drive;
        bool asked = false;
        auto environment = delegateEnvironment();
        environment.services.finishPendingSync = [&](const fs::path&, std::function<void()>) {
            asked = true;
        };
        delegate = std::make_unique<AppDelegate>(services, std::move(environment));
        delegate->applicationDidFinishLaunching();
        settle();
        EXPECT_FALSE(asked);
        EXPECT_FALSE(delegate->controller().session().editGate().busy);
    }
}

TEST_F(AppDelegateTest, TheSenseLogSubmenuIsRebuiltAtEachOpening) {
    struct Case {
        const char* name;
        bool senseOn;
        int entries;
    };
    auto& delegate = launch();
    for (const Case& c :
         {Case{"sense off, empty", false, 0}, Case{"empty", true, 0}, Case{"full", true, 25}}) {
        SCOPED_TRACE(c.name);
        auto settings = delegate.controller().settings();
        settings.sense.enabled = c.senseOn;
        ASSERT_TRUE(delegate.controller().saveSettings(settings));
        settle();
        delegate.controller().senseLog.clear();
        for (int i = 0; i < c.entries; ++i)
            delegate.controller().senseLog.record("App " + std::to_string(i), SenseOutcome::quiet(),
                                                  SenseReason::of(SenseReason::Kind::tooShort), std::nullopt,
                                                  clock.now());
        delegate.menuWillOpen();
        const auto* item = find(view.menu, "senseLog");
        EXPECT_EQ(item->hidden, !c.senseOn);
        const auto& sub = item->submenu;
        std::size_t lines = c.entries == 0 ? 1 : SenseLog::limit;
        ASSERT_EQ(sub.size(), lines + 2);
        for (std::size_t i = 0; i < lines; ++i)
            EXPECT_FALSE(sub[i].enabled);
        if (c.entries == 0)
            EXPECT_EQ(sub[0].title, L10n::t("sense.log.empty"));
        else {
            EXPECT_NE(sub.front().title.find("App 24"), std::string::npos);
            EXPECT_NE(sub[lines - 1].title.find("App 5"), std::string::npos);
        }
        EXPECT_EQ(sub[lines].kind, StatusMenuItem::Kind::separator);
        EXPECT_EQ(sub.back().title, L10n::t("sense.log.clear"));
        EXPECT_EQ(sub.back().enabled, c.entries > 0);
        if (c.entries > 0) {
            sub.back().action();
            EXPECT_EQ(find(view.menu, "senseLog")->submenu.size(), lines + 2);
            delegate.menuWillOpen();
            EXPECT_EQ(find(view.menu, "senseLog")->submenu.front().title, L10n::t("sense.log.empty"));
        }
    }
}

TEST_F(AppDelegateTest, TerminationWritesTheVaultThenTheCaseStore) {
    auto& delegate = launch();
    trail.clear();
    delegate.applicationWillTerminate();
    EXPECT_EQ(trail, (std::vector<std::string>{"flush vault", "flush cases"}));
}

} // namespace

} // namespace velmo
