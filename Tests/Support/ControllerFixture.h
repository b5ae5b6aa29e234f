/*
 * Assembles an `AppController` from doubles that the fixture owns. A test prepares files and
 * doubles first, calls `make` or `makeLocal`, runs the queued work with `settle`, then reads
 * `hooks`, `parts`, `alerts` or the log. Because the doubles are passed on to the controller, the
 * destructor drops the controller before them.
 */
#pragma once

// A controller over a private data root with every window, the store and the file events as
// recording doubles, both queues manual on one fake clock.

#include "Base/Files.h"
#include "Base/JSON.h"
#include "Platform/Sim/SimFileEvents.h"
#include "Platform/Sim/SimVaultStore.h"
#include "Sense/Store/SenseStore.h"
#include "Settings/KeychainVault.h"
#include "Settings/VelmoPaths.h"
#include "Support/ControllerDoubles.h"
#include "Support/LogFile.h"
#include "Support/TemporaryFolder.h"
#include "VelmoLogic/Controller/AppController.h"
#include "VelmoLogic/Controller/LazySenseStore.h"

#include <gtest/gtest.h>

namespace velmo {

namespace fs = std::filesystem;

class ControllerFixture : public ::testing::Test {
protected:
    ControllerFixture() {
        fs::create_directories(local);
        vault->preload();
    }
    ~ControllerFixture() override { controller.reset(); }

    // Built anew for each `make`, so `arguments` and `setAside` are to be filled before that call.
    // The lambdas read the fixture when they are called, so `pendingFiles` may still change
    // afterwards. A vault flush is only counted here.
    AppControllerEnvironment environment() {
        return AppControllerEnvironment{
            .main = main,
            .background = background,
            .clock = clock,
            .defaults = defaults,
            .log = log,
            .fileEvents = events,
            .parts = parts,
            .screens = screens,
            .alerts = alerts,
            .storeIndex = storeIndex,
            .vault = *vault,
            .runtime = nullptr,
            .stagingParent = folder.path() / "staging",
            .requestVaultFlush = [this] { ++flushRequests; },
            .arguments = arguments,
            .settingsPendingCheck = [this](const fs::path& url) { return pendingFiles.count(url) != 0; },
            .settingsDownloadRequest = [this](const fs::path& url) { downloads.push_back(url); },
            .settingsSetAside = setAside,
            .senseStore = &lazySenseStore,
            .maker = makerServices,
        };
    }

    // The observers are attached after construction, so changes signalled while the controller is
    // being built do not reach `hooks`. On a second call the new controller is built before the
    // previous one is destroyed.
    AppController& make(fs::path root, SyncEditGate gate = {}) {
        controller = std::make_unique<AppController>(std::move(root), gate, cloud, environment());
        recordChanges();
        controller->onEditRejected = [this](const std::optional<std::string>& text) {
            hooks.push_back(text ? "rejected: " + *text : "cleared");
        };
        return *controller;
    }
    AppController& makeLocal() { return make(local); }

    // The controller's changed settings (and, with `extensions`, its changed extensions) as entries
    // of `hooks`.
    void recordChanges(bool extensions = true) {
        // Drops the tokens of an earlier call, so that the new subscriptions replace them; `make`
        // has already recorded both kinds by the time a test calls this.
        changeObservers.clear();
        changeObservers.push_back(
            controller->state().settingsChanged.subscribe([this] { hooks.push_back("settings"); }));
        if (extensions) {
            changeObservers.push_back(
                controller->state().extensionsChanged.subscribe([this] { hooks.push_back("extensions"); }));
        }
    }
    // Runs both queues until neither has anything due.
    void settle() {
        // Work on one queue may post to the other, so rounds repeat until one runs nothing. The
        // sum runs both queues in each round, where `||` would skip one.
        while (background.runAll() + main.runAll() > 0) {
        }
    }

    static void writeFile(const fs::path& file, const std::string& text) {
        fs::create_directories(file.parent_path());
        // A failed assertion leaves only this function; the test itself goes on.
        ASSERT_TRUE(Files::writeAtomically(file, text));
    }
    // `extra` goes in as whole top-level lines and must end with a newline, or "actions:" would
    // join its last line. With `actions` 2 the package holds "Action 0" and "Action 1".
    void writePackage(const fs::path& root, const std::string& folderName, const std::string& identifier,
                      int actions, const std::string& extra = "") {
        std::string yaml =
            "identifier: " + identifier + "\nname: " + identifier + "\n" + extra + "actions:\n";
        for (int index = 0; index < actions; ++index) {
            yaml += "  - title: Action " + std::to_string(index) + "\n    url: https://example.com/{text}\n";
        }
        writeFile(VelmoPaths::extensionsURL(root) / folderName / "Config.yaml", yaml);
    }
    static VelmoSettings settingsFrom(const std::string& json) {
        auto value = JSON::read(json);
        EXPECT_TRUE(value.has_value());
        auto settings = VelmoSettings::fromJSON(*value);
        EXPECT_TRUE(settings.has_value());
        // Text that is valid JSON but not valid settings fails the test, which then goes on with
        // the defaults.
        return settings ? *settings : VelmoSettings();
    }
    std::vector<std::string> logged() const { return logLines(folder.path() / "velmo.log"); }
    std::string settingsText(const fs::path& root) const {
        // A missing file reads the same as an empty one.
        return Files::readAll(VelmoPaths::settingsURL(root)).value_or("");
    }

    // Declared first because the paths and the log below are built from it; it is also destroyed
    // last, after the log.
    TemporaryFolder folder{"velmo-controller-"};
    fs::path local = folder.path() / "local";
    fs::path drive = folder.path() / "Mobile Documents" / "com~apple~CloudDocs";
    fs::path cloud = drive / "Velmo";
    ProcessWideOverride<std::optional<fs::path>> driveOverride{VelmoPaths::cloudDriveRootOverride(), drive};
    // A fixed start, 24 * 365 * 55 = 481800 hours after the epoch, keeps times equal from run to
    // run.
    Time::FakeClock clock{Time::SystemTime(std::chrono::hours(24 * 365 * 55))};
    ManualQueue main{clock};
    ManualQueue background{clock};
    MemoryDefaults defaults;
    VelmoLog log{folder.path() / "velmo.log", 1 << 20, true};
    Platform::SimFileEvents events;
    RecordingParts parts;
    FixedScreens screens;
    ScriptedAlerts alerts;
    FakeStoreIndex storeIndex;
    std::unique_ptr<KeychainVault> vault =
        std::make_unique<KeychainVault>(std::make_shared<Platform::SimVaultStore>(), log);
    int flushRequests = 0;
    std::vector<std::string> arguments;
    std::set<fs::path> pendingFiles;
    std::vector<fs::path> downloads;
    SettingsStore::SetAsideFile setAside;
    // The case store the controller opens on first use (none unless a test makes one), and how
    // often it was opened.
    std::shared_ptr<SenseStore> senseStore;
    int senseStoreOpens = 0;
    // Reads `senseStore` at the moment of opening, so a test may still set it after making the
    // controller.
    LazySenseStore lazySenseStore{[this] {
        ++senseStoreOpens;
        return senseStore;
    }};
    MakerServices makerServices;
    std::vector<std::string> hooks;
    std::vector<Signal::Token> changeObservers;
    std::unique_ptr<AppController> controller;
};

} // namespace velmo
