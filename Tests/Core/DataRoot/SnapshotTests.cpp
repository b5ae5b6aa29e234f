/*
 * Builds small local roots on disk and checks how DataRootMigrator takes, prunes, picks and
 * restores snapshots of them. Taking a snapshot moves the packages and the settings file into a
 * folder named by kind and timestamp. Restoring brings back what the chosen snapshot holds and
 * leaves that snapshot as it was. The tests pass their own times or use the fixture's clock, so
 * folder names and age limits can be checked exactly.
 */
#include "DataRoot/DataRootMigrator.h"
#include "Settings/SettingsMerge.h"
#include "Support/DataRootFixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace velmo {

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

class SnapshotTest : public DataRootFixture {};

TEST_F(SnapshotTest, NothingToKeepGivesTrueAndCreatesNothing) {
    // With neither packages nor settings there is nothing to lose, so the call succeeds. The
    // second call meets an empty Extensions folder, which counts as nothing too: it stays where it
    // is and no snapshot folder appears beside it.
    EXPECT_TRUE(DataRootMigrator::takeSnapshot(local, "enable", 5));
    fs::create_directories(localExtensions());
    EXPECT_TRUE(DataRootMigrator::takeSnapshot(local, "enable", 5));
    EXPECT_THAT(names(local), ElementsAre("Extensions"));
}

TEST_F(SnapshotTest, TheFirstEnableSnapshotIsFirstAndLaterOnesAreNamedByKind) {
    writeSettings(VelmoPaths::settingsURL(local), VelmoSettings{});
    ASSERT_TRUE(DataRootMigrator::takeSnapshot(local, "enable", 1000));
    EXPECT_THAT(names(snapshots()), ElementsAre("first-1000"));
    EXPECT_THAT(names(snapshots() / "first-1000"), ElementsAre("settings.json"));
    // The settings file was moved, not copied, so the local root now holds nothing but the
    // snapshot folder. That is why new content is written before each of the next two snapshots.
    EXPECT_THAT(names(local), ElementsAre(".velmo-before-icloud"));

    writePackage(localExtensions(), "Foo.zozuvidozi", "foo");
    ASSERT_TRUE(DataRootMigrator::takeSnapshot(local, "enable", 2000));
    writeSettings(VelmoPaths::settingsURL(local), VelmoSettings{});
    ASSERT_TRUE(DataRootMigrator::takeSnapshot(local, "disable", 3000));
    // The three timestamps lie two seconds apart at most, far inside the thirty days, so the later
    // calls prune none of the earlier snapshots.
    EXPECT_THAT(names(snapshots()), ElementsAre("disable-3000", "enable-2000", "first-1000"));
    EXPECT_THAT(names(snapshots() / "enable-2000" / "Extensions"), ElementsAre("Foo.zozuvidozi"));
}

TEST_F(SnapshotTest, AFailedMoveKeepsTheRestAndSkipsPruning) {
    const std::int64_t now = 10'000'000'000;
    // At this time "enable-1" is 9,999,999,999 ms old, well past the limit of 2,592,000,000 ms.
    // Pruning would remove it, so its survival below shows that pruning did not run after the
    // failed move.
    fs::create_directories(snapshots() / "enable-1");
    // The snapshot name is taken by a file, so the snapshot's folder cannot be made.
    writeFile(snapshots() / ("disable-" + std::to_string(now)), "");
    // Gives the snapshot something to move; with an empty root the call would return true without
    // touching the taken name.
    writeSettings(VelmoPaths::settingsURL(local), VelmoSettings{});

    EXPECT_FALSE(DataRootMigrator::takeSnapshot(local, "disable", now));
    EXPECT_TRUE(exists(VelmoPaths::settingsURL(local)));
    EXPECT_TRUE(exists(snapshots() / "enable-1"));
}

TEST_F(SnapshotTest, AMoveThatFailsHalfWayPutsTheMovedItemsBack) {
    writePackage(localExtensions(), "Foo.zozuvidozi", "foo");
    writeSettings(VelmoPaths::settingsURL(local), VelmoSettings{});
    auto breaking = context;
    int steps = 0;
    // After the packages went in, the settings file vanishes, so its move fails.
    breaking.afterStep = [&] {
        // The counter makes the rename happen once. On a later step the file would already be gone
        // and fs::rename would throw.
        if (++steps == 2) fs::rename(VelmoPaths::settingsURL(local), temporary.path() / "aside.json");
    };

    EXPECT_FALSE(DataRootMigrator::takeSnapshot(local, "disable", 7, breaking));

    EXPECT_THAT(names(localExtensions()), ElementsAre("Foo.zozuvidozi"));
    // The half-filled snapshot folder is gone as well, so a later restore cannot pick it.
    EXPECT_THAT(names(snapshots()), IsEmpty());
}

