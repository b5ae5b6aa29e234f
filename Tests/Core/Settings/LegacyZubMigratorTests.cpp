/*
 * Checks how an older product's folders and preferences are taken over under the current name,
 * using throwaway folders and an in-memory preference store. The fixture supplies a data root, a
 * drive root, a log and the preferences, and run() passes them all to runAtLaunch. Most tests
 * build a starting state, run the launch step and then compare the folders left behind with the
 * exact log lines. Folders carry a marker with their original name, so a moved folder can be told
 * from a newly made one. Some tests call migrateLocal, migrateCloudDrive or migrateDefaults
 * directly, to see a result that the launch step does not return.
 */
#include "Settings/LegacyZubMigrator.h"
#include "Support/LogFile.h"
#include "Support/TemporaryFolder.h"

#include <fstream>
#include <gtest/gtest.h>

namespace velmo {

namespace {

namespace fs = std::filesystem;
using Kind = LegacyZubMigrator::Outcome::Kind;

class LegacyZubMigratorTest : public ::testing::Test {
protected:
    // Leaves a file in the folder that holds the folder's name at creation. A later rename does
    // not change that text, so "Zub" read from a folder called Velmo proves a move.
    fs::path makeFolder(const fs::path& folder) {
        fs::create_directories(folder);
        std::ofstream(folder / "marker") << folder.filename().string();
        return folder;
    }
    std::string markerOf(const fs::path& folder) {
        auto text = Files::readAll(folder / "marker");
        return text ? *text : "";
    }
    std::vector<std::string> lines() const { return logLines(temporary.path() / "test.log"); }
    // With the default argument the old product counts as closed, which is the case where folders
    // may move.
    void run(bool oldAppRunning = false) {
        LegacyZubMigrator::runAtLaunch(oldAppRunning, appSupport, driveRoot, "dev.local.zub", defaults,
                                       "velmo", log);
    }

