/*
 * Checks what delayed and queued tasks do after the controller that started them has been
 * destroyed. Each row of a table starts one task and tells whether its work arrived. The loop runs
 * each row twice, first with the controller kept and then with it gone, building a new controller
 * for every round. The round with the controller kept gives the other its meaning, since it shows
 * that the same task would have had an effect.
 */
#include "Actions/ActionItem.h"
#include "Base/JSON.h"
#include "Sense/Session/SenseRelay.h"
#include "Settings/DebugMode.h"
#include "Support/SenseRoadFixture.h"
#include "VelmoLogic/Controller/StoreSubmissions.h"

#include <gtest/gtest.h>

namespace velmo {

namespace {

using namespace std::chrono_literals;

class ControllerTasks : public SenseRoadFixture {
protected:
    // Set before a test builds its controller. The answer is given directly, so no request leaves
    // the process, and its published status differs from that of the saved record, which makes a
    // finished refresh visible.
    ControllerTasks() {
        makerServices.accountServer = [] { return std::optional<std::string>("https://accounts.example/"); };
        makerServices.sendSubmission = [](const HTTPRequest&) -> Expected<HTTPResponse, HTTPError> {
            return HTTPResponse{200, {}, R"({"status":"Published","reason":"ok"})"};
        };
    }
    // Gives the stored value as text, empty when there is none, so that two moments can be
    // compared without reading the records.
    std::string storedSubmissions() const {
        auto value = defaults.value(StoreSubmissions::defaultsKey);
        return value ? JSON::write(*value) : std::string();
    }
};

// The tasks that wait hold their owner weakly: once the controller has gone, a task that comes due
// touches nothing, while with the controller kept the same task does its work.
TEST_F(ControllerTasks, AWaitingTaskWhoseControllerWentDoesNothing) {
    const std::string undecided = "10분 뒤에 알려줘";
    bool decided = false;
    SenseFinderModel model;
    std::string submissionsBefore;
    struct Row {
        const char* name;
        std::function<void()> start;
        // Whether the task's work reached what it writes.
        std::function<bool()> worked;
    };
    // The entries reach the controller through the fixture's pointer when they are called, because
    // each round replaces it.
    const Row rows[] = {
        {"automatic copy",
         [&] {
             auto edited = controller->session().settings();
             edited.autoCopyOnDrag = true;
             ASSERT_TRUE(controller->session().saveSettings(edited));
             ASSERT_TRUE(controller->selectionRoad().startMonitoring(false));
             settle();
             front.setFront(Platform::RunningApplication{4242, "com.x", "X", false});
             const auto now = clock.continuousNow();
             controller->upkeep().scheduleAutoCopy("copied", false, now, now);
         },
         [&] { return pasteboardText() == "copied"; }},
        {"judge",
         [&] {
             ASSERT_TRUE(defaults.set(DebugMode::sendKespKey, JSONValue(true)).has_value());
             ASSERT_TRUE(defaults.set(std::string(SenseRelay::hostDefaultsKey), JSONValue("relay.example"))
                             .has_value());
             // Both rounds share this flag. Left at true by the first, it would make the second
             // look as if the decision had arrived.
             decided = false;
             road_().decision().decide(context(undecided), SenseFacts::analyze(undecided, clock.now()),
                                       ActionRegistry::availableMatches(BuiltinActions::all(),
                                                                        context(undecided),
                                                                        controller->session().settings()),
                                       [&decided](SenseSessionRoad::DecisionResult) { decided = true; });
             ASSERT_EQ(judge.asked.size(), 1u) << "the judge is asked before the controller goes";
             // The list is emptied so that the next round can again expect exactly one question.
             judge.asked.clear();
         },
         [&] { return decided; }},
        {"finder sign-in check",
         [&] {
             // Put back to off, because the round before left the gate at the value that worked
             // looks for. The model belongs to the test and outlives the controller.
             model.gate.set(ChatGPTGate::off());
             controller->maker().finderMakeConsentTask(model);
         },
         [&] { return model.gate.get() == ChatGPTGate::unavailable(); }},
        {"submission status",
         [&] {
             StoreSubmissionRecord record;
             record.id = "s1";
             record.kind = "new";
             record.submittedAt = Time::SystemTime(std::chrono::hours(1));
             controller->maker().saveStoreSubmissions({{"com.made", record}});
             // Taken after the save and before the refresh, so that the save itself does not count
             // as the task's work.
             submissionsBefore = storedSubmissions();
             controller->maker().refreshStoreSubmissions();
         },
         [&] { return storedSubmissions() != submissionsBefore; }},
    };
    for (const auto& row : rows) {
        for (bool leave : {false, true}) {
            SCOPED_TRACE(std::string(row.name) + (leave ? ", controller gone" : ", controller kept"));
            // What the previous round copied goes while no controller watches the clipboard.
            controller.reset();
            pasteboard.copyFromElsewhere({});
            makeSense(R"("consent": "granted")");
            row.start();
            // The controller goes after the task has started and before any queue runs, so the
            // task is still waiting.
            if (leave) controller.reset();
            settle();
            // The first settle() runs what is ready, the 2 s bring delayed tasks due, and the
            // second finishes what those have queued.
            main.advance(2s);
            settle();
            EXPECT_EQ(row.worked(), !leave);
        }
    }
}

} // namespace

} // namespace velmo
