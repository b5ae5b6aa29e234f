#include "Actions/DynamicPopulation.h"
#include "Support/DynamicFixture.h"

#include <future>
#include <gtest/gtest.h>

namespace velmo {

namespace {

using namespace DynamicFixture;
using namespace std::chrono_literals;

using Strings = std::vector<std::string>;

// Work items wait until the test runs them, each at the moment it chooses on the fake clock;
// deadlines run on a manual queue over the same clock.
class HeldWork : public ::testing::Test {
protected:
    Time::FakeClock clock;
    std::shared_ptr<ManualQueue> deadlines = std::make_shared<ManualQueue>(clock);
    std::vector<Task> workers;
    PopulationMachinery machinery{[this](Task task) { workers.push_back(std::move(task)); }, deadlines,
                                  &clock};

    Time::Nanoseconds now() const { return clock.continuousNow(); }
    // Moves the clock to `at` since the start, running the deadlines that fall due on the way.
    void advanceTo(std::chrono::nanoseconds at) { deadlines->advance(at - std::chrono::nanoseconds(now())); }
};

// An answer and the time it came.
template <typename T> struct Answer {
    T value;
    Time::Nanoseconds at;
};

// --- wait -------------------------------------------------------------------------------------

TEST_F(HeldWork, WaitAnswersWhicheverComesFirstTheTaskOrTheTime) {
    struct Case {
        const char* what;
        bool hasTask;
        std::optional<std::chrono::milliseconds> finishesAt; // 0: before the wait begins
        bool expected;
        std::chrono::milliseconds answeredAt;
    };
    const Case cases[] = {
        {"no task", false, std::nullopt, true, 0ms},
        {"finished already", true, 0ms, true, 0ms},
        {"finishes in time", true, 50ms, true, 50ms},
        {"finishes too late", true, 300ms, false, 200ms},
        {"never finishes", true, std::nullopt, false, 200ms},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Time::Nanoseconds start = now();
        auto task = c.hasTask ? std::make_shared<TaskCompletion>() : nullptr;
        if (c.finishesAt == 0ms) task->finish();
        std::vector<Answer<bool>> answers;
        DynamicPopulation::wait(task, 200ms, machinery, [&](bool finished) {
            answers.push_back({finished, now()});
        });
        if (c.finishesAt && *c.finishesAt > 0ms) {
            deadlines->advance(*c.finishesAt);
            task->finish();
        }
        deadlines->advance(1s); // whatever comes second finds the answer given
        ASSERT_EQ(answers.size(), 1u);
        EXPECT_EQ(answers[0].value, c.expected);
        EXPECT_EQ(answers[0].at - start, std::chrono::nanoseconds(c.answeredAt).count());
    }
}

// --- gather -----------------------------------------------------------------------------------

TEST_F(HeldWork, GatherKeepsWhatArrivesWithinTheBudgetAndDropsTheRest) {
    std::vector<Answer<std::vector<std::optional<int>>>> answers;
    DynamicPopulation::gather<int>({[] { return 10; }, [] { return 20; }, [] { return 30; }}, 400ms,
                                   machinery, [&](std::vector<std::optional<int>> slots) {
                                       answers.push_back({slots, now()});
                                   });
    ASSERT_EQ(workers.size(), 3u) << "every item starts at once";

    advanceTo(100ms);
    workers[0]();
    advanceTo(200ms);
    workers[2]();
    advanceTo(399ms);
    EXPECT_TRUE(answers.empty()) << "one item is still out";
    advanceTo(400ms);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].value, (std::vector<std::optional<int>>{10, std::nullopt, 30}));
    EXPECT_EQ(answers[0].at, Time::Nanoseconds{400'000'000});

    advanceTo(5s);
    workers[1](); // runs to its end, but its result is dropped
    EXPECT_EQ(answers.size(), 1u);
}

