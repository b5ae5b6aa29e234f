/*
 * Follows store submissions through the controller's maker: sending one, recording the answer, and
 * later asking for its review status. The send test talks HTTP to a loopback server, while the
 * status pass replaces the transport with a function that collects requests. Work started by a
 * call finishes in settle(), so results are checked after it. Records are read back through
 * loadStoreSubmissions, and the logs are searched to see that tokens stay out of them.
 */
#include "Support/ControllerFixture.h"
#include "Support/LoopbackServer.h"

#include <gtest/gtest.h>
#include <httplib.h>

namespace velmo {

namespace {

using namespace std::chrono_literals;
using Status = StoreSubmissionRecord::ReviewStatus;

class StoreSubmissionTasksTest : public ControllerFixture {
protected:
    // The account services are put in place before makeLocal builds the controller that uses them.
    StoreSubmissionTasksTest() {
        makerServices.accountServer = [] { return std::optional<std::string>("https://accounts.example/"); };
        makerServices.accountToken = [] { return std::optional<std::string>("account-secret"); };
        makeLocal();
        settle();
    }
    // Status is left at its default, which the tests below rely on being pending.
    static StoreSubmissionRecord record(std::string id, std::optional<Time::SystemTime> checked,
                                        std::optional<std::string> token = std::nullopt) {
        StoreSubmissionRecord record;
        record.id = std::move(id);
        record.token = std::move(token);
        record.kind = "new";
        record.submittedAt = Time::SystemTime(std::chrono::hours(1));
        record.checkedAt = checked;
        return record;
    }
    bool loggedAny(const std::string& part) const {
        auto lines = logged();
        return std::any_of(lines.begin(), lines.end(),
                           [&](const std::string& line) { return line.find(part) != std::string::npos; });
    }
};

TEST_F(StoreSubmissionTasksTest, AcceptedSubmissionsAreRecordedAndOthersOnlyLogged) {
    std::string reply = R"({"id": 4711, "token": "review-secret"})";
    int status = 201;
    // The handler holds reply and status by reference, so changing them between settled sends
    // changes the next answer.
    LoopbackServer server([&](httplib::Server& http, const LoopbackServer&) {
        http.Post("/v1/submissions", [&](const httplib::Request&, httplib::Response& response) {
            response.status = status;
            response.set_content(reply, "application/json");
        });
    });
    // An older record under the same identifier, already checked, shows that acceptance replaces
    // the whole record: checkedAt is empty again afterwards.
    auto previous = record("old", clock.now());
    controller->maker().saveStoreSubmissions({{"com.made.a", previous}});

    auto send = [&] {
        // Clearing first ties the hooks seen afterwards to this one send.
        hooks.clear();
        controller->maker().sendStoreSubmissionTask(
            StoreSubmission::submitRequest(server.url("/"), "{}", std::nullopt), "com.made.a",
            StoreSubmission::Kind::edit);
        settle();
    };
    send();
    auto stored = controller->maker().loadStoreSubmissions();
    ASSERT_EQ(stored.count("com.made.a"), 1u);
    const auto& accepted = stored.at("com.made.a");
    // The server sent the id as a JSON number; it is stored as text.
    EXPECT_EQ(accepted.id, "4711");
    EXPECT_EQ(accepted.token, std::optional<std::string>("review-secret"));
    EXPECT_EQ(accepted.kind, "edit");
    EXPECT_EQ(accepted.status, Status::pending);
    EXPECT_EQ(accepted.checkedAt, std::nullopt);
    EXPECT_EQ(accepted.submittedAt, clock.now());
    EXPECT_EQ(hooks, std::vector<std::string>{"settings"});
    EXPECT_TRUE(loggedAny("[com.made.a] 스토어 검토 대기열에 보냈습니다"));

    struct Case {
        int status;
        std::string body;
        std::string line;
    };
    // Three ways to fail: an error status despite a usable body, a success status with an empty
    // id, and JSON that is not an object. In each the log names the HTTP status, the accepted
    // record stays and no hook fires.
    const Case failures[] = {
        {500, R"({"id": "x"})", "(HTTP 500)"},
        {200, R"({"id": ""})", "(HTTP 200)"},
        {200, R"([1, 2])", "(HTTP 200)"},
    };
    for (const auto& c : failures) {
        status = c.status;
        reply = c.body;
        send();
        EXPECT_TRUE(loggedAny("스토어 공유를 보내지 못했습니다" + c.line)) << c.body;
        EXPECT_EQ(controller->maker().loadStoreSubmissions().at("com.made.a").id, "4711") << c.body;
        EXPECT_TRUE(hooks.empty()) << c.body;
    }
    // Nothing listens here any more.
    auto port = server.port();
    // Adding a 0 to a five-digit port, such as 54321 to 543210, goes past 65535, the highest TCP
    // port, so the request fails without any HTTP status to report.
    controller->maker().sendStoreSubmissionTask(
        StoreSubmission::submitRequest("http://127.0.0.1:" + std::to_string(port) + "0/", "{}", std::nullopt),
        "com.made.b", StoreSubmission::Kind::newExtension);
    settle();
    EXPECT_TRUE(loggedAny("[com.made.b] 스토어 공유를 보내지 못했습니다(연결 실패)"));
    EXPECT_FALSE(loggedAny("review-secret"));
}

TEST_F(StoreSubmissionTasksTest, APendingRecordIsDueADayAfterItsLastCheck) {
    const auto now = clock.now();
    struct Case {
        std::optional<Time::SystemTime> checked;
        Status status;
        bool due;
    };
    // A day is 86,400 s: one second less is not due, exactly that is. A record never checked is
    // due at once, but published and rejected ones are final and not asked about, whatever their
    // age.
    const Case cases[] = {
        {std::nullopt, Status::pending, true},    {now - 86'399s, Status::pending, false},
        {now - 86'400s, Status::pending, true},   {std::nullopt, Status::published, false},
        {now - 90'000s, Status::rejected, false},
    };
    for (const auto& c : cases) {
        auto r = record("1", c.checked);
        r.status = c.status;
        EXPECT_EQ(MakerFlows::submissionNeedsStatusCheck(r, now), c.due);
    }
}

TEST_F(StoreSubmissionTasksTest, AStatusPassChecksEachDueRecordOnceAndKeepsTheRest) {
    const auto now = clock.now();
    // The failing record is two days old and two were never checked, so three are due; the fresh
    // one was checked 10 s ago.
    controller->maker().saveStoreSubmissions({
        {"com.failing", record("f1", now - 2 * 86'400s)},
        {"com.own", record("o1", std::nullopt, "own-secret")},
        {"com.gone", record("g1", std::nullopt)},
        {"com.fresh", record("r1", now - 10s)},
    });
    std::vector<HTTPRequest> requests;
    // The controller is rebuilt so that it works with the replaced transport; the saved records
    // outlive it.
    controller.reset();
    makerServices.sendSubmission = [&](const HTTPRequest& request) -> Expected<HTTPResponse, HTTPError> {
        requests.push_back(request);
        // The first answer deletes another due record before its turn comes.
        auto stored = controller->maker().loadStoreSubmissions();
        stored.erase("com.gone");
        controller->maker().saveStoreSubmissions(stored);
        // The body claims approval, but with status 500 it must be ignored and the record stay
        // pending.
        if (request.url.find("/f1") != std::string::npos)
            return HTTPResponse{500, {}, R"({"status":"approved"})"};
        // The capital letter checks that the status word is matched without regard to case.
        return HTTPResponse{200, {}, R"({"status":"Published","reason":"ok"})"};
    };
    makeLocal();
    settle();
    hooks.clear();
    controller->maker().refreshStoreSubmissions();
    EXPECT_TRUE(controller->maker().submissionsRefreshing());
    // A second call during the pass is not queued.
    controller->maker().refreshStoreSubmissions();
    settle();
    EXPECT_FALSE(controller->maker().submissionsRefreshing());

    // The failing record and the one with its own token were asked; the deleted one was skipped
    // when its turn came and must not be written back.
    ASSERT_EQ(requests.size(), 2u);
    for (const auto& request : requests) {
        bool own = request.url.find("/o1") != std::string::npos;
        bool bearer = std::any_of(request.headers.begin(), request.headers.end(),
                                  [](const auto& field) { return field.second == "Bearer account-secret"; });
        EXPECT_EQ(bearer, !own) << "a record's own token goes without the account's";
    }
    auto stored = controller->maker().loadStoreSubmissions();
    EXPECT_EQ(stored.count("com.gone"), 0u);
    EXPECT_EQ(stored.at("com.failing").status, Status::pending);
    // A failed check is stamped too, so an unreachable server is not asked again until a day
    // later.
    EXPECT_EQ(stored.at("com.failing").checkedAt, std::optional<Time::SystemTime>(now));
    EXPECT_EQ(stored.at("com.own").status, Status::published);
    EXPECT_EQ(stored.at("com.own").reason, std::optional<std::string>("ok"));
    EXPECT_EQ(stored.at("com.fresh").checkedAt, std::optional<Time::SystemTime>(now - 10s));
    EXPECT_TRUE(loggedAny("[com.failing] 스토어 공유 상태를 확인하지 못했습니다"));
    // The whole pass reports one change, not one for each record.
    EXPECT_EQ(hooks, std::vector<std::string>{"settings"});
    EXPECT_FALSE(loggedAny("secret"));

    // Stamped records are not asked again the same day.
    requests.clear();
    controller->maker().refreshStoreSubmissions();
    settle();
    EXPECT_TRUE(requests.empty());
}

} // namespace

} // namespace velmo
