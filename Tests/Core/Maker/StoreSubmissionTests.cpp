/*
 * Covers sharing an extension with a store: the check that holds back snippets with private
 * content, the building of requests, the reading of replies, the daily status check and the rule
 * for the server address. Most tests work on plain values with no network. The last one starts a
 * local HTTP server, sends requests built by StoreSubmission through StoreSubmissionClient, and
 * compares what the server saw with what was sent. Its handlers and the test body share one record
 * behind a mutex.
 */
#include "Base/Defaults.h"
#include "Maker/StoreSubmission.h"
#include "Support/LoopbackServer.h"

#include <gtest/gtest.h>
#include <mutex>

namespace velmo {

namespace {

using Reason = StoreShareCheck::Reason;
using Status = StoreSubmissionRecord::ReviewStatus;

// A complete snippet, so that the address alone decides the outcome.
std::string withURL(const std::string& url) {
    return "#durador\nname: S\nidentifier: a.b\nicon: S\nurl: " + url + "\n";
}

TEST(StoreShareCheckTest, Reasons) {
    struct Case {
        std::string name;
        std::string snippet;
        std::optional<Reason> reason;
    };
    // At most one reason is returned, so the order of the checks shows: a secret option wins over
    // a localhost address. Text in comment lines is searched too. Several cases sit on a boundary:
    // twelve characters after "Bearer" count as a key and eleven do not, and a mixed run of 32
    // letters and digits counts while 40 equal letters do not. Query names are compared after
    // decoding, so %75ser is read as "user".
    const std::vector<Case> cases = {
        {"public search", withURL("https://example.com/search?q=***"), std::nullopt},
        {"secret option beats a personal url",
         "#durador\nname: S\nurl: https://localhost/***\noptions:\n  - identifier: k\n    type: Secret\n",
         Reason::secretOption},
        {"password option is no secret",
         "#durador\nname: S\noptions:\n  - identifier: k\n    type: password\n", std::nullopt},
        {"localhost", withURL("https://localhost/***"), Reason::personalURL},
        {"local network name", withURL("https://printer.local/***"), Reason::personalURL},
        {"internal", withURL("https://wiki.corp.internal/***"), Reason::personalURL},
        {"numeric host", withURL("https://192.168.0.10/***"), Reason::personalURL},
        {"user name", withURL("https://me@example.com/***"), Reason::personalURL},
        {"capitalised query name", withURL("https://example.com/?q=***&TOKEN=abc"), Reason::personalURL},
        {"encoded query name", withURL("https://example.com/?q=***&%75ser=abc"), Reason::personalURL},
        {"e-mail address", "#durador\nname: S\n# mail me: someone@example.org\n", Reason::personalURL},
        {"bearer and twelve letters", "#durador\nname: S\n# Bearer abcdefghijkl\n", Reason::apiKey},
        {"bearer and eleven letters", "#durador\nname: S\n# Bearer abcdefghijk\n", std::nullopt},
        {"assigned key", "#durador\nname: S\n# api_key = 'abcdef'\n", Reason::apiKey},
        {"provider secret key", "#durador\nname: S\n# sk-abcdefghijklmnop\n", Reason::apiKey},
        {"long mixed run", "#durador\nname: S\n# a1b2c3d4e5f6a1b2c3d4e5f6a1b2c3d4\n", Reason::apiKey},
        {"long run of letters only", "#durador\nname: S\n# " + std::string(40, 'a') + "\n", std::nullopt},
        {"unreadable snippet: keys still count", "no snippet, sk-abcdefghijklmnop", Reason::apiKey},
        {"unreadable snippet: urls do not", "url: https://localhost/***", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(StoreShareCheck::reason(c.snippet), c.reason) << c.name;
    // The stored form must match exactly; "keys" is not taken as "key".
    EXPECT_EQ(StoreShareCheck::reasonFromRaw("key"), Reason::apiKey);
    EXPECT_EQ(StoreShareCheck::reasonFromRaw("keys"), std::nullopt);
}

TEST(StoreSubmissionTest, BodyAndRequests) {
    // The body is compared as text, so key order and escaping matter: keys are sorted, each slash
    // is written as \/, and base_identifier is left out when there is none.
    EXPECT_EQ(
        StoreSubmission::body("#durador\nurl: https://x.org/***", StoreSubmission::Kind::newExtension,
                              std::nullopt, "1.2", "en"),
        "{\"app_version\":\"1.2\",\"config\":\"#durador\\nurl: https:\\/\\/x.org\\/***\",\"kind\":\"new\","
        "\"lang\":\"en\"}");
    EXPECT_EQ(StoreSubmission::body("c", StoreSubmission::Kind::edit, std::string("a.b"), "1", "ko"),
              "{\"app_version\":\"1\",\"base_identifier\":\"a.b\",\"config\":\"c\",\"kind\":\"edit\","
              "\"lang\":\"ko\"}");

    // The base address ends in a slash here and has none in the status request below; both must
    // give a single slash before "v1".
    const auto submit =
        StoreSubmission::submitRequest("https://accounts.example/api/", "{}", std::string("tk"));
    EXPECT_EQ(submit.url, "https://accounts.example/api/v1/submissions");
    EXPECT_EQ(submit.method, "POST");
    EXPECT_EQ(submit.timeout, std::chrono::seconds(15));
    EXPECT_EQ(submit.headers,
              (std::vector<std::pair<std::string, std::string>>{{"Content-Type", "application/json"},
                                                                {"Accept", "application/json"},
                                                                {"Authorization", "Bearer tk"}}));
    // The id becomes a path segment, so its blank has to be encoded as %20.
    const auto status =
        StoreSubmission::statusRequest("https://accounts.example", "s 1", std::nullopt, std::string("tk"));
    EXPECT_EQ(status.url, "https://accounts.example/v1/submissions/s%201");
    EXPECT_EQ(status.method, "GET");
    EXPECT_EQ(status.headers.back(), (std::pair<std::string, std::string>{"Authorization", "Bearer tk"}));
    // An unescaped & would end the token early and start another parameter, hence %26.
    EXPECT_EQ(
        StoreSubmission::statusRequest("https://a.example", "1", std::string("a&b c"), std::nullopt).url,
        "https://a.example/v1/submissions/1?token=a%26b%20c");
}

TEST(StoreSubmissionTest, Replies) {
    using Submitted = StoreSubmission::Submitted;
    // A numeric id is turned into text, and the token may be absent. An empty or boolean id makes
    // the whole reply unusable, since no later status request could name the submission.
    EXPECT_EQ(StoreSubmission::parseSubmitted("{\"id\": 42}"), (Submitted{"42", std::nullopt}));
    EXPECT_EQ(StoreSubmission::parseSubmitted("{\"id\": \"s1\", \"token\": \"t\"}"), (Submitted{"s1", "t"}));
    EXPECT_EQ(StoreSubmission::parseSubmitted("{\"id\": \"\"}"), std::nullopt);
    EXPECT_EQ(StoreSubmission::parseSubmitted("{\"id\": true}"), std::nullopt);
    EXPECT_EQ(StoreSubmission::parseSubmitted("[]"), std::nullopt);

    using Reply = StoreSubmission::StatusReply;
    // Status words are matched without regard to letter case, and different words can lead to one
    // status: "approved" here and "live" in the client test both mean published.
    EXPECT_EQ(StoreSubmission::parseStatus("{\"status\": \"IN_REVIEW\"}"),
              (Reply{Status::pending, std::nullopt}));
    // A reason of 300 characters is cut to 200.
    EXPECT_EQ(StoreSubmission::parseStatus("{\"status\": \"approved\", \"reason\": \"" +
                                           std::string(300, 'r') + "\"}"),
              (Reply{Status::published, std::string(200, 'r')}));
    // A reason that is not text is dropped, but the status still counts.
    EXPECT_EQ(StoreSubmission::parseStatus("{\"status\": \"declined\", \"reason\": 5}"),
              (Reply{Status::rejected, std::nullopt}));
    EXPECT_EQ(StoreSubmission::parseStatus("{\"state\": \"live\"}"), std::nullopt);
    EXPECT_EQ(StoreSubmission::parseStatus("{\"status\": \"unknown\"}"), std::nullopt);
}

TEST(StoreSubmissionTest, DueRule) {
    // A fixed time instead of the real clock, so the one-second steps below are exact.
    const auto now = Time::SystemTime{} + std::chrono::hours(24 * 400);
    // The last field is the time of the last check. Being empty, it makes a pending record due at
    // once.
    StoreSubmissionRecord record{"id", std::nullopt, "new", now, Status::pending, std::nullopt, std::nullopt};
    EXPECT_TRUE(record.needsCheck(now));
    // One day is 86,400 seconds: one second less is too early, exactly one day is due.
    record.checkedAt = now - std::chrono::seconds(86'399);
    EXPECT_FALSE(record.needsCheck(now));
    record.checkedAt = now - std::chrono::seconds(86'400);
    EXPECT_TRUE(record.needsCheck(now));
    // The last check is still a day old, so it is the status that ends the checking.
    record.status = Status::published;
    EXPECT_FALSE(record.needsCheck(now));
}

TEST(StoreSubmissionTest, AccountServerSetting) {
    MemoryDefaults defaults;
    EXPECT_EQ(StoreAccountServer::baseURL(defaults), std::nullopt);
    for (const auto& [stored, expected] : std::vector<std::pair<std::string, std::optional<std::string>>>{
             {"https://accounts.example", "https://accounts.example"},
             {"HTTPS://accounts.example/api", "HTTPS://accounts.example/api"},
             {"http://127.0.0.1:8080", "http://127.0.0.1:8080"},
             {"Http://127.0.0.1:8080/api", "Http://127.0.0.1:8080/api"},
             {"http://example.org", std::nullopt},
             {"http://localhost:8080", std::nullopt},
             {"http://[::1]:8080", std::nullopt},
             {"http://127.0.0.1.example.org", std::nullopt},
             {"http://127.0.0.1@evil.org", std::nullopt},
             {"file:///etc", std::nullopt},
             {"", std::nullopt}}) {
        // Each round overwrites the value before it; if storing failed, the next line would test
        // the previous address.
        ASSERT_TRUE(defaults.set(StoreAccountServer::defaultsKey, JSONValue(stored)));
        EXPECT_EQ(StoreAccountServer::baseURL(defaults), expected) << stored;
    }
}

TEST(StoreSubmissionClientTest, TalksToTheAccountServer) {
    struct Seen {
        std::string body;
        std::string contentType;
        std::string authorization;
        std::string token;
        std::string path;
    };
    // The handlers run on the server's threads, so each access to seen takes this lock. Both
    // variables are declared before the server and therefore outlive it, as the handlers hold
    // references to them.
    std::mutex lock;
    Seen seen;
    LoopbackServer server([&](httplib::Server& routes, const LoopbackServer&) {
        routes.Post("/v1/submissions", [&](const httplib::Request& request, httplib::Response& response) {
            std::lock_guard guard(lock);
            seen.body = request.body;
            seen.contentType = request.get_header_value("Content-Type");
            seen.authorization = request.get_header_value("Authorization");
            response.set_content("{\"id\": 7, \"token\": \"sub-token\"}", "application/json");
        });
        routes.Get(R"(/v1/submissions/(\w+))",
                   [&](const httplib::Request& request, httplib::Response& response) {
                       std::lock_guard guard(lock);
                       seen.path = request.path;
                       seen.token = request.get_param_value("token");
                       seen.authorization = request.get_header_value("Authorization");
                       // The id in the path picks the answer, so one route serves both the normal
                       // reply and the HTTP error.
                       if (request.matches[1] == "404") {
                           response.status = 404;
                           return;
                       }
                       response.set_content("{\"status\": \"live\"}", "application/json");
                   });
    });
    const StoreSubmissionClient client;
    const std::string body = StoreSubmission::body(
        "#durador\nurl: https://x.org/***", StoreSubmission::Kind::newExtension, std::nullopt, "1.0", "en");
    auto submitted =
        client.submit(StoreSubmission::submitRequest(server.url(""), body, std::string("bearer-1")));
    ASSERT_TRUE(submitted);
    EXPECT_EQ(*submitted, (StoreSubmission::Submitted{"7", "sub-token"}));
    {
        // The block ends the lock before the next request. Kept any longer, it would block the
        // handler that the client is waiting for.
        std::lock_guard guard(lock);
        EXPECT_EQ(seen.body, body);
        EXPECT_EQ(seen.contentType, "application/json");
        EXPECT_EQ(seen.authorization, "Bearer bearer-1");
    }
    // A bare plus in a query is commonly read as a blank, so "a+b/c" arrives intact only if it was
    // encoded. There is no bearer token in this request, and the empty authorization below
    // replaces the value left by the first one.
    auto status = client.status(
        StoreSubmission::statusRequest(server.url(""), "7", std::string("a+b/c"), std::nullopt));
    ASSERT_TRUE(status);
    EXPECT_EQ(status->status, Status::published);
    {
        std::lock_guard guard(lock);
        EXPECT_EQ(seen.path, "/v1/submissions/7");
        EXPECT_EQ(seen.token, "a+b/c");
        EXPECT_EQ(seen.authorization, "");
    }
    // An HTTP error status is reported with its code, apart from failures to connect.
    auto missing =
        client.status(StoreSubmission::statusRequest(server.url(""), "404", std::nullopt, std::nullopt));
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error(), (StoreSubmissionClient::Error{StoreSubmissionClient::Error::Kind::http, 404}));
    // This address has an accepted form, so the request is attempted; the test counts on nothing
    // listening on that port.
    auto refused = client.submit(StoreSubmission::submitRequest("http://127.0.0.1:9", body, std::nullopt));
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().kind, StoreSubmissionClient::Error::Kind::connection);

    // Addresses that lead to this very server but not in a form the rule accepts are refused
    // before anything is sent.
    const std::string port = server.url("").substr(server.url("").rfind(':') + 1);
    for (const std::string& base : {"http://localhost:" + port, "http://127.0.0.1@localhost:" + port}) {
        {
            std::lock_guard guard(lock);
            // Clears the body left by the first submission, which would otherwise look like a
            // request that got through.
            seen = {};
        }
        auto plain = client.submit(StoreSubmission::submitRequest(base, body, std::string("bearer-1")));
        ASSERT_FALSE(plain) << base;
        EXPECT_EQ(plain.error().kind, StoreSubmissionClient::Error::Kind::connection) << base;
        std::lock_guard guard(lock);
        // The error kind is the same as for a failed connection, so it is the empty body that
        // shows the handler never ran; the submitted body is not empty.
        EXPECT_EQ(seen.body, "") << base;
    }
}

} // namespace

} // namespace velmo
