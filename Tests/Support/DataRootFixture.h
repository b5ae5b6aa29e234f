#pragma once

// A local and a cloud data root in a private folder, with the migrator's log, clock and host
// identifier in the test's hands, the cloud drive's download requests recorded, and helpers that
// write packages and settings.

#include "Base/Files.h"
#include "Base/ProcessWide.h"
#include "Base/Time.h"
#include "Base/VelmoLog.h"
#include "DataRoot/DataRootMigrator.h"
#include "Platform/Sim/SimCloudDrive.h"
#include "Settings/SettingsStore.h"
#include "Settings/VelmoPaths.h"
#include "Support/LogFile.h"
#include "Support/TemporaryFolder.h"

#include <csignal>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace velmo {

namespace fs = std::filesystem;

class DataRootFixture : public ::testing::Test {
protected:
    DataRootFixture() {
        fs::create_directories(local);
        fs::create_directories(cloud);
    }

    static void writeFile(const fs::path& file, const std::string& text) {
        fs::create_directories(file.parent_path());
        if (!Files::writeAtomically(file, text)) ADD_FAILURE() << "cannot write " << file;
    }

    // A package folder with one URL action; without an identifier it is known by its folder name.
    static fs::path writePackage(const fs::path& extensions, const std::string& folder,
                                 const std::optional<std::string>& identifier,
                                 const std::string& extra = "") {
        const fs::path directory = extensions / folder;
        writeFile(directory / "Config.yaml",
                  (identifier ? "identifier: " + *identifier + "\n" : std::string()) + "name: Tool\n" +
                      extra + "actions:\n  - title: Open\n    url: https://example.com/{text}\n");
        return directory;
    }

    static void writeSettings(const fs::path& file, const VelmoSettings& settings) {
        fs::create_directories(file.parent_path());
        SettingsStore store(file);
        if (!store.save(settings)) ADD_FAILURE() << "cannot save " << file;
    }

    static void setOption(VelmoSettings& settings, const std::string& extension, const std::string& key,
                          const std::string& value) {
        settings.extensionOptions[extension].insert_or_assign(key, OptionValue::string(value));
    }

    static VelmoSettings readSettings(const fs::path& file) {
        SettingsStore store(file);
        auto loaded = store.loadExternal();
        auto* settings = std::get_if<SettingsStore::Loaded>(&loaded);
        EXPECT_NE(settings, nullptr) << file;
        return settings ? settings->settings : VelmoSettings{};
    }

    static std::vector<std::string> names(const fs::path& folder) {
        return Files::names(folder).value_or(std::vector<std::string>{});
    }

    static bool exists(const fs::path& item) {
        std::error_code error;
        return fs::exists(fs::symlink_status(item, error));
    }

    std::vector<std::string> logged() const { return logLines(logFile); }

    // Runs `work` with a copy of the context in a child process that ends by SIGKILL right after
    // its `killAt`-th change on disk, leaving what a crash there leaves. True when the child was
    // killed, false when it reached its end first.
    bool runKilledAt(int killAt, const std::function<void(const DataRootMigrator::Context&)>& work) const {
        const pid_t child = ::fork();
        if (child == 0) {
            // A child stuck on a lock another thread held at the fork fails the test instead of
            // hanging it.
            ::alarm(60);
            int steps = 0;
            DataRootMigrator::Context killing = context;
            killing.afterStep = [&] {
                if (++steps == killAt) ::raise(SIGKILL);
            };
            work(killing);
            ::_exit(0);
        }
        int status = 0;
        EXPECT_EQ(::waitpid(child, &status, 0), child);
        const bool killed = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
        EXPECT_TRUE(killed || (WIFEXITED(status) && WEXITSTATUS(status) == 0)) << "status " << status;
        return killed;
    }

    fs::path localExtensions() const { return VelmoPaths::extensionsURL(local); }
    fs::path cloudExtensions() const { return VelmoPaths::extensionsURL(cloud); }
    fs::path snapshots() const { return VelmoPaths::preCloudDriveBackupURL(local); }

    TemporaryFolder temporary{"velmo-dataroot-"};
    fs::path local = temporary.path() / "local" / "Velmo";
    fs::path cloud = temporary.path() / "cloud" / "Velmo";
    fs::path logFile = temporary.path() / "test.log";
    VelmoLog log{logFile, 1 << 20, true};
    Time::FakeClock clock{Time::SystemTime(std::chrono::milliseconds(1'700'000'000'123))};
    DataRootMigrator::Context context{&log, &clock, std::string("0A1B2C3D-1111-4222-8333-444455556666"), {}};
    std::shared_ptr<Platform::SimCloudDrive> drive = std::make_shared<Platform::SimCloudDrive>();
    ProcessWideOverride<std::shared_ptr<Platform::CloudDrive>> driveInPlace{CloudFiles::cloudDrive(), drive};
    // Items the migrator's dataless test answers true for.
    std::set<fs::path> dataless;
    DataRootMigrator::DatalessTest isDataless = [this](const fs::path& item) {
        return dataless.contains(item);
    };
};

} // namespace velmo