// What the enable flow's snapshot leaves when the process dies after each of its steps, followed by
// what the next launch may do before the snapshot is restored without the cloud folder.
TEST_F(SnapshotTest, ASnapshotCutShortAtAnyStepIsRestoredWhole) {
    // The next launch may restore straight away, run the interrupted enable again and so perhaps
    // take a second snapshot, or create an empty Extensions folder that must not pass for the
    // user's library.
    enum class NextLaunch { restoresAtOnce, finishesTheEnableFirst, opensAnEmptyLibraryFirst };
    for (NextLaunch next : {NextLaunch::restoresAtOnce, NextLaunch::finishesTheEnableFirst,
                            NextLaunch::opensAnEmptyLibraryFirst}) {
        bool killed = true;
        // Tries step 1, 2, 3 and so on until a run ends without being killed, so no step count is
        // written here that would go stale when the flow gains a step. The last pass covers the
        // uninterrupted run.
        for (int killAt = 1; killed; ++killAt) {
            SCOPED_TRACE(::testing::Message()
                         << "next launch " << static_cast<int>(next) << ", killed at step " << killAt);
            fs::remove_all(local);
            // Snapshots live under the local root, so the line above cleared them too. With this
            // empty one in place the interrupted snapshot is of the "enable" kind, and a restore
            // that fell back to "first-100" would bring back no packages.
            fs::create_directories(snapshots() / "first-100");
            for (const std::string id : {"a.tool", "b.tool", "c.tool"})
                writePackage(localExtensions(), id + ".zozuvidozi", id);
            VelmoSettings settings;
            setOption(settings, "a.tool", "key", "kept");
            writeSettings(VelmoPaths::settingsURL(local), settings);

            killed =
                runKilledAt(killAt, [&](const auto& dying) { DataRootMigrator::finishEnable(local, dying); });
            // Moves time on by a minute, so the next launch does not run at the same moment as the
            // one that died.
            clock.advance(std::chrono::seconds(60));
            if (next == NextLaunch::finishesTheEnableFirst) DataRootMigrator::finishEnable(local, context);
            if (next == NextLaunch::opensAnEmptyLibraryFirst) fs::create_directories(localExtensions());
            auto restored = DataRootMigrator::restoreLatestSnapshot(local, context);

            ASSERT_TRUE(restored);
            EXPECT_THAT(names(localExtensions()),
                        ElementsAre("a.tool.zozuvidozi", "b.tool.zozuvidozi", "c.tool.zozuvidozi"));
            EXPECT_EQ(readSettings(VelmoPaths::settingsURL(local)), settings);
            // Names that start with a dot would be leftovers of an unfinished snapshot or restore;
            // none may remain, whichever step was cut short.
            for (const std::string& name : names(snapshots()))
                EXPECT_FALSE(name.starts_with(".")) << name;
        }
    }
}

