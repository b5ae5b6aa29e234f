#include "Platform/Sim/SimProcessLister.h"
#include "Settings/LegacyZubMigrator.h"
#include "Support/TemporaryFolder.h"
#include "Sync/BundleIDMigrator.h"
#include "Velmo/Shell/ProgramEntry.h"

#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace velmo {

namespace {

using namespace std::chrono_literals;

class ProgramEntryTest : public ::testing::Test {
protected:
    ProgramEntryTest() {
        defaults.setPersistentDomain(BundleIDMigrator::legacyDomain, {{"kept", JSONValue(true)}});
    }

    // The callbacks capture the fixture, so an environment must not outlive the test that made it.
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
                    // `until` is a point on the continuous clock while the loop advances by a
                    // duration, hence the subtraction.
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
    // Both halves are needed: the flag shows that the migration ran, "kept" that the legacy
    // domain's values arrived.
    bool migrated() const { return defaults.flag(BundleIDMigrator::flagKey) && defaults.flag("kept"); }
    // The earlier instance `pid` ends `after` from now.
    void endsAfter(std::int32_t pid, std::chrono::milliseconds after) {
        // Takes effect only as the loop advances, so an instance scheduled here ends while prepare
        // is waiting for it.
        loop.asyncAfter(after, [this, pid] { processes.ended.insert(pid); });
    }

    TemporaryFolder folder;
    // Declaration order matters from here: the log's path comes from `folder`, and both queues are
    // built on `clock`.
    VelmoLog log{folder.path() / "velmo.log", 1 << 20, true};
    Time::FakeClock clock;
    ManualQueue loop{clock};
    ManualQueue utility{clock};
    MemoryDefaults defaults{"velmo"};
    Platform::SimProcessLister processes;
    std::vector<EarlierEditionAlert> alerts;
    bool answer = true;
    int preloads = 0;
};

TEST_F(ProgramEntryTest, WithoutAnEarlierEditionItMigratesAtOnceAndPreloadsTheVaultOffTheMainThread) {
    // An unrelated program is running, so the process list is not empty and only the identifier
    // can tell the two apart.
    processes.launch(7, "some.other.app");
    EXPECT_TRUE(ProgramEntry::prepare(environment()));
    EXPECT_TRUE(alerts.empty());
    EXPECT_TRUE(migrated());
    EXPECT_TRUE(defaults.flag(LegacyZubMigrator::defaultsFlagKey));
    // Still zero after prepare has returned: the preload waits on the utility queue until the test
    // runs it.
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
        // Both rounds share one fixture. A flag or value left from the first, which migrates,
        // would make migrated() true in the second, which must not.
        processes.identifiers.clear();
        processes.ended.clear();
        processes.requests.clear();
        ASSERT_TRUE(defaults.remove(BundleIDMigrator::flagKey));
        ASSERT_TRUE(defaults.remove("kept"));
        processes.launch(11, ProgramEntry::earlierEditionIdentifier);
        processes.launch(12, ProgramEntry::earlierEditionIdentifier);
        endsAfter(11, 1000ms);
        // Without a time, instance 12 stays alive and the wait runs to its limit.
        if (c.second) endsAfter(12, *c.second);
        auto start = clock.continuousNow();
        EXPECT_EQ(ProgramEntry::prepare(environment()), c.goesOn);
        EXPECT_EQ(processes.requests, (std::vector<std::int32_t>{11, 12}));
        auto waited = std::chrono::nanoseconds(clock.continuousNow() - start);
        EXPECT_GE(waited, c.waited);
        // The wait may overshoot by one slice at most: for an end at 1000 ms, anything from 1000
        // ms to 1000 ms plus waitSlice passes.
        EXPECT_LE(waited, c.waited + ProgramEntry::waitSlice);
        EXPECT_EQ(migrated(), c.goesOn);
        loop.advance(10s);
    }
}

// Without a session bus the program starts none: every library would launch one of its own.
TEST(ProgramEntrySessionBusTest, ABusIsUsedWhereTheSessionHasOneAndNoneIsLaunchedWhereItHasNone) {
    TemporaryFolder folder;
    const auto withBus = folder.path() / "with-bus";
    const auto withFile = folder.path() / "with-file";
    std::filesystem::create_directories(withBus);
    std::filesystem::create_directories(withFile);
    // An entry of the right name that is no socket: its mere existence must not count as a bus.
    std::ofstream(withFile / "bus") << "not a socket";
    // A listening socket stands for the user's bus.
    const int socket = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const auto socketPath = (withBus / "bus").string();
    // Strictly less, since strcpy also writes the terminating zero into the fixed-size sun_path.
    ASSERT_LT(socketPath.size(), sizeof(address.sun_path));
    std::strcpy(address.sun_path, socketPath.c_str());
    // Binding creates the socket file that the two cases naming this folder rely on.
    ASSERT_EQ(::bind(socket, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);

    struct Case {
        const char* name;
        Environment::Variables variables;
        // Empty where the session's own bus is to be used, "disabled:" where there is none; an
        // empty address counts as not given.
        std::optional<std::string> expected;
    } cases[] = {
        {"an address given", {{"DBUS_SESSION_BUS_ADDRESS", "unix:path=/run/user/1000/bus"}}, std::nullopt},
        {"the user's bus", {{"XDG_RUNTIME_DIR", withBus.string()}}, std::nullopt},
        {"an empty address, the user's bus",
         {{"DBUS_SESSION_BUS_ADDRESS", ""}, {"XDG_RUNTIME_DIR", withBus.string()}},
         std::nullopt},
        {"no bus at all", {}, "disabled:"},
        {"an empty address", {{"DBUS_SESSION_BUS_ADDRESS", ""}}, "disabled:"},
        {"a runtime folder without a bus", {{"XDG_RUNTIME_DIR", folder.path().string()}}, "disabled:"},
        {"a file where the bus would be", {{"XDG_RUNTIME_DIR", withFile.string()}}, "disabled:"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ProgramEntry::sessionBusAddress(c.variables), c.expected) << c.name;
    ::close(socket);
}

} // namespace

} // namespace velmo
