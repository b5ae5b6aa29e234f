#include "Settings/VelmoInfo.h"

#include <chrono>
#include <csignal>
#include <gtest/gtest.h>
#include <iterator>

// X11 last: its macros (None, Bool, Status) clash with ordinary names.
#include "Support/ProgramDesktop.h"

namespace velmo {

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The tray is read over the bus: no connection of the test's own to the X server.
struct TrayMenuDesktopTest : velmo::testing::ProgramDesktopTest {
    TrayMenuDesktopTest() : ProgramDesktopTest({.windows = false}) {}
};

// The built program on a private desktop whose tray host is a stand-in: the tray item registers,
// its menu reads over D-Bus as the user's tray would show it, and its Quit or SIGTERM ends the
// program.
TEST_F(TrayMenuDesktopTest, TheTrayMenuHoldsItsItemsAndQuitEndsTheProgram) {
    const std::vector<std::string> variables = userFolders();
    auto pid = session->spawn({program.string()}, variables);
    ASSERT_TRUE(pid);
    auto item = watcher->waitForItem(60s);
    ASSERT_TRUE(item) << "no tray item registered";

    // One program per user and display: a second start ends at once, without a tray item (it
    // brings up the running one's settings, which the test below follows).
    auto second = session->spawn({program.string()}, variables);
    ASSERT_TRUE(second);
    EXPECT_EQ(PrivateDesktopSession::waitForExit(*second, 30s), 0);
    EXPECT_FALSE(watcher->waitForItem(0ms, 1));

    // The menu is filled once the launch has run; read it until it is.
    std::vector<StandInTrayWatcher::MenuEntry> menu;
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while (std::chrono::steady_clock::now() < deadline) {
        auto read = watcher->menu(item->service);
        if (read && read->size() >= 10) {
            menu = *read;
            break;
        }
        std::this_thread::sleep_for(100ms);
    }
    struct Shown {
        std::string label;
        bool enabled;
    };
    std::vector<Shown> shown;
    int quitID = -1;
    for (const auto& entry : menu) {
        if (!entry.visible) continue;
        shown.push_back({entry.type == "separator" ? "---" : entry.label, entry.enabled});
        if (entry.label == "Quit Velmo") quitID = entry.id;
        if (entry.label == "Enabled") {
            EXPECT_EQ(entry.toggleState, 1);
        }
    }
    // Accessibility answers on this desktop and sense mode is off: neither the permission item
    // nor the sense log shows, and no cloud notice.
    const std::vector<Shown> expected = {{"Enabled", true},
                                         {"Settings…", true},
                                         {"Install from Clipboard", true},
                                         {"---", true},
                                         {"Velmo " + std::string(VelmoInfo::version), false},
                                         {"Updates come with the package or source tree", false},
                                         {"Quit Velmo", true}};
    std::string listed;
    for (const auto& entry : shown)
        listed += entry.label + "; ";
    ASSERT_EQ(shown.size(), expected.size()) << listed;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(shown[i].label, expected[i].label) << i;
        if (expected[i].label != "---") {
            EXPECT_EQ(shown[i].enabled, expected[i].enabled) << expected[i].label;
        }
    }

    ASSERT_TRUE(watcher->click(item->service, quitID));
    EXPECT_EQ(PrivateDesktopSession::waitForExit(*pid, 30s), 0);

    // SIGTERM is the polite quit too: through the event loop, with status 0.
    auto again = session->spawn({program.string()}, variables);
    ASSERT_TRUE(again);
    ASSERT_TRUE(watcher->waitForItem(60s, 1)) << "no tray item registered after a restart";
    ::kill(*again, SIGTERM);
    EXPECT_EQ(PrivateDesktopSession::waitForExit(*again, 30s), 0);
}

// A logout sends SIGTERM (a closed session or terminal SIGHUP) to every program of the session and
// kills what still runs soon after: the program ends as its Quit ends it, with status 0, though the
// settings window is open and refuses to close. How soon it ends is recorded, not held to a limit:
// a loaded machine running the sanitizer build takes seconds where a user's takes a fraction of one.
TEST_F(TrayMenuDesktopTest, TheTerminationSignalsEndTheProgramWithTheSettingsWindowOpen) {
    const std::vector<std::string> variables = userFolders();

    struct Case {
        const char* name;
        int signal;
    };
    const Case cases[] = {{"SIGTERM", SIGTERM}, {"SIGHUP", SIGHUP}};
    for (std::size_t index = 0; index < std::size(cases); ++index) {
        SCOPED_TRACE(cases[index].name);
        auto pid = session->spawn({program.string()}, variables);
        ASSERT_TRUE(pid);
        auto item = watcher->waitForItem(60s, index);
        ASSERT_TRUE(item) << "no tray item registered";
        int settingsID = -1;
        ASSERT_TRUE(DesktopWindows::eventually([&] {
            for (const auto& entry :
                 watcher->menu(item->service).value_or(std::vector<StandInTrayWatcher::MenuEntry>{}))
                if (entry.label == "Settings\u2026") settingsID = entry.id;
            return settingsID >= 0;
        })) << "no Settings item";
        ASSERT_TRUE(watcher->click(item->service, settingsID));
        ASSERT_TRUE(DesktopWindows::eventually([&] {
            return session->run({"xdotool", "search", "--onlyvisible", "--name", "^Velmo Settings$"});
        })) << "no settings window";

        // The menu is answered on the program's main loop: once it is, the window's making is over
        // and the signal is measured from a program at rest.
        ASSERT_TRUE(watcher->menu(item->service));

        const auto signalled = std::chrono::steady_clock::now();
        ::kill(*pid, cases[index].signal);
        EXPECT_EQ(PrivateDesktopSession::waitForExit(*pid, 30s), 0);
        RecordProperty(std::string(cases[index].name) + "_ms",
                       static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                            std::chrono::steady_clock::now() - signalled)
                                            .count()));
    }
}