TEST_F(SnapshotTest, PruningRemovesOnlyDatedSwitchSnapshotsOlderThanThirtyDays) {
    const std::int64_t now = 5'000'000'000'000;
    const std::string tooOld = std::to_string(now - 2'592'000'001);
    // Thirty days are 30 * 86,400,000 = 2,592,000,000 ms. A snapshot of exactly that age stays;
    // one millisecond more and it goes.
    const std::string exactlyOld = std::to_string(now - 2'592'000'000);
    // "abc" is no number, so that folder stays, and "first-0" stays despite its age because of its
    // kind. The smallest 64-bit value and "+5" do parse as timestamps and are pruned. Subtracting
    // that smallest value from the current time would overflow, so the age cannot be worked out
    // that way.
    for (const std::string& name :
         {"enable-" + tooOld, "disable-" + tooOld, "enable-" + exactlyOld, std::string("first-0"),
          std::string("enable-abc"), std::string("enable--9223372036854775808"), std::string("enable-+5")})
        fs::create_directories(snapshots() / name);

    DataRootMigrator::pruneSnapshots(snapshots(), now);

    EXPECT_THAT(names(snapshots()), ElementsAre("enable-" + exactlyOld, "enable-abc", "first-0"));
}

TEST_F(SnapshotTest, TheNewestSwitchSnapshotWinsOverFirstSnapshots) {
    struct Case {
        std::vector<std::string> names;
        std::optional<std::string> expected;
    };
    // The highest number among "enable" and "disable" wins, and "first" counts when neither is
    // there: "disable-200" beats "first-900". Names without a whole number after the dash are
    // passed over, and on a tie "disable-400" comes before "enable-400".
    const std::vector<Case> cases = {
        {{"first-100", "enable-300", "disable-200"}, "enable-300"},
        {{"first-100", "first-500"}, "first-500"},
        {{"first-900", "disable-200"}, "disable-200"},
        {{"enable-", "enable-12.5", "enable-abc", ".DS_Store", "backup"}, std::nullopt},
        {{"enable-12.5", "first-7"}, "first-7"},
        {{"disable-400", "enable-400"}, "disable-400"},
        {{}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.names));
        TemporaryFolder folder;
        // This folder is not created by itself, so the case without names also checks a root that
        // does not exist.
        const fs::path root = folder.path() / "Velmo";
        for (const std::string& name : c.names)
            fs::create_directories(VelmoPaths::preCloudDriveBackupURL(root) / name);
        auto latest = DataRootMigrator::latestSnapshot(root);
        EXPECT_EQ(latest ? std::optional(latest->filename().string()) : std::nullopt, c.expected);
    }
}

class RestoreTest : public DataRootFixture {};

TEST_F(RestoreTest, RestoresPackagesAndLaysSettingsUnderTheLocalOnes) {
    const fs::path snapshot = snapshots() / "enable-300";
    writePackage(snapshot / "Extensions", "Foo.zozuvidozi", "foo");
    // Carries the same id as the local "Here.zozuvidozi" under another file name. Packages are
    // matched by id, so the local one stays and this one is not brought in.
    writePackage(snapshot / "Extensions", "Again.zozuvidozi", "here");
    writePackage(localExtensions(), "Here.zozuvidozi", "here");
    fs::create_directories(snapshots() / "first-100");
    VelmoSettings current;
    setOption(current, "here", "key", "now");
    writeSettings(VelmoPaths::settingsURL(local), current);
    VelmoSettings old;
    setOption(old, "here", "key", "old");
    setOption(old, "foo", "key", "old");
    writeSettings(snapshot / "settings.json", old);
    VelmoSettings deviceOnly;
    setOption(deviceOnly, "device.tool", "key", "v");
    writeSettings(local / DataRootMigrator::localOnlySettingsName, deviceOnly);
    // Compared after the restore to show that packages are copied out of the snapshot, which can
    // then be restored again.
    const auto snapshotBefore = names(snapshot / "Extensions");

    auto restored = DataRootMigrator::restoreLatestSnapshot(local, context);

    ASSERT_TRUE(restored);
    EXPECT_EQ(*restored, std::optional<std::string>("enable-300"));
    EXPECT_THAT(names(localExtensions()), ElementsAre("Foo.zozuvidozi", "Here.zozuvidozi"));
    // The expected value is built with SettingsMerge itself, so this pins which files are merged
    // and in which order, not how a conflict on "here" is settled.
    EXPECT_EQ(readSettings(VelmoPaths::settingsURL(local)),
              SettingsMerge::merge(SettingsMerge::merge(current, old), deviceOnly));
    EXPECT_EQ(names(snapshot / "Extensions"), snapshotBefore);
    EXPECT_TRUE(exists(local / DataRootMigrator::localOnlySettingsName));
}

TEST_F(RestoreTest, WithoutSnapshotsTheDeviceLocalFileIsStillMergedIn) {
    VelmoSettings current;
    setOption(current, "a", "key", "1");
    writeSettings(VelmoPaths::settingsURL(local), current);
    VelmoSettings deviceOnly;
    setOption(deviceOnly, "b", "key", "2");
    writeSettings(local / DataRootMigrator::localOnlySettingsName, deviceOnly);

    auto restored = DataRootMigrator::restoreLatestSnapshot(local, context);

    ASSERT_TRUE(restored);
    // The outer result says that the restore worked, the inner optional which snapshot it used.
    // Having none is a success with an empty name.
    EXPECT_EQ(*restored, std::nullopt);
    EXPECT_TRUE(fs::is_directory(localExtensions()));
    EXPECT_EQ(readSettings(VelmoPaths::settingsURL(local)), SettingsMerge::merge(current, deviceOnly));
}

TEST_F(RestoreTest, NoSettingsAnywhereWritesNoSettings) {
    writePackage(snapshots() / "disable-5" / "Extensions", "Foo.zozuvidozi", "foo");

    auto restored = DataRootMigrator::restoreLatestSnapshot(local, context);

    ASSERT_TRUE(restored);
    EXPECT_EQ(*restored, std::optional<std::string>("disable-5"));
    // The snapshot holds packages but no settings, and an empty settings file must not be made up
    // for it.
    EXPECT_FALSE(exists(VelmoPaths::settingsURL(local)));
    EXPECT_THAT(names(localExtensions()), ElementsAre("Foo.zozuvidozi"));
}

TEST_F(RestoreTest, ACorruptSnapshotSettingsFileStaysAsItWas) {
    writeFile(snapshots() / "enable-9" / "settings.json", "{ not json");

    auto restored = DataRootMigrator::restoreLatestSnapshot(local, context);

    ASSERT_TRUE(restored);
    // The unreadable file keeps its name and gets no renamed copy beside it, and the restore as a
    // whole still succeeds.
    EXPECT_THAT(names(snapshots() / "enable-9"), ElementsAre("settings.json"));
    EXPECT_EQ(*Files::readAll(snapshots() / "enable-9" / "settings.json"), "{ not json");
}

} // namespace

} // namespace velmo
