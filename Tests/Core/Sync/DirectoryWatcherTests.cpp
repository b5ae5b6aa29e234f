/*
 * Checks the watcher that turns file events into settings or extensions changes, together with two
 * small sync helpers: a retry pause and a gate for edits. Paths are first classified, relevant
 * changes are gathered into a set, and the set is handed over once 500 ms pass without another
 * relevant change. A fake clock, a manual queue and simulated events drive all of this, so no test
 * waits for real time.
 */
#include "Base/Queue.h"
#include "Platform/Sim/SimFileEvents.h"
#include "Support/TemporaryFolder.h"
#include "Sync/DirectoryWatcher.h"
#include "Sync/RetryBackoff.h"
#include "Sync/SyncEditGate.h"

#include <gtest/gtest.h>

namespace velmo {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Change = DirectoryWatcher::Change;

namespace {

TEST(DirectoryWatcherTest, ClassifiesPaths) {
    struct Case {
        const char* path;
        std::optional<Change> kind;
    };
    // At the root, just the exact settings name or its placeholder counts; the same name inside a
    // package is an extensions change. Below Extensions the default is to report a change, with
    // .DS_Store, commit folders and conflict copies of an existing original as the exceptions.
    const Case cases[] = {
        {"/R/settings.json", Change::settings},
        {"/R/.settings.json.icloud", Change::settings},
        {"/R/settings.json.tmp", std::nullopt},
        {"/R/Settings.json", std::nullopt},
        {"/R/Extensions/X.zozuvidozi/settings.json", Change::extensions},
        {"/R/Extensions", Change::extensions},
        {"/R/Extensions/Foo.zozuvidozi/Config.json", Change::extensions},
        {"/R/Extensions/.Foo.zozuvidozi.icloud", Change::extensions},
        {"/R/Extensions/Notes 2.txt", Change::extensions},
        {"/R/Extensions/Bar 2.zozuvidozi/Config.json", Change::extensions}, // original missing
        {"/R/Extensions/Foo 2.zozuvidozi/Config.json", std::nullopt},       // original present
        {"/R/Extensions 2/Foo.zozuvidozi", std::nullopt},
        {"/R/.DS_Store", std::nullopt},
        {"/R/Extensions/.DS_Store", std::nullopt},
        {"/R/.zub-local-only-settings.json", std::nullopt},
        {"/R/Extensions/.zub-commit-1/Config.json", std::nullopt},
        {"/R", std::nullopt},
        {"/R/", std::nullopt},
        {"/Other/settings.json", std::nullopt},
    };
    // Pretends that one original exists, so "Foo 2" is ignored as its copy while "Bar 2" and
    // "Notes 2.txt" still count.
    auto exists = [](std::string_view original) { return original == "Foo.zozuvidozi"; };
    for (const auto& c : cases)
        EXPECT_EQ(DirectoryWatcher::classify(c.path, "/R", exists), c.kind) << c.path;
}

TEST(DirectoryWatcherTest, DefaultExistenceTestLooksInExtensions) {
    TemporaryFolder root;
    fs::create_directories(root.path() / "Extensions" / "Foo.zozuvidozi");
    const auto base = root.path().string();
    // With no existence test passed, the original is looked up on disk under the given root, where
    // just Foo was created.
    EXPECT_EQ(DirectoryWatcher::classify(base + "/Extensions/Foo 2.zozuvidozi", base), std::nullopt);
    EXPECT_EQ(DirectoryWatcher::classify(base + "/Extensions/Bar 2.zozuvidozi", base), Change::extensions);
}

class WatcherTest : public ::testing::Test {
protected:
    WatcherTest() {
        fs::create_directories(folder.path() / "R");
        // The watcher resolves links in its root, and events are delivered for this exact path, so
        // the fixture needs the resolved form too. The folder has to exist before it can be
        // resolved.
        root = fs::canonical(folder.path() / "R");
    }
    std::unique_ptr<DirectoryWatcher> make() {
        auto watcher = std::make_unique<DirectoryWatcher>(
            root, 500ms, queue,
            [this](const DirectoryWatcher::Changes& changes) { handed.push_back(changes); }, events);
        return watcher;
    }
    // Sends one batch for the root and runs the queue at once, so the batch is taken in before the
    // test moves the clock. The hand-over still needs the clock to advance.
    void deliver(std::vector<std::string> relative, bool rootChanged = false, bool overflow = false) {
        Platform::FileEventBatch batch;
        for (const auto& name : relative)
            batch.paths.push_back((root / name).string());
        batch.rootChanged = rootChanged;
        batch.overflow = overflow;
        events.deliver(root, batch);
        queue.runAll();
    }