TEST_F(HeldWork, GatherAnswersAsSoonAsTheLastItemAnswers) {
    std::vector<Answer<std::vector<std::optional<int>>>> answers;
    auto record = [&](std::vector<std::optional<int>> slots) { answers.push_back({slots, now()}); };

    DynamicPopulation::gather<int>({}, 400ms, machinery, record);
    ASSERT_EQ(answers.size(), 1u) << "nothing to run: answered at once";
    EXPECT_TRUE(answers[0].value.empty());
    EXPECT_EQ(deadlines->pendingCount(), 0u);

    DynamicPopulation::gather<int>({[] { return 1; }, [] { return 2; }}, 400ms, machinery, record);
    advanceTo(50ms);
    workers[1]();
    advanceTo(120ms);
    workers[0]();
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_EQ(answers[1].value, (std::vector<std::optional<int>>{1, 2}));
    EXPECT_EQ(answers[1].at, Time::Nanoseconds{120'000'000});
    advanceTo(1s);
    EXPECT_EQ(answers.size(), 2u) << "the deadline finds the answer given";
}

TEST(DynamicPopulationTest, StandardWorkersRunTrulyInParallel) {
    // Each item waits until the other has started: run one after the other, the first would give
    // up (after a long bound that only a failing run reaches) and answer false.
    Mutex lock;
    ConditionVariable changed;
    int started = 0;
    auto meetTheOther = [&] {
        MutexLock guard(lock);
        ++started;
        changed.notifyAll();
        const auto giveUp = std::chrono::steady_clock::now() + 30s;
        while (started < 2 && std::chrono::steady_clock::now() < giveUp)
            changed.waitUntil(lock, giveUp);
        return started == 2;
    };
    Time::FakeClock clock;
    PopulationMachinery machinery = PopulationMachinery::standard();
    machinery.deadlines = std::make_shared<ManualQueue>(clock); // never due: the last item answers
    machinery.clock = &clock;
    std::promise<std::vector<std::optional<bool>>> answered;
    DynamicPopulation::gather<bool>(
        {meetTheOther, meetTheOther}, 1s, machinery,
        [&](std::vector<std::optional<bool>> slots) { answered.set_value(slots); });
    EXPECT_EQ(answered.get_future().get(), (std::vector<std::optional<bool>>{true, true}));
}

// --- Health and bar population ----------------------------------------------------------------

