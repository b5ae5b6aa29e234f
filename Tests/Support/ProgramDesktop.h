#pragma once

// The built program on a private desktop, for tests that start it as the user would and watch it
// from outside: through its windows, its tray item, its files and its exit status.
//
// What it starts, in `SetUp`: after checking that the program and its resource bundle lie beside
// the test program, a `PrivateDesktopSession` (Xvfb with a screen of `Options::screen`, openbox, a
// session bus and the accessibility bus); with `Options::trayHost`, a stand-in tray host on that
// bus, there before the program looks for one; with `Options::windows`, a connection of the test's
// own to the X server for probing the program's windows (`DesktopWindows`). A missing part of the
// desktop skips the test with the reason; a program not built, or a tray host or connection that
// cannot start, fails it. `userFolders` makes a user of its own, its settings file written when
// given, and gives the variables that start the program as that user; `startProgram` starts it.
//
// What it waits for: in `SetUp`, only the session's buses (the session waits for them);
// `startProgram`, with a tray host, for the program's tray item, 60 s at most.
//
// How it ends: `TearDown` shows the programs' error output when the test failed and closes the
// test's connection; the session, going with the fixture, ends every program started in it, then
// its buses and server; the folders go last. A suite that overrides `SetUp` or `TearDown` calls
// these, and returns from its own `SetUp` when the fixture's skipped or failed.
//
// A test that wants a second desktop, other than the first, calls `startDesktop`: the one running
// ends first, and the new one has a user of its own.
//
// Main thread only. Include it after the other headers: it brings X11's macros.

#include "Support/PrivateDesktopSession.h"
#include "Support/StandInTrayWatcher.h"
#include "Support/TemporaryFolder.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <vector>

// X11 last: its macros (None, Bool, Status) clash with ordinary names.
#include "Support/DesktopWindows.h"

namespace velmo::testing {

class ProgramDesktopTest : public ::testing::Test {
public:
    struct Options {
        // As Xvfb names sizes.
        const char* screen = "640x480x24";
        bool trayHost = true;
        bool windows = true;
    };

protected:
    explicit ProgramDesktopTest(Options options) : options_(options) {}

    void SetUp() override { startDesktop(options_); }

    // Ends the desktop running, if any, and starts another as `options` say, with a user of its
    // own; as `SetUp`, it skips or fails the test where a part is missing (the caller returns when
    // `IsSkipped() || HasFatalFailure()`).
    void startDesktop(Options options) {
        closeDisplay();
        watcher.reset();
        if (HasFailure() && session) std::cout << session->errorReport();
        session.reset();
        place_ = folder.path() / ("desktop" + std::to_string(++starts_));
        const std::filesystem::path bin = std::filesystem::read_symlink("/proc/self/exe").parent_path();
        program = bin / "velmo";
        // The program finds its texts in the resource bundle beside it.
        ASSERT_TRUE(std::filesystem::exists(program) &&
                    std::filesystem::exists(bin / "Velmo_VelmoCore.bundle"))
            << program << " is missing: build the velmo target";
        std::string whyNot;
        session = PrivateDesktopSession::start(place_ / "session", whyNot, options.screen);
        if (!session) GTEST_SKIP() << whyNot;
        if (options.trayHost) {
            watcher = StandInTrayWatcher::start(session->busAddress(), whyNot);
            ASSERT_TRUE(watcher) << whyNot;
        }
        if (options.windows) {
            display = XOpenDisplay(session->display().c_str());
            ASSERT_NE(display, nullptr);
        }
    }
    // A failed test shows what the desktop's programs wrote to their error output (the program's
    // own log, a sanitizer's report).
    void TearDown() override {
        if (HasFailure() && session) std::cout << session->errorReport();
        closeDisplay();
    }

    // The user's folders: its home and its data, configuration, state, cache and runtime folders.
    std::filesystem::path userFolder() const { return place_ / "user"; }

    // Makes the user's folders, with `settings` as the text of the settings file when given, and
    // gives the variables that start a program as that user: on the desktop's X server through
    // Qt's xcb platform, its widgets on the accessibility bus, its texts in English.
    std::vector<std::string> userFolders(const std::string& settings = {}) {
        const std::filesystem::path user = userFolder();
        for (const char* name : {"home", "data", "config", "state", "cache", "runtime"}) {
            std::filesystem::create_directories(user / name);
            ::chmod((user / name).c_str(), 0700);
        }
        if (!settings.empty()) {
            std::filesystem::create_directories(user / "data" / "Velmo");
            std::ofstream(user / "data" / "Velmo" / "settings.json") << settings;
        }
        return {"HOME=" + (user / "home").string(),
                "XDG_DATA_HOME=" + (user / "data").string(),
                "XDG_CONFIG_HOME=" + (user / "config").string(),
                "XDG_STATE_HOME=" + (user / "state").string(),
                "XDG_CACHE_HOME=" + (user / "cache").string(),
                "XDG_RUNTIME_DIR=" + (user / "runtime").string(),
                "QT_QPA_PLATFORM=xcb",
                "QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1",
                "VELMO_LANGUAGE=en"};
    }

    // Starts the program as the user `variables` describe (see `userFolders`) and, with a tray
    // host, waits for its tray item: its process, or nothing when it did not start or registered
    // no item.
    std::optional<pid_t> startProgram(const std::vector<std::string>& variables) {
        auto pid = session->spawn({program.string()}, variables);
        if (pid && watcher && !watcher->waitForItem(std::chrono::seconds(60))) return std::nullopt;
        return pid;
    }

    // Waits for the program's tray item and then for its menu, which is filled as the launch ends,
    // once the program watches selections: the item, or nothing when either did not come.
    std::optional<StandInTrayWatcher::Registration> waitForLaunch() {
        auto item = watcher->waitForItem(std::chrono::seconds(60));
        if (!item) return std::nullopt;
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < end) {
            auto menu = watcher->menu(item->service);
            for (const auto& entry : menu.value_or(std::vector<StandInTrayWatcher::MenuEntry>{}))
                if (entry.label == "Quit Velmo") return item;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return std::nullopt;
    }

    TemporaryFolder folder;
    std::filesystem::path program;
    std::unique_ptr<PrivateDesktopSession> session;
    std::unique_ptr<StandInTrayWatcher> watcher;
    Display* display = nullptr;

private:
    void closeDisplay() {
        if (display) XCloseDisplay(display);
        display = nullptr;
    }

    Options options_;
    // The folder of the desktop running, one a start.
    std::filesystem::path place_;
    int starts_ = 0;
};

} // namespace velmo::testing
