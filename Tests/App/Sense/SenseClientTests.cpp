/*
 * Runs the sense client against a relay on loopback HTTPS, so requests, redirects and timeouts
 * pass through the real network code. Two kinds of time meet here: the network runs in real time
 * on other threads, while pauses are measured on a fake clock that moves only when a test moves
 * it. Completions arrive through a manual main queue, so a test has to keep running that queue
 * until its result is set. The relay counts and keeps requests, which lets a test prove that
 * nothing was sent.
 */
#include "Base/Defaults.h"
#include "Base/JSON.h"
#include "Base/Text.h"
#include "Base/UUID.h"
#include "Support/TLSLoopbackServer.h"
#include "VelmoLogic/Sense/SenseClient.h"
#include "VelmoLogic/Sense/SenseClientJudge.h"

#include <atomic>
#include <condition_variable>
#include <gtest/gtest.h>
#include <map>
#include <mutex>
#include <thread>

namespace velmo {

namespace {

constexpr const char* relayHost = "relay.test";
constexpr const char* goodReply = R"({"answers":{"act":{"probability":0.8}},"usage":{"input_tokens":3}})";

// A relay on loopback HTTPS: each path answers as set; requests are counted and kept.
class FakeRelay {
public:
    // The defaults make a good answer, so a test that needs no more than that sets a path to {}.
    struct Reply {
        int status = 200;
        std::string body = goodReply;
        std::map<std::string, std::string> headers;
        bool hold = false; // answer only when released
    };

    FakeRelay()
        : server_(relayHost, [this](httplib::Server& server) {
              server.Post(".*", [this](const auto& request, auto& response) { serve(request, response); });
              server.Get(".*", [this](const auto& request, auto& response) { serve(request, response); });
          }) {}

    // Wakes handlers that still hold a reply; otherwise the server's shutdown could wait on them
    // for up to 20 seconds.
    ~FakeRelay() { release(); }

    void set(const std::string& path, Reply reply) {
        std::lock_guard lock(lock_);
        replies_[path] = std::move(reply);
    }
    int hits() const {
        std::lock_guard lock(lock_);
        return hits_;
    }
    // Returns a copy made under the lock, since a handler thread may replace the request at any
    // moment.
    httplib::Request last() const {
        std::lock_guard lock(lock_);
        return last_;
    }
    void release() {
        {
            std::lock_guard lock(lock_);
            released_ = true;
        }
        // Notified after the lock is dropped, so a woken handler does not run straight into a held
        // mutex.
        changed_.notify_all();
    }
    const TLSLoopbackServer& server() const { return server_; }

private:
    void serve(const httplib::Request& request, httplib::Response& response) {
        Reply reply;
        {
            std::unique_lock lock(lock_);
            // Counted before the path is looked up: requests to unset paths and each hop of a
            // redirect count too.
            ++hits_;
            last_ = request;
            const auto found = replies_.find(request.path);
            // The reply is copied, so set() may replace the entry while this handler waits. A path
            // that was never set answers 404 with an empty body.
            reply = found == replies_.end() ? Reply{404, "", {}, false} : found->second;
            // The wait gives up the lock, so hits(), set() and other requests go on meanwhile.
            // After 20 seconds the reply is sent even without a release.
            if (reply.hold) changed_.wait_for(lock, std::chrono::seconds(20), [this] { return released_; });
        }
        response.status = reply.status;
        for (const auto& [name, value] : reply.headers)
            response.set_header(name, value);
        response.set_content(reply.body, "application/json");
    }

    mutable std::mutex lock_;
    std::condition_variable changed_;
    std::map<std::string, Reply> replies_;
    int hits_ = 0;
    // Never goes back to false: after the first release(), a reply marked hold is sent at once.
    bool released_ = false;
    httplib::Request last_;
    // Declared last, so the lock and the replies exist before a handler can run and are destroyed
    // only after the server.
    TLSLoopbackServer server_;
};

class SenseClientTest : public ::testing::Test {
protected:
    // The client gets references into the fixture and a logger that captures it, so it must not
    // outlive the test.
    std::unique_ptr<SenseClient> makeClient(std::chrono::nanoseconds timeout = std::chrono::seconds(20)) {
        return std::make_unique<SenseClient>(
            SenseClient::Services{defaults,
                                  main,
                                  clock,
                                  network,
                                  SenseRelay(relayHost),
                                  {relay.server().connectTo()},
                                  relay.server().certificateFile(),
                                  timeout,
                                  [this](std::string_view message, std::string_view source) {
                                      logLines.push_back(std::string(source) + ": " + std::string(message));
                                  }});
    }