TEST(DynamicPopulationTest, UnusableHostsAreReportedAndOnlyChecksThatApplyCount) {
    struct Case {
        const char* what;
        std::function<void(ScriptedPackage&)> setUp;
        std::optional<std::int64_t> loadedDiscardCount;
        Strings expectedTitles;
        bool unhealthy;
        bool called;
    };
    auto noFunction = [](ScriptedPackage& p) { p.package->population.reset(); };
    const std::vector<Case> cases = {
        {"healthy", [](ScriptedPackage&) {}, 0, {"First"}, false, true},
        {"retired", [](ScriptedPackage& p) { p.host->retire(); }, 0, {}, true, false},
        {"poisoned", [](ScriptedPackage& p) { p.record->poison(); }, 0, {}, true, false},
        {"context thrown away since the load",
         [](ScriptedPackage& p) { p.record->discardContext(); },
         0,
         {},
         true,
         false},
        {"loaded after an earlier discard",
         [](ScriptedPackage& p) { p.record->discardContext(); },
         1,
         {"First"},
         false,
         true},
        {"context thrown away during the call",
         [](ScriptedPackage& p) {
             p.record->setFunction(ScriptedPackage::populationFunction, [record = p.record](const auto&) {
                 record->discardContext();
                 return Expected<std::vector<ExtensionAction>, std::string>(
                     std::vector<ExtensionAction>{urlAction("First")});
             });
         },
         0,
         {"First"},
         true,
         true},
        {"no load-time count",
         [](ScriptedPackage& p) { p.record->discardContext(); },
         std::nullopt,
         {"First"},
         false,
         true},
        {"module without population function, retired",
         [&](ScriptedPackage& p) {
             noFunction(p);
             p.host->retire();
         },
         0,
         {},
         true,
         false},
        {"neither module nor population function, retired",
         [&](ScriptedPackage& p) {
             noFunction(p);
             p.package->module.reset();
             p.host->retire();
         },
         0,
         {},
         false,
         false},
    };

    // One bar population over every case: the results come in request order.
    std::vector<std::unique_ptr<ScriptedPackage>> packages;
    std::vector<DynamicPopulation::Request> requests;
    std::map<std::string, std::int64_t> loadedCounts;
    for (std::size_t index = 0; index < cases.size(); ++index) {
        auto scripted = std::make_unique<ScriptedPackage>("kr.example.p" + std::to_string(index));
        scripted->answer(ScriptedPackage::populationFunction, {urlAction("First")});
        cases[index].setUp(*scripted);
        if (cases[index].loadedDiscardCount)
            loadedCounts[scripted->package->identifier] = *cases[index].loadedDiscardCount;
        // Before the call the package is healthy unless it is refused without a call.
        EXPECT_EQ(DynamicPopulation::isHealthy(*scripted->package, cases[index].loadedDiscardCount),
                  !cases[index].unhealthy || cases[index].called)
            << cases[index].what;
        requests.push_back({scripted->shared(), JSInvocation{}});
        packages.push_back(std::move(scripted));
    }
    Time::FakeClock clock;
    PopulationMachinery immediate{[](Task task) { task(); }, std::make_shared<ManualQueue>(clock), &clock};
    std::optional<std::vector<DynamicPopulation::Result>> results;
    DynamicPopulation::dynamicItems(
        requests, loadedCounts, DynamicPopulation::barBudget, nullptr, immediate,
        [&](std::vector<DynamicPopulation::Result> answer) { results = std::move(answer); });
    ASSERT_TRUE(results);
    ASSERT_EQ(results->size(), cases.size());
    for (std::size_t index = 0; index < cases.size(); ++index) {
        const Case& c = cases[index];
        SCOPED_TRACE(c.what);
        EXPECT_EQ(titles((*results)[index].items), c.expectedTitles);
        EXPECT_EQ((*results)[index].unhealthy, c.unhealthy);
        EXPECT_EQ(packages[index]->record->calls().size(), c.called ? 1u : 0u);
    }
}

TEST_F(HeldWork, BarPopulationWaitsForAPendingReleaseAtMostHalfTheBudget) {
    struct Case {
        const char* what;
        bool hasRelease;
        std::optional<std::chrono::milliseconds> releaseEndsAt;
        std::chrono::milliseconds packagesStartAt;
    };
    const Case cases[] = {
        {"no pending release", false, std::nullopt, 0ms},
        {"release ends in time", true, 50ms, 50ms},
        {"release still running", true, std::nullopt, 200ms},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        workers.clear();
        const auto start = std::chrono::nanoseconds(now());
        ScriptedPackage quick("kr.example.quick"), slow("kr.example.slow");
        quick.answer(ScriptedPackage::populationFunction, {urlAction("Quick")});
        slow.answer(ScriptedPackage::populationFunction, {urlAction("Slow")});
        auto release = c.hasRelease ? std::make_shared<TaskCompletion>() : nullptr;
        std::vector<Answer<std::vector<DynamicPopulation::Result>>> answers;
        DynamicPopulation::dynamicItems({{quick.shared(), {}}, {slow.shared(), {}}},
                                        {{"kr.example.quick", 0}, {"kr.example.slow", 0}},
                                        DynamicPopulation::barBudget, release, machinery,
                                        [&](std::vector<DynamicPopulation::Result> results) {
                                            answers.push_back({std::move(results), now()});
                                        });

        if (c.packagesStartAt > 0ms) {
            advanceTo(start + c.packagesStartAt - 1ms);
            EXPECT_TRUE(workers.empty()) << "the packages wait for the release";
            advanceTo(start + c.packagesStartAt);
            if (c.releaseEndsAt) release->finish();
        }
        ASSERT_EQ(workers.size(), 2u);
        // The packages share what is left of the budget: the bar is answered 0.4 s after the start.
        advanceTo(start + 350ms);
        workers[0]();
        advanceTo(start + 399ms);
        EXPECT_TRUE(answers.empty());
        advanceTo(start + 400ms);
        ASSERT_EQ(answers.size(), 1u);
        const auto& results = answers[0].value;
        ASSERT_EQ(results.size(), 2u);
        EXPECT_EQ(titles(results[0].items), Strings{"Quick"});
        EXPECT_TRUE(titles(results[1].items).empty()) << "late";
        EXPECT_FALSE(results[1].unhealthy) << "late is not unhealthy";

        workers[1](); // the late package still runs to its end; its answer is dropped
        EXPECT_EQ(slow.record->calls().size(), 1u);
        EXPECT_EQ(answers.size(), 1u);
        if (release) release->finish();
        advanceTo(start + 1s);
    }
}