    TemporaryFolder folder;
    fs::path root;
    Time::FakeClock clock;
    // Refers to the clock, which is therefore declared before it.
    ManualQueue queue{clock};
    Platform::SimFileEvents events;
    std::vector<DirectoryWatcher::Changes> handed;
};

TEST_F(WatcherTest, TrailingDebounceCollectsTheUnion) {
    auto watcher = make();
    ASSERT_TRUE(watcher->start());
    // A second start succeeds without opening another stream.
    ASSERT_TRUE(watcher->start());
    EXPECT_EQ(events.runningStreams(), 1u);
    // Batches come 300 ms apart, less than the 500 ms pause, so each one postpones the hand-over.
    // The single settings change in the fifth batch must survive until the end.
    for (int batch = 0; batch < 10; ++batch) {
        deliver({batch == 4 ? "settings.json" : "Extensions/A.zozuvidozi/Config.json"});
        queue.advance(300ms);
    }
    EXPECT_TRUE(handed.empty());
    deliver({".DS_Store"}); // irrelevant: does not postpone the hand-over
    // The loop ended 300 ms after the last relevant batch, so this makes 499 ms, and the next
    // millisecond completes the pause.
    queue.advance(199ms);
    EXPECT_TRUE(handed.empty());
    queue.advance(1ms);
    ASSERT_EQ(handed.size(), 1u);
    EXPECT_EQ(handed[0], (DirectoryWatcher::Changes{Change::settings, Change::extensions}));
}

TEST_F(WatcherTest, OverflowCountsAsBothChanges) {
    auto watcher = make();
    ASSERT_TRUE(watcher->start());
    // The batch carries no path at all. An overflow means events were lost, so both kinds have to
    // be assumed.
    deliver({}, false, true);
    queue.advance(500ms);
    ASSERT_EQ(handed.size(), 1u);
    EXPECT_EQ(handed[0], (DirectoryWatcher::Changes{Change::settings, Change::extensions}));
}

TEST_F(WatcherTest, RootLostOncePerBatchAndDroppingTheWatcherHandsNothingOver) {
    auto watcher = make();
    int lost = 0;
    // Destroys the watcher from inside its own callback, so the delivery must not touch the
    // watcher once the callback has returned.
    watcher->onRootLost = [&] {
        ++lost;
        watcher.reset();
    };
    ASSERT_TRUE(watcher->start());
    deliver({"settings.json"}, true);
    EXPECT_EQ(lost, 1);
    // Well past the 500 ms pause: the settings change from the same batch must have gone with the
    // watcher, and its stream with it.
    queue.advance(2s);
    EXPECT_TRUE(handed.empty());
    EXPECT_EQ(events.runningStreams(), 0u);
}

TEST_F(WatcherTest, StopKeepsPendingChangesForTheNextStart) {
    auto watcher = make();
    ASSERT_TRUE(watcher->start());
    deliver({"settings.json"});
    // Stopping cancels the hand-over but keeps the settings change already gathered. A second stop
    // does no harm.
    watcher->stop();
    watcher->stop();
    queue.advance(1s);
    EXPECT_TRUE(handed.empty());
    deliver({"Extensions"}); // not running: not received
    ASSERT_TRUE(watcher->start());
    // Supplies the extensions half of the expected set; the settings half dates from before the
    // stop.
    deliver({"Extensions/B.zozuvidozi"});
    queue.advance(500ms);
    ASSERT_EQ(handed.size(), 1u);
    EXPECT_EQ(handed[0], (DirectoryWatcher::Changes{Change::settings, Change::extensions}));
}

TEST_F(WatcherTest, FailedStartLeavesItStopped) {
    events.failNextStarts(1);
    auto watcher = make();
    EXPECT_FALSE(watcher->start());
    EXPECT_FALSE(watcher->isRunning());
    // The same object can be started again after a failure, which is what a retry relies on.
    EXPECT_TRUE(watcher->start());
}

TEST_F(WatcherTest, ResolvesSymbolicLinksOfTheRoot) {
    fs::create_directory_symlink(root, folder.path() / "link");
    DirectoryWatcher watcher(
        folder.path() / "link", 500ms, queue, [](const DirectoryWatcher::Changes&) {}, events);
    EXPECT_EQ(watcher.root(), root);
}

// next() doubles first and then returns, so the first pause is 2 and not the initial 1. After 32
// the doubled 64 is cut to 60 and stays there; a reset makes the sequence begin with 2 again.
TEST(RetryBackoffTest, DoublesToSixtyAndResets) {
    RetryBackoff backoff;
    EXPECT_EQ(backoff.seconds, 1);
    std::vector<std::int64_t> pauses;
    for (int step = 0; step < 8; ++step)
        pauses.push_back(backoff.next());
    EXPECT_EQ(pauses, (std::vector<std::int64_t>{2, 4, 8, 16, 32, 60, 60, 60}));
    backoff.reset();
    EXPECT_EQ(backoff.next(), 2);
}

TEST(SyncEditGateTest, BlockMessageAndStartup) {
    EXPECT_EQ(SyncEditGate{}.blockMessage(), std::nullopt);
    // When both conditions hold, the busy notice wins and the unavailable text is not added.
    EXPECT_EQ(SyncEditGate({.busy = true, .cloudUnavailable = true}).blockMessage(),
              SyncEditGate::busyNotice());
    EXPECT_EQ(SyncEditGate({.busy = false, .cloudUnavailable = true}).blockMessage(),
              SyncEditGate::unavailableNotice() + ". " + SyncEditGate::unavailableHint());

    const fs::path local = "/local", cloud = "/cloud";
    struct Case {
        bool sync, available;
        fs::path root;
        bool unavailable;
    };
    // The cloud root is used only with sync on and the cloud available. With sync off,
    // availability makes no difference. With sync on but no cloud, the start falls back to the
    // local root and the gate reports the cloud as unavailable, so edits are blocked from the
    // beginning.
    const Case cases[] = {
        {false, true, local, false},
        {false, false, local, false},
        {true, true, cloud, false},
        {true, false, local, true},
    };
    for (const auto& c : cases) {
        auto start = SyncEditGate::startup(c.sync, c.available, local, cloud);
        EXPECT_EQ(start.root, c.root);
        EXPECT_EQ(start.gate, SyncEditGate({.busy = false, .cloudUnavailable = c.unavailable}));
    }
}

} // namespace

} // namespace velmo
