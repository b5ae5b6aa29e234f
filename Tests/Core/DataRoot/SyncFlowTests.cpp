/*
 * Runs SyncFlow's enable, disable and launch recovery on two hand-driven queues, so nothing
 * happens until a test drains them. Each flow works on the fixture's local and cloud folders and
 * on preferences kept in memory. The callback that switches the root also records the preferences
 * at that moment, which shows the order of the steps and not just their outcome.
 */
#include "Base/Defaults.h"
#include "Base/Queue.h"
#include "DataRoot/SyncFlow.h"
#include "Support/DataRootFixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace velmo {

namespace {

using DataRootMigrator::MigrationError;
using DataRootMigrator::Mode;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

class SyncFlowTest : public DataRootFixture {
protected:
    // The tests call this as a temporary that is gone before settle() runs, so queued work has to
    // hold what it needs and must not refer back to the flow.
    SyncFlow flow() { return SyncFlow(local, cloud, DevicePrefs(defaults), isDataless, work, main, context); }

    // Runs both queues until neither has anything left.
    void settle() {
        // Work on one queue may post to the other, so both are run again until a whole pass finds
        // nothing in either.
        while (work.runAll() + main.runAll() > 0) {
        }
    }

    // Gives for example "sync/-" or "-/pending". It reads through the same defaults that flow()
    // writes to.
    std::string keys() const {
        return std::string(prefs.syncEnabled() ? "sync" : "-") + "/" +
               (prefs.pendingFinishEnable() ? "pending" : "-");
    }

    // Records the preferences at every switch of the root.
    SyncFlow::SwitchRoot recorder() {
        return [this](const fs::path& root) {
            switched.push_back(root);
            keysAtSwitch.push_back(keys());
        };
    }

