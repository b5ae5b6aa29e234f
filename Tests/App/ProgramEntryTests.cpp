/*
 * Runs ProgramEntry::prepare against simulated processes, in-memory defaults and a hand-driven
 * clock. The fixture records alerts, quit requests and preloads, and its environment hands these
 * fakes to prepare. Time moves just when a queue is advanced, so a wait of five seconds takes no
 * real time and can be measured exactly. The tests cover no earlier edition, a refused alert, and
 * waiting for earlier instances to quit.
 */
#include "Platform/Sim/SimProcessLister.h"
#include "Settings/LegacyZubMigrator.h"
#include "Support/TemporaryFolder.h"
#include "Sync/BundleIDMigrator.h"
#include "Velmo/Shell/ProgramEntry.h"

#include <gtest/gtest.h>

namespace velmo {

namespace {

using namespace std::chrono_literals;

class ProgramEntryTest : public ::testing::Test {
protected:
    ProgramEntryTest() {
        // Seeds the legacy domain with one value whose arrival in the current defaults shows that
        // the migration copied something.
        defaults.setPersistentDomain(BundleIDMigrator::legacyDomain, {{"kept", JSONValue(true)}});
    }

    ProgramEntryEnvironment environment() {
        return ProgramEntryEnvironment{
            .processes = processes,
            .confirm =
                [this](const EarlierEditionAlert& alert) {
                    alerts.push_back(alert);
                    return answer;
                },
            .clock = clock,
            .runLoopUntil =
                [this](Time::Nanoseconds until) {
                    // Turns the absolute deadline into a span from now. Advancing the loop moves
                    // the shared clock and runs what falls due on the way, so an instance
                    // scheduled with endsAfter ends during the wait.
                    loop.advance(std::chrono::nanoseconds(until - clock.continuousNow()));
                },
            .defaults = defaults,
            .targetDomain = std::string("velmo"),
            .driveRoot = folder.path() / "drive",
            .appSupport = folder.path() / "support",
            .log = log,
            .utility = utility,
            .preloadVault = [this] { ++preloads; },
        };
    }
    // Needs both the migration's flag and the copied value: the flag alone would not show that
    // data came across.
    bool migrated() const { return defaults.flag(BundleIDMigrator::flagKey) && defaults.flag("kept"); }
    // The earlier instance `pid` ends `after` from now.
    void endsAfter(std::int32_t pid, std::chrono::milliseconds after) {
        loop.asyncAfter(after, [this, pid] { processes.ended.insert(pid); });
    }

    TemporaryFolder folder;
    VelmoLog log{folder.path() / "velmo.log", 1 << 20, true};
    Time::FakeClock clock;
    // Both queues run on the clock above, which must be declared before them.
    ManualQueue loop{clock};
    ManualQueue utility{clock};
    MemoryDefaults defaults{"velmo"};
    Platform::SimProcessLister processes;
    std::vector<EarlierEditionAlert> alerts;
    bool answer = true;
    int preloads = 0;
};

TEST_F(ProgramEntryTest, WithoutAnEarlierEditionItMigratesAtOnceAndPreloadsTheVaultOffTheMainThread) {
    // A process with another identifier must cause neither an alert nor a wait.
    processes.launch(7, "some.other.app");
    EXPECT_TRUE(ProgramEntry::prepare(environment()));
    EXPECT_TRUE(alerts.empty());
    EXPECT_TRUE(migrated());
    EXPECT_TRUE(defaults.flag(LegacyZubMigrator::defaultsFlagKey));
    // The preload is queued on the utility queue, not run inside prepare, so it counts as zero
    // until that queue runs.
    EXPECT_EQ(preloads, 0);
    utility.runAll();
    EXPECT_EQ(preloads, 1);
}

TEST_F(ProgramEntryTest, TheSecondButtonEndsTheProgramBeforeAnythingIsAskedOrMigrated) {
    processes.launch(7, ProgramEntry::earlierEditionIdentifier);
    answer = false;
    EXPECT_FALSE(ProgramEntry::prepare(environment()));
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0], ProgramEntry::earlierEditionAlert());
    EXPECT_TRUE(processes.requests.empty());
    EXPECT_FALSE(defaults.flag(BundleIDMigrator::flagKey));
    // Refusing also leaves no preload waiting, besides asking no process to quit and migrating
    // nothing.
    EXPECT_EQ(utility.pendingCount(), 0u);
}

TEST_F(ProgramEntryTest, EveryEarlierInstanceIsAskedToQuitAndWaitedForAtMostFiveSeconds) {
    struct Case {
        const char* name;
        std::optional<std::chrono::milliseconds> second; // when the second instance quits
        bool goesOn;
        std::chrono::milliseconds waited;
    };
    for (const Case& c : {Case{"both quit after a second", 1000ms, true, 1000ms},
                          Case{"one never quits", std::nullopt, false, 5000ms}}) {
        SCOPED_TRACE(c.name);
        processes.identifiers.clear();
        processes.ended.clear();
        processes.requests.clear();
        // Clears what the first case migrated; otherwise the second, which must not migrate, would
        // see the old flag and value.
        ASSERT_TRUE(defaults.remove(BundleIDMigrator::flagKey));
        ASSERT_TRUE(defaults.remove("kept"));
        processes.launch(11, ProgramEntry::earlierEditionIdentifier);
        processes.launch(12, ProgramEntry::earlierEditionIdentifier);
        endsAfter(11, 1000ms);
        if (c.second) endsAfter(12, *c.second);
        auto start = clock.continuousNow();
        EXPECT_EQ(ProgramEntry::prepare(environment()), c.goesOn);
        // Both instances are asked once, in launch order, even when one of them never quits.
        EXPECT_EQ(processes.requests, (std::vector<std::int32_t>{11, 12}));
        auto waited = std::chrono::nanoseconds(clock.continuousNow() - start);
        EXPECT_GE(waited, c.waited);
        // The wait goes in slices, so it may notice the end up to one slice late: quitting after
        // 1000 ms allows 1000 ms plus waitSlice.
        EXPECT_LE(waited, c.waited + ProgramEntry::waitSlice);
        EXPECT_EQ(migrated(), c.goesOn);
        loop.advance(10s);
    }
}

} // namespace

} // namespace velmo