    // Asks once and runs the main queue until the answer arrives.
    std::optional<SenseAnswers> ask(SenseClient& client) {
        // The outer optional tells whether the completion ran, the inner one whether it brought
        // answers. One level could not tell a refusal from a completion that never came.
        std::optional<std::optional<SenseAnswers>> result;
        const auto state = SenseState::build("hello there", SenseFacts{}, "Editor", "org.x", false, "en", {});
        client.ask(state, SenseQuestions::single({}, {}),
                   [&](std::optional<SenseAnswers> answers) { result = answers; });
        // Real time, since the fake clock stands still here. The limit is longer than the client's
        // default timeout of 20 seconds, so a silent relay shows up as the client's own empty
        // answer first.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!result && std::chrono::steady_clock::now() < deadline) {
            // Sleeps only when the queue had nothing to run, to leave the network threads time
            // without spinning.
            if (main.runAll() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        EXPECT_TRUE(result) << "no completion";
        return result.value_or(std::nullopt);
    }

    MemoryDefaults defaults;
    Time::FakeClock clock{Time::SystemTime(std::chrono::seconds(1773144000))};
    ManualQueue main{clock};
    std::shared_ptr<NetworkSession> network = std::make_shared<NetworkSession>();
    FakeRelay relay;
    std::vector<std::string> logLines;
};

} // namespace

TEST_F(SenseClientTest, AnAnswerComesBackFromAPlainJSONPost) {
    relay.set("/v1/decide", {});
    auto client = makeClient();
    const auto answers = ask(*client);
    ASSERT_TRUE(answers);
    EXPECT_EQ(answers->act, 0.8);
    EXPECT_EQ(answers->inputTokens, 3);
    const auto request = relay.last();
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.get_header_value("Content-Type"), "application/json");
    EXPECT_FALSE(request.has_header("Accept"));
    EXPECT_FALSE(request.has_header("Cookie"));
    const auto body = JSON::read(request.body);
    ASSERT_TRUE(body);
    EXPECT_EQ(*body->member("device_id")->stringPayload(), client->deviceID());
    EXPECT_EQ(*body->member("state")->member("selection")->member("text")->stringPayload(), "hello there");
}

// The session's judge over the client: an answer comes back, and a cancelled ask ends with nothing
// while the relay still holds its reply.
TEST_F(SenseClientTest, TheJudgeOverTheClientAnswersAndCancels) {
    auto client = makeClient();
    SenseClientJudge judge(*client);
    const auto state = SenseState::build("hello there", SenseFacts{}, "Editor", "org.x", false, "en", {});
    for (bool held : {false, true}) {
        SCOPED_TRACE(held ? "cancelled" : "answered");
        relay.set("/v1/decide", {200, goodReply, {}, held});
        std::optional<std::optional<SenseAnswers>> result;
        auto cancel = judge.ask(state, SenseQuestions::single({}, {}),
                                [&](std::optional<SenseAnswers> answers) { result = answers; });
        // Cancelled before the main queue has run, so no answer can have been delivered yet. The
        // completion must still be called, with nothing in it.
        if (held) cancel();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!result && std::chrono::steady_clock::now() < deadline) {
            if (main.runAll() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ASSERT_TRUE(result);
        EXPECT_EQ(result->has_value(), !held);
        relay.release();
    }
    EXPECT_FALSE(judge.pausedUntil());
}

TEST_F(SenseClientTest, UnusableRepliesGiveNothingWithoutAPause) {
    // The 201 and 500 cases carry a good body, so the status alone must refuse them. The overlong
    // one is still valid JSON, since spaces may lead it, so only its length counts against it.
    const std::pair<FakeRelay::Reply, std::string> cases[] = {
        {{200, "<html>busy</html>", {}, false}, "not JSON"},
        {{200, R"({"error":"quota","answers":{}})", {}, false}, "an error text"},
        {{201, goodReply, {}, false}, "another success status"},
        {{500, goodReply, {}, false}, "a server error"},
        {{200, std::string(SenseAnswers::maxReplyBytes + 10, ' ') + goodReply, {}, false}, "too long"},
    };
    auto client = makeClient();
    for (const auto& [reply, name] : cases) {
        relay.set("/v1/decide", reply);
        EXPECT_FALSE(ask(*client)) << name;
    }
    EXPECT_FALSE(client->pausedUntil());
    EXPECT_TRUE(logLines.empty());
}

TEST_F(SenseClientTest, TooManyRequestsPausesForTheRelaysRetryAfter) {
    // A missing header and one that is not a number both fall back to 60 seconds.
    const std::pair<std::optional<std::string>, int> cases[] = {
        {"120", 120}, {std::nullopt, 60}, {"later", 60}};
    for (const auto& [header, seconds] : cases) {
        SCOPED_TRACE(header.value_or("(none)"));
        FakeRelay::Reply tooMany{429, "{}", {}, false};
        if (header) tooMany.headers["Retry-After"] = *header;
        relay.set("/v1/decide", tooMany);
        auto client = makeClient();
        // The fake clock does not move during the ask, so the end of the pause can be compared
        // exactly.
        const auto start = clock.now();
        EXPECT_FALSE(ask(*client));
        EXPECT_EQ(client->pausedUntil(), start + std::chrono::seconds(seconds));
        relay.set("/v1/decide", {});
        const int hits = relay.hits();
        // For 120 seconds this stands at 119.999 s, still paused; the next millisecond reaches the
        // end, and the client asks again.
        clock.advance(std::chrono::seconds(seconds) - std::chrono::milliseconds(1));
        EXPECT_FALSE(ask(*client));
        EXPECT_EQ(relay.hits(), hits); // nothing sent while paused
        clock.advance(std::chrono::milliseconds(1));
        EXPECT_TRUE(ask(*client));
        EXPECT_EQ(relay.hits(), hits + 1);
    }
    // One line for each 429 reply: the asks refused during a pause add none.
    ASSERT_EQ(logLines.size(), 3u);
    // The first "sense: " is the source, put there by the fixture's logger; the rest is the
    // client's message.
    EXPECT_EQ(logLines[0], "sense: 센스: 사용량 제한(429) — 잠시 쉽니다");
}

TEST_F(SenseClientTest, RedirectsAreFollowedOnlyToTheRelayOverHTTPS) {
    auto client = makeClient();
    struct Case {
        std::string location;
        int status;
        bool answered;
    };
    // The host must match as written: even port 443, the HTTPS default, is refused when it is
    // spelled out.
    const Case cases[] = {
        {"https://relay.test/v1/final", 307, true},
        {"/v1/final", 308, true},
        {"https://other.test/v1/final", 307, false},
        {"http://relay.test/v1/final", 307, false},
        {"https://relay.test:443/v1/final", 307, false},
        {"https://relay.test/v1/decide", 307, false}, // a loop ends at the hop limit
    };
    relay.set("/v1/final", {});
    for (const auto& c : cases) {
        relay.set("/v1/decide", {c.status, "", {{"Location", c.location}}, false});
        const int hits = relay.hits();
        EXPECT_EQ(ask(*client).has_value(), c.answered) << c.location;
        if (c.answered) {
            // One request to the first path and one to the redirect's target.
            EXPECT_EQ(relay.hits(), hits + 2);
            EXPECT_EQ(relay.last().method, "POST"); // 307 and 308 keep the POST and its body
            EXPECT_TRUE(JSON::read(relay.last().body));
        }
    }
}

TEST_F(SenseClientTest, ASilentRelayTimesOut) {
    FakeRelay::Reply silent;
    silent.hold = true;
    relay.set("/v1/decide", silent);
    auto client = makeClient(std::chrono::milliseconds(600));
    EXPECT_FALSE(ask(*client));
    // Lets the waiting handler finish now and not after its 20 seconds.
    relay.release();
    EXPECT_FALSE(client->pausedUntil());
}

TEST_F(SenseClientTest, TheDeviceIdentifierIsKeptAsStoredOrReplaced) {
    const std::string lower = Text::asciiLowercased(LibraryUUID::make());
    // A valid identifier is kept in the case it was stored in, although new ones are made in upper
    // case.
    ASSERT_TRUE(defaults.set("velmo.sense.deviceID", JSONValue(lower)));
    EXPECT_EQ(makeClient()->deviceID(), lower);
    ASSERT_TRUE(defaults.set("velmo.sense.deviceID", JSONValue("abc")));
    const std::string made = makeClient()->deviceID();
    EXPECT_TRUE(LibraryUUID::isValid(made));
    EXPECT_EQ(made, Text::asciiUppercased(made));
    EXPECT_EQ(defaults.stringValue("velmo.sense.deviceID"), made);
    // The replacement was stored, so a later client reads the same identifier and makes no other.
    EXPECT_EQ(makeClient()->deviceID(), made);
}

TEST_F(SenseClientTest, NothingIsSentForARefusedBody) {
    auto client = makeClient();
    std::optional<std::optional<SenseAnswers>> result;
    client->ask(SenseState{}, {}, [&](std::optional<SenseAnswers> answers) { result = answers; });
    // One run without waiting is enough: the refusal involves no network, but it still arrives
    // through the completion.
    main.runAll();
    ASSERT_TRUE(result);
    EXPECT_FALSE(*result);
    EXPECT_EQ(relay.hits(), 0);
}

} // namespace velmo