    // Must stay above prefs, which is initialised from it; members are initialised in the order of
    // declaration.
    MemoryDefaults defaults;
    DevicePrefs prefs{defaults};
    ManualQueue work;
    ManualQueue main;
    std::vector<fs::path> switched;
    std::vector<std::string> keysAtSwitch;
};

TEST_F(SyncFlowTest, EnableSwitchesAfterThePendingFlagAndBeforeSyncIsRecorded) {
    writePackage(localExtensions(), "Foo.zozuvidozi", "foo");
    writeSettings(VelmoPaths::settingsURL(local), VelmoSettings{});
    // The outer optional tells whether the callback ran at all, the inner result whether the flow
    // succeeded.
    std::optional<DataRootMigrator::Result<>> result;

    flow().enable(Mode::merge, recorder(), [&](auto done) { result = done; });
    EXPECT_THAT(switched, IsEmpty()); // nothing happens before the work queue ran
    settle();

    ASSERT_TRUE(result && *result);
    EXPECT_THAT(switched, ElementsAre(cloud));
    // Pending is set before the switch and sync after it. A process that dies in between leaves
    // "-/pending", which the next launch clears because sync is still off.
    EXPECT_THAT(keysAtSwitch, ElementsAre("-/pending"));
    EXPECT_EQ(keys(), "sync/-");
    EXPECT_THAT(names(cloudExtensions()), ElementsAre("Foo.zozuvidozi"));
    // Packages and settings have left the local root: they now lie in the snapshot, and the cloud
    // root is the active one.
    EXPECT_THAT(names(local), ElementsAre(".velmo-before-icloud", ".zub-local-only-settings.json"));
    EXPECT_THAT(names(snapshots()), ElementsAre("first-1700000000123"));
}

TEST_F(SyncFlowTest, AFailedEnableChangesNoKeyAndNeverSwitches) {
    // Set beforehand so that the test notices a failed enable that clears the flag as well as one
    // that sets sync.
    ASSERT_TRUE(prefs.setPendingFinishEnable(true));
    // A placeholder of this form stands for a file that iCloud has not downloaded yet. There is
    // one, hence notDownloaded(1) below.
    writeFile(cloud / ".settings.json.icloud", "");
    writeSettings(VelmoPaths::settingsURL(local), VelmoSettings{});
    std::optional<DataRootMigrator::Result<>> result;

    flow().enable(Mode::merge, recorder(), [&](auto done) { result = done; });
    settle();

    ASSERT_TRUE(result);
    ASSERT_FALSE(*result);
    EXPECT_EQ(result->error(), MigrationError::notDownloaded(1));
    EXPECT_THAT(switched, IsEmpty());
    EXPECT_EQ(keys(), "-/pending");
    EXPECT_TRUE(exists(VelmoPaths::settingsURL(local)));
}

TEST_F(SyncFlowTest, DisableEndsWithBothKeysOffAndOneSwitchToTheLocalRoot) {
    ASSERT_TRUE(prefs.setSyncEnabled(true));
    ASSERT_TRUE(prefs.setPendingFinishEnable(true));
    writePackage(cloudExtensions(), "Foo.zozuvidozi", "foo");
    std::optional<DataRootMigrator::Result<>> result;

    flow().disable(recorder(), [&](auto done) { result = done; });
    settle();

    ASSERT_TRUE(result && *result);
    EXPECT_THAT(switched, ElementsAre(local));
    // Both keys were on at the start and are already off when the root switches, so a launch after
    // this point does not take the cloud root for active.
    EXPECT_THAT(keysAtSwitch, ElementsAre("-/-"));
    EXPECT_THAT(names(localExtensions()), ElementsAre("Foo.zozuvidozi"));
}

TEST_F(SyncFlowTest, DisableWithoutCloudAndWithoutSnapshotsStillSwitches) {
    ASSERT_TRUE(prefs.setSyncEnabled(true));
    fs::remove_all(cloud);
    std::optional<DataRootMigrator::Result<std::optional<std::string>>> result;

    flow().disableWithoutCloud(recorder(), [&](auto done) { result = done; });
    settle();

    ASSERT_TRUE(result && *result);
    EXPECT_EQ(**result, std::nullopt);
    EXPECT_THAT(switched, ElementsAre(local));
    EXPECT_EQ(keys(), "-/-");
}

TEST_F(SyncFlowTest, RecoveryFinishesOnlyAnEnableThatSwitchedToTheCloudRoot) {
    struct Case {
        const char* what;
        bool sync;
        bool pending;
        fs::path active;
        bool localData;
        std::string keysAfter;
        bool snapshotTaken;
    };
    // Names the cloud folder with an extra "." and a trailing separator. As a path it compares
    // unequal to cloud, so recovery has to recognise the folder behind a different spelling.
    const fs::path redundant = cloud.parent_path() / "." / cloud.filename() / "";
    // With sync on and the flag set, another active root or an empty local root leaves the flag
    // alone. It is cleared without a snapshot when sync is off, and with one when the enable is
    // really finished.
    const std::vector<Case> cases = {
        {"sync off clears the flag", false, true, cloud, true, "-/-", false},
        {"nothing pending", true, false, cloud, true, "sync/-", false},
        {"another active root", true, true, local, true, "sync/pending", false},
        {"empty local root", true, true, cloud, false, "sync/pending", false},
        {"redundant current folder", true, true, redundant, true, "sync/-", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Also removes the snapshots of the case before, which would otherwise spoil the
        // snapshotTaken check.
        fs::remove_all(local);
        fs::create_directories(local);
        if (c.localData) writeSettings(VelmoPaths::settingsURL(local), VelmoSettings{});
        ASSERT_TRUE(prefs.setSyncEnabled(c.sync));
        ASSERT_TRUE(prefs.setPendingFinishEnable(c.pending));
        bool done = false;

        flow().recoverOnLaunch(c.active, [&] { done = true; });
        settle();

        // The callback has to come in each case, even when there is nothing to recover.
        EXPECT_TRUE(done);
        EXPECT_EQ(keys(), c.keysAfter);
        EXPECT_EQ(exists(snapshots()), c.snapshotTaken);
        EXPECT_EQ(exists(VelmoPaths::settingsURL(local)), c.localData && !c.snapshotTaken);
    }
}

TEST_F(SyncFlowTest, AnswersForTheSwitchDialogs) {
    EXPECT_FALSE(flow().cloudFolderMissing());
    EXPECT_EQ(flow().restorableSnapshotName(), std::nullopt);

    fs::remove_all(cloud);
    // The link itself exists but its target does not, and that counts as a missing folder.
    fs::create_symlink(temporary.path() / "gone", cloud);
    EXPECT_TRUE(flow().cloudFolderMissing());

    fs::create_directories(snapshots() / "first-900");
    fs::create_directories(snapshots() / "disable-200");
    EXPECT_EQ(flow().restorableSnapshotName(), "disable-200");
}

} // namespace

} // namespace velmo