// With or without a tray host, a second start of the program without arguments (what the desktop's
// launcher does) brings up the running instance's settings window and ends.
TEST_F(TrayMenuDesktopTest, ASecondStartOpensTheRunningInstancesSettings) {
    // Each on a desktop of its own: without a tray host, then with one.
    for (const bool withTray : {false, true}) {
        SCOPED_TRACE(withTray ? "with a tray" : "without a tray");
        startDesktop({.trayHost = withTray, .windows = false});
        if (IsSkipped() || HasFatalFailure()) return;
        const std::vector<std::string> variables = userFolders();
        const fs::path runtime = userFolder() / "runtime";
        auto first = session->spawn({program.string()}, variables);
        ASSERT_TRUE(first);
        if (watcher) {
            ASSERT_TRUE(watcher->waitForItem(60s)) << "no tray item registered";
        }
        // The running instance takes messages once its channel's socket is there.
        ASSERT_TRUE(DesktopWindows::eventually([&] {
            std::error_code error;
            for (const auto& entry : fs::directory_iterator(runtime, error))
                if (entry.path().extension() == ".socket") return true;
            return false;
        })) << "the program never listened for a second start";
        const auto settingsShown = [&] {
            return session->run({"xdotool", "search", "--onlyvisible", "--name", "^Velmo Settings$"});
        };
        ASSERT_FALSE(settingsShown());

        // The first time the window is made.
        auto second = session->spawn({program.string()}, variables);
        ASSERT_TRUE(second);
        ASSERT_TRUE(DesktopWindows::eventually(settingsShown)) << "no settings window";
        EXPECT_EQ(PrivateDesktopSession::waitForExit(*second, 30s), 0);
        // The user closes it through the window manager, and later starts the program again. On a
        // saturated machine the window manager can miss a key pressed as the activation ends, so
        // the key is pressed again while the window still shows (never once it has gone: the
        // search finds nothing and presses nothing).
        int presses = 0;
        const auto closed = [&] {
            if (!settingsShown()) return true;
            ++presses;
            session->run({"xdotool", "search", "--onlyvisible", "--name", "^Velmo Settings$",
                          "windowactivate", "--sync", "key", "alt+F4"});
            return DesktopWindows::eventually([&] { return !settingsShown(); }, 3s);
        };
        ASSERT_TRUE(DesktopWindows::eventually(closed))
            << "the window stayed after " << presses << " presses";
        RecordProperty(withTray ? "closePressesWithTray" : "closePressesWithoutTray", presses);

        const auto started = std::chrono::steady_clock::now();
        auto third = session->spawn({program.string()}, variables);
        ASSERT_TRUE(third);
        ASSERT_TRUE(DesktopWindows::eventually(settingsShown)) << "no settings window the second time";
        const auto took =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
        RecordProperty(withTray ? "settingsShownWithTrayMilliseconds"
                                : "settingsShownWithoutTrayMilliseconds",
                       static_cast<int>(took.count()));
        EXPECT_EQ(PrivateDesktopSession::waitForExit(*third, 30s), 0);
        // Neither start stayed: no second tray item.
        if (watcher) {
            EXPECT_FALSE(watcher->waitForItem(0ms, 1));
        }
        ::kill(*first, SIGTERM);
        EXPECT_EQ(PrivateDesktopSession::waitForExit(*first, 30s), 0);
        if (withTray) continue;

        // The application entry's Settings action starts the program with its settings window.
        auto fromAction = session->spawn({program.string(), "--settings"}, variables);
        ASSERT_TRUE(fromAction);
        EXPECT_TRUE(DesktopWindows::eventually(settingsShown)) << "no settings window after --settings";
        ::kill(*fromAction, SIGTERM);
        EXPECT_EQ(PrivateDesktopSession::waitForExit(*fromAction, 30s), 0);
    }
}

} // namespace

} // namespace velmo