TEST_F(HeldWork, EmptyBarPopulationStillWaitsForTheRelease) {
    auto release = std::make_shared<TaskCompletion>();
    std::vector<Answer<std::vector<DynamicPopulation::Result>>> answers;
    DynamicPopulation::dynamicItems({}, {}, DynamicPopulation::barBudget, release, machinery,
                                    [&](std::vector<DynamicPopulation::Result> results) {
                                        answers.push_back({std::move(results), now()});
                                    });
    advanceTo(199ms);
    EXPECT_TRUE(answers.empty());
    advanceTo(200ms);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_TRUE(answers[0].value.empty());
}

// --- Submenus ---------------------------------------------------------------------------------

TEST_F(HeldWork, SubmenuAnswersInTimeLateOrUnhealthy) {
    struct Case {
        const char* what;
        bool retire;
        std::chrono::milliseconds answersAt;
        std::optional<Strings> expectedTitles; // nothing: too late
        bool unhealthy;
    };
    const Case cases[] = {
        {"in time", false, 1499ms, Strings{"Made"}, false},
        {"too late", false, 1500ms, std::nullopt, false},
        {"retired host", true, 0ms, Strings{}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        workers.clear();
        const auto start = std::chrono::nanoseconds(now());
        ScriptedPackage scripted;
        scripted.answer(4, {urlAction("Made")});
        ExtensionAction group = noOp("Group");
        group.submenuFunction = 4;
        ActionItem item("ext.kr.example.tools.0", "Group", std::nullopt, {},
                        ActionKind::extensionAction(scripted.shared(), group));
        if (c.retire) scripted.host->retire();

        std::vector<std::optional<DynamicPopulation::Result>> answers;
        DynamicPopulation::submenuItems(
            item, {}, 0, DynamicPopulation::budget, machinery,
            [&](std::optional<DynamicPopulation::Result> result) { answers.push_back(std::move(result)); });
        ASSERT_EQ(workers.size(), 1u);
        advanceTo(start + c.answersAt);
        workers[0]();
        advanceTo(start + 2s);
        ASSERT_EQ(answers.size(), 1u);
        ASSERT_EQ(answers[0].has_value(), c.expectedTitles.has_value());
        if (!answers[0]) continue;
        EXPECT_EQ(titles(answers[0]->items), *c.expectedTitles);
        EXPECT_EQ(answers[0]->unhealthy, c.unhealthy);
        EXPECT_EQ(scripted.record->calls().size(), c.unhealthy ? 0u : 1u);
    }
}

TEST_F(HeldWork, SubmenuOfABuiltinIsAnEmptyHealthyResultAtOnce) {
    std::vector<std::optional<DynamicPopulation::Result>> answers;
    DynamicPopulation::submenuItems(
        BuiltinActions::all()[0], {}, std::nullopt, DynamicPopulation::budget, machinery,
        [&](std::optional<DynamicPopulation::Result> result) { answers.push_back(std::move(result)); });
    ASSERT_EQ(answers.size(), 1u);
    ASSERT_TRUE(answers[0].has_value());
    EXPECT_TRUE(answers[0]->items.empty());
    EXPECT_FALSE(answers[0]->unhealthy);
    EXPECT_TRUE(workers.empty());
}

} // namespace

} // namespace velmo