    // Must stay the first member: the paths and the log below are initialized from it, and members
    // are destroyed in reverse order, so the folder outlives the log that writes into it.
    TemporaryFolder temporary{"velmo-migrate-"};
    fs::path appSupport = temporary.path() / "data";
    fs::path driveRoot = temporary.path() / "drive";
    VelmoLog log{temporary.path() / "test.log", 1 << 20, true};
    MemoryDefaults defaults{"velmo"};
};

TEST_F(LegacyZubMigratorTest, LocalFolderOutcomesAndTheirLogLines) {
    struct Case {
        const char* name;
        bool oldFolder;
        bool newFolder;
        Kind outcome;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"old only", true, false, Kind::moved, {"[migrate] local: Zub → Velmo 폴더로 옮겼습니다"}},
        {"new only", false, true, Kind::noOld, {}},
        {"neither", false, false, Kind::noOld, {}},
        {"both",
         true,
         true,
         Kind::bothExist,
         {"[migrate] local: Zub과 Velmo 폴더가 모두 있어 그대로 둡니다"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own folder and log, so neither moved folders nor log lines carry over
        // into the next one.
        TemporaryFolder caseFolder{"velmo-migrate-case-"};
        VelmoLog caseLog{caseFolder.path() / "test.log", 1 << 20, true};
        // Builds the same starting state twice, under "direct" and "data", because the first
        // migration consumes its old folder and would leave nothing for the second to do.
        auto prepare = [&](const fs::path& data) {
            fs::create_directories(data);
            if (c.oldFolder) makeFolder(data / "Zub");
            if (c.newFolder) makeFolder(data / "Velmo");
            return data;
        };
        EXPECT_EQ(LegacyZubMigrator::migrateLocal(prepare(caseFolder.path() / "direct")).kind, c.outcome);
        auto data = prepare(caseFolder.path() / "data");
        // Holds neither old preferences nor a sync switch, so the expected lines can be about the
        // local folder alone.
        MemoryDefaults caseDefaults;
        LegacyZubMigrator::runAtLaunch(false, data, caseFolder.path() / "drive", "dev.local.zub",
                                       caseDefaults, "velmo", caseLog);
        EXPECT_EQ(logLines(caseFolder.path() / "test.log"), c.lines);
        if (c.oldFolder) {
            // The current folder's contents are never replaced.
            EXPECT_EQ(markerOf(data / "Velmo"), c.newFolder ? "Velmo" : "Zub");
            // The old folder survives exactly when a new one was already there: with both present
            // nothing is moved, with only the old one it is renamed away.
            EXPECT_EQ(fs::exists(data / "Zub"), c.newFolder);
        }
    }
}

TEST_F(LegacyZubMigratorTest, MovedFolderGetsItsSnapshotFolderRenamed) {
    // The marker is written only into the inner folder; Zub itself is made as its parent. The text
    // read after the run therefore shows that the snapshot folder was renamed inside the moved
    // one, not created anew.
    makeFolder(appSupport / "Zub" / ".zub-before-icloud");
    run();
    EXPECT_EQ(markerOf(appSupport / "Velmo" / ".velmo-before-icloud"), ".zub-before-icloud");
    EXPECT_FALSE(fs::exists(appSupport / "Velmo" / ".zub-before-icloud"));
}

TEST_F(LegacyZubMigratorTest, AFailedMoveIsLoggedWithTheSystemsText) {
    // A dangling link counts as no folder, yet the move must not replace it.
    makeFolder(appSupport / "Zub");
    // fs::exists follows links and reports false here, so a check of that kind sees no current
    // folder. The name is taken all the same, and the move has to fail on it with the link left
    // intact.
    fs::create_symlink(temporary.path() / "nowhere", appSupport / "Velmo");
    run();
    EXPECT_EQ(lines(), std::vector<std::string>{"[migrate] local: 폴더 이전 실패 — File exists"});
    EXPECT_EQ(markerOf(appSupport / "Zub"), "Zub");
    EXPECT_TRUE(fs::is_symlink(appSupport / "Velmo"));
}

TEST_F(LegacyZubMigratorTest, ARunningOldProductGetsItsPreferencesCopiedButNoFolderMoved) {
    makeFolder(appSupport / "Zub");
    // The value goes into the old product's domain, not into the current one, so reading it back
    // through stringValue after the run proves a copy.
    defaults.setPersistentDomain("dev.local.zub", {{"zub.appLanguage", JSONValue("ko")}});
    run(true);
    EXPECT_TRUE(fs::exists(appSupport / "Zub"));
    EXPECT_FALSE(fs::exists(appSupport / "Velmo"));
    EXPECT_EQ(defaults.stringValue("zub.appLanguage"), "ko");
    // The order of the lines is part of the check: preferences are copied first, then the folder
    // step is skipped with its hint.
    EXPECT_EQ(lines(),
              (std::vector<std::string>{
                  "[migrate] 옛 설정(dev.local.zub)에서 1개 키를 가져왔습니다",
                  "[migrate] 옛 Zub이 실행 중이라 폴더 이전을 건너뜁니다 — Zub을 종료한 뒤 Velmo을 다시 "
                  "실행하세요"}));
}

TEST_F(LegacyZubMigratorTest, TheDriveFolderMovesOnlyWithSyncOn) {
    makeFolder(driveRoot / "Zub");
    run();
    EXPECT_TRUE(fs::exists(driveRoot / "Zub")); // sync off: the drive is not touched
    EXPECT_TRUE(lines().empty());

    // A switch copied from the old domain counts.
    MemoryDefaults synced{"velmo"};
    // The switch exists only in the old domain. The drive folder moves in this same run, so
    // preferences must be copied before the switch is looked up; the other order would leave the
    // drive for a later launch.
    synced.setPersistentDomain("dev.local.zub", {{"zub.syncToICloud", JSONValue(true)}});
    // Uses its own store, because a launch without old preferences also ends the copying for the
    // store it ran with.
    LegacyZubMigrator::runAtLaunch(false, appSupport, driveRoot, "dev.local.zub", synced, "velmo", log);
    EXPECT_EQ(markerOf(driveRoot / "Velmo"), "Zub");
    EXPECT_EQ(lines(), (std::vector<std::string>{"[migrate] 옛 설정(dev.local.zub)에서 1개 키를 가져왔습니다",
                                                 "[migrate] iCloud: Zub → Velmo 폴더로 옮겼습니다"}));
}

TEST_F(LegacyZubMigratorTest, SyncOnWithoutADriveIsSkipped) {
    ASSERT_TRUE(defaults.set("zub.syncToICloud", JSONValue(true)));
    run();
    // The direct call takes no log and adds no line, so the single line expected below comes from
    // run().
    EXPECT_EQ(LegacyZubMigrator::migrateCloudDrive(driveRoot).kind, Kind::skipped);
    EXPECT_EQ(lines(), std::vector<std::string>{"[migrate] iCloud: iCloud Drive가 없어 건너뜁니다"});
}

TEST_F(LegacyZubMigratorTest, PreferencesAreCopiedOnceWithoutOverwriting) {
    // Four keys cover the choices: one that is already set in the current domain, two that are
    // copied and one that the migration does not take over.
    defaults.setPersistentDomain("dev.local.zub",
                                 {{"zub.appLanguage", JSONValue("en")},
                                  {"AppleLanguages", JSONValue(JSONValue::Array{"ko", "en"})},
                                  {"ZubExtensionLibraryHostID", JSONValue("host")},
                                  {"unrelated", JSONValue("x")}});
    ASSERT_TRUE(defaults.set("zub.appLanguage", JSONValue("ko")));
    // The result names only the keys really copied. zub.appLanguage is left out because its
    // current value "ko" stays, and unrelated because it is not taken over.
    EXPECT_EQ(LegacyZubMigrator::migrateDefaults("dev.local.zub", defaults, "velmo", log),
              (std::vector<std::string>{"ZubExtensionLibraryHostID", "AppleLanguages"}));
    EXPECT_EQ(defaults.stringValue("zub.appLanguage"), "ko");
    EXPECT_EQ(defaults.value("AppleLanguages"), JSONValue(JSONValue::Array{"ko", "en"}));
    EXPECT_EQ(defaults.value("unrelated"), std::nullopt);
    EXPECT_TRUE(defaults.flag("didMigrateFromZub"));

    // The flag ends the copy, even when the old domain has changed since.
    defaults.setPersistentDomain("dev.local.zub", {{"zub.syncToICloud", JSONValue(true)}});
    EXPECT_TRUE(LegacyZubMigrator::migrateDefaults("dev.local.zub", defaults, "velmo", log).empty());
    EXPECT_EQ(defaults.value("zub.syncToICloud"), std::nullopt);
}

TEST_F(LegacyZubMigratorTest, NoCurrentDomainCopiesNothingAndSetsNoFlag) {
    defaults.setPersistentDomain("dev.local.zub", {{"zub.appLanguage", JSONValue("en")}});
    // Without the name of a current domain the call ends before the flag is set, so a later call
    // that has the name can still copy.
    EXPECT_TRUE(LegacyZubMigrator::migrateDefaults("dev.local.zub", defaults, std::nullopt, log).empty());
    EXPECT_FALSE(defaults.flag("didMigrateFromZub"));
    // Missing old preferences are no error: the flag is set all the same.
    MemoryDefaults empty{"velmo"};
    EXPECT_TRUE(LegacyZubMigrator::migrateDefaults("dev.local.zub", empty, "velmo", log).empty());
    EXPECT_TRUE(empty.flag("didMigrateFromZub"));
    // Both calls above were given this log, so neither a missing current domain nor an empty copy
    // writes a line.
    EXPECT_TRUE(lines().empty());
}

} // namespace

} // namespace velmo
