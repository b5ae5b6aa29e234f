/*
 * Runs the event reader on hand-made stream pieces, and the client against a loopback answer
 * server that records what it receives and can refuse models, schemas or tokens. In the fixture a
 * question takes its tokens from the shared store through the session and goes to that server,
 * while token refreshes go to the scripted transport. An empty list of transport requests
 * therefore shows that no refresh took place. Events and refusals set on the server stay in force
 * across questions, so the order of steps within a test matters.
 */
#include "Assistant/ChatGPTClient.h"
#include "Assistant/ChatGPTEventReader.h"
#include "Support/AssistantTesting.h"

#include <future>
#include <gtest/gtest.h>

namespace velmo {

namespace {

using namespace std::chrono_literals;
using Progress = ChatGPTEventReader::Progress;

TEST(ChatGPTEventReaderTest, SplitsLinesOnlyAtLineFeedsAndCarriageReturns) {
    struct Case {
        // Fed one after another to the same reader. A cut can fall between the carriage return and
        // its line feed, or inside the word "data", so the reader has to carry unfinished lines
        // from one feed to the next.
        std::vector<std::string> pieces;
        std::string text;
        Progress progress;
    };
    // The helper's event ends its own line, which is why deltas can be joined directly with each
    // other and with further "data:" lines.
    auto delta = [](const std::string& text) { return AnswerServer::delta(text); };
    // The space after "data:" is optional. Comments, event names, data that is no JSON and objects
    // without a type are skipped without failing the stream, while an error event fails it but
    // leaves the text read so far.
    const Case cases[] = {
        {{delta("a") + delta("b") + delta("c")}, "abc", Progress::more},
        {{"data: {\"type\":\"response.output_text.delta\",\"delta\":\"x\"}\r", "\ndata: [DONE]\r\n"},
         "x",
         Progress::done},
        {{"data:{\"type\":\"response.output_text.delta\",\"delta\":\"1\"}\rdata: "
          "{\"type\":\"response.completed\"}"},
         "1",
         Progress::done},
        // U+2028 inside a delta is text, not a line break.
        {{"data: {\"type\":\"response.output_text.delta\",\"delta\":\"a\xe2\x80\xa8"
          "b\"}\n"},
         "a\xe2\x80\xa8"
         "b",
         Progress::more},
        {{delta("kept") + "data: {\"type\":\"error\"}\n"}, "kept", Progress::failed},
        {{"event: x\n: comment\ndata: not json\ndata: {\"delta\":\"no type\"}\n" + delta("ok")},
         "ok",
         Progress::more},
        {{std::string("da"), "ta: {\"type\":\"response.output_text.delta\",\"delta\":\"split\"}"},
         "split",
         Progress::more},
    };
    for (const auto& c : cases) {
        ChatGPTEventReader reader;
        for (const auto& piece : c.pieces)
            reader.feed(piece);
        // Comes before text() because a stream may stop without a line ending: the last case has
        // none, and its "split" still counts once the stream is finished.
        EXPECT_EQ(reader.finish(), c.progress) << c.pieces.front();
        EXPECT_EQ(reader.text(), c.text) << c.pieces.front();
    }
    // One byte above the limit, with no line ending in it, fails in feed() itself. An endless line
    // is thus given up without waiting for finish().
    ChatGPTEventReader bounded;
    EXPECT_EQ(bounded.feed(std::string(ChatGPTEventReader::maxLineBytes + 1, 'x')), Progress::failed);
}

class ChatGPTClientTest : public ::testing::Test {
protected:
    ChatGPTClientTest() {
        // The access token is made without an expiry, so the session has no reason to renew it
        // before a question. A refresh in these tests comes from a refusal by the server.
        store->tokens = ChatGPTTokens{accessToken(std::nullopt, "first"), "r1", "", "acct"};
        session = std::make_shared<ChatGPTSession>(
            store, transport, [] { return Time::SystemTime{}; }, testEndpoints(answers.origin()));
        client = std::make_unique<ChatGPTClient>(
            session, clock, HTTPClient(std::make_shared<NetworkSession>()), [this] { return modelOverride; });
    }
    // The 600 s are measured on the fake clock, so they do not run out however slow the machine
    // is.
    Expected<ChatGPTReply, ChatGPTError>
    ask(const std::optional<ChatGPTResponseFormat>& format = std::nullopt) {
        return client->ask("be brief", "hello", 600s, "low", format);
    }

    AnswerServer answers;
    Time::FakeClock clock;
    std::shared_ptr<MemoryTokenStore> store = std::make_shared<MemoryTokenStore>();
    // Has to stand before the transport, whose initializer builds the refresh reply from it:
    // members are initialized in the order of their declaration.
    std::string renewedAccess = accessToken(std::nullopt, "renewed");
    std::shared_ptr<ScriptedTransport> transport =
        std::make_shared<ScriptedTransport>(std::vector<ScriptedTransport::Reply>{
            tokenReply(200, JSON::write(JSONValue(JSONValue::Object{{"access_token", renewedAccess}})))});
    std::shared_ptr<ChatGPTSession> session;
    // Read through the lambda given to the client, so a test can set it after the client has been
    // built.
    std::optional<std::string> modelOverride;
    std::unique_ptr<ChatGPTClient> client;
};

TEST_F(ChatGPTClientTest, DeltasWithoutAnEndMakeTheAnswer) {
    // White space is trimmed at the ends of the joined text, not per delta: "  Hel", "lo, " and
    // "world\n" give "Hello, world", with the inner space kept.
    answers.setEvents(AnswerServer::delta("  Hel") + AnswerServer::delta("lo, ") +
                      AnswerServer::delta("world\n"));
    auto reply = ask();
    ASSERT_TRUE(reply) << static_cast<int>(reply.error().kind);
    EXPECT_EQ(reply->text, "Hello, world");
    EXPECT_EQ(reply->model, "gpt-6-luna");
    auto seen = answers.seen();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].authorization, "Bearer " + store->tokens->accessToken);
    // 36 characters is the length of a UUID in its usual text form.
    EXPECT_EQ(seen[0].sessionID.size(), 36u);
    EXPECT_EQ(*seen[0].body.member("stream"), JSONValue(true));
    EXPECT_EQ(*seen[0].body.member("store"), JSONValue(false));
    EXPECT_EQ(seen[0].body.member("text"), nullptr);
}

TEST_F(ChatGPTClientTest, UnusableStreamsAreBadResponses) {
    // In turn: text that is empty once trimmed, an error event that discards the text before it
    // and is not undone by a later delta, and a failure with no text at all.
    for (const auto& events :
         {AnswerServer::delta(" \n ") + "data: [DONE]\n",
          AnswerServer::delta("dropped") + "data: {\"type\":\"error\"}\n" + AnswerServer::delta("x"),
          std::string("data: {\"type\":\"response.failed\"}\n")}) {
        answers.setEvents(events);
        EXPECT_EQ(ask().error(), ChatGPTError::badResponse()) << events;
    }
}

TEST_F(ChatGPTClientTest, RefusedModelsAreSkippedAndTheAnsweringOneRemembered) {
    answers.setEvents(AnswerServer::delta("ok"));
    answers.refuse("gpt-6-luna", 404);
    EXPECT_EQ(ask().value().model, "gpt-5.5");
    // Status 0 lifts the refusal. The first model could answer again, yet the one that answered
    // last now leads the list and the others keep their order behind it.
    answers.refuse("gpt-6-luna", 0);
    EXPECT_EQ(client->modelList(), (std::vector<std::string>{"gpt-5.5", "gpt-6-luna", "gpt-5.4"}));
    EXPECT_EQ(ask().value().model, "gpt-5.5");
    modelOverride = "custom";
    answers.refuse("custom", 404);
    // A refused override falls back to the remembered model instead of ending the question.
    EXPECT_EQ(ask().value().model, "gpt-5.5");
    // Another status ends the question at once.
    answers.refuse("gpt-5.5", 500);
    EXPECT_EQ(ask().error(), ChatGPTError::http(500));
    // The override is still set and still refused with 404, but the error below carries the 403 of
    // the listed models.
    for (const auto& name : {"gpt-5.5", "gpt-6-luna", "gpt-5.4"})
        answers.refuse(name, 403);
    EXPECT_EQ(ask().error(), ChatGPTError::http(403));
}

TEST_F(ChatGPTClientTest, RefusedSchemaIsAskedAgainWithoutIt) {
    answers.setEvents(AnswerServer::delta("{}"));
    // Refuses whatever carries a schema, so changing the model cannot help and the client has to
    // drop the schema to get an answer.
    answers.refuseSchema(400);
    auto reply = ask(ChatGPTResponseFormat{"shape", R"({"type":"object"})"});
    ASSERT_TRUE(reply);
    auto seen = answers.seen();
    ASSERT_EQ(seen.size(), 4u); // three models with the schema, then the first without
    EXPECT_EQ(*seen[0].body.member("text")->member("format")->member("name"), JSONValue("shape"));
    EXPECT_EQ(seen[3].body.member("text"), nullptr);
    // A schema that is no JSON object goes without "text" from the start.
    answers.refuseSchema(0);
    // The schema refusal is lifted here, so success alone would prove little. The body of the last
    // request shows that the schema was left out.
    EXPECT_TRUE(ask(ChatGPTResponseFormat{"shape", "[]"}));
    EXPECT_EQ(answers.seen().back().body.member("text"), nullptr);
}

TEST_F(ChatGPTClientTest, RefusedTokenIsRenewedOnceAndASecondRefusalSignsOut) {
    answers.setEvents(AnswerServer::delta("ok"));
    auto first = store->tokens->accessToken;
    // The refusal is tied to this one token, so a question that carries the renewed one is
    // answered.
    answers.refuseToken(first, 401);
    // Another question renewed the tokens while this one was on its way.
    store->tokens->accessToken = renewedAccess;
    auto reply = ask();
    ASSERT_TRUE(reply);
    EXPECT_TRUE(transport->requests().empty());

    // The stored token itself refused: one refresh, and the retry uses the renewed token.
    store->tokens->accessToken = first;
    EXPECT_TRUE(ask());
    EXPECT_EQ(transport->requests().size(), 1u);
    auto seen = answers.seen();
    EXPECT_EQ(seen.back().authorization, "Bearer " + renewedAccess);
    // The last two entries are the refused attempt and its retry. The retry carries a session ID
    // of its own.
    EXPECT_NE(seen[seen.size() - 2].sessionID, seen.back().sessionID);

    // From here both the first and the renewed token are refused, so a refresh can no longer
    // rescue the question.
    answers.refuseToken(renewedAccess, 401);
    store->tokens->accessToken = first;
    EXPECT_EQ(ask().error(), ChatGPTError::signedOut());
}

TEST_F(ChatGPTClientTest, TheTimeLimitEndsAStalledAnswer) {
    answers.setStall(true);
    // The question blocks until it is answered or times out, so it runs on another thread while
    // this one moves the clock.
    auto question =
        std::async(std::launch::async, [&] { return client->ask("i", "q", 5s, "low", std::nullopt); });
    // The clock may move only after the request has arrived. Advanced earlier, the 5 s could pass
    // before the question took its deadline, and it would then wait on.
    ASSERT_TRUE(answers.server().waitUntil([&] { return !answers.seen().empty(); }));
    EXPECT_NE(question.wait_for(100ms), std::future_status::ready);
    clock.advance(5s);
    EXPECT_EQ(question.get().error(), ChatGPTError::timeout());
}

// The answer endpoint's origin is read from the user defaults. The refused ones below that name
// a port all lead to the loopback answer server, so only the rule keeps the question from it.
TEST_F(ChatGPTClientTest, QuestionsGoOnlyToSecureOrLoopbackOrigins) {
    answers.setEvents(AnswerServer::delta("ok"));
    // Searches from the end, since the first colon of the origin belongs to the scheme.
    const std::string port = answers.origin().substr(answers.origin().rfind(':') + 1);
    struct Case {
        std::string origin;
        bool sent;
    };
    // The scheme may be in either case, but the loopback host must be given as the numeric
    // address: the name localhost is refused. In the fourth origin the address before the "@" is
    // user information and the host is again localhost.
    const Case cases[] = {
        {"http://127.0.0.1:" + port, true},  {"HTTP://127.0.0.1:" + port, true},
        {"http://localhost:" + port, false}, {"http://127.0.0.1@localhost:" + port, false},
        {"http://example.org", false},
    };
    for (const auto& c : cases) {
        auto endpoints = testEndpoints(answers.origin());
        endpoints.responsesOrigin = c.origin;
        // The endpoints are handed over at construction, so each case needs its own session and
        // client.
        auto other = std::make_shared<ChatGPTSession>(
            store, transport, [] { return Time::SystemTime{}; }, endpoints);
        ChatGPTClient asking(other, clock, HTTPClient(std::make_shared<NetworkSession>()),
                             [] { return std::nullopt; });
        const auto before = answers.seen().size();
        const auto reply = asking.ask("be brief", "hello", 600s, "low", std::nullopt);
        if (c.sent) {
            EXPECT_EQ(reply.value().text, "ok") << c.origin;
        } else {
            EXPECT_EQ(reply.error(), ChatGPTError::network()) << c.origin;
        }
        // The server's record grows over the cases, so the count is compared with the one taken
        // before the question. An unchanged count shows that a refused origin received nothing.
        EXPECT_EQ(answers.seen().size(), before + (c.sent ? 1 : 0)) << c.origin;
    }
    EXPECT_TRUE(transport->requests().empty());
}

TEST_F(ChatGPTClientTest, NoSignInNoRequest) {
    store->tokens.reset();
    EXPECT_EQ(ask().error(), ChatGPTError::signedOut());
    EXPECT_TRUE(answers.seen().empty());
}

} // namespace

} // namespace velmo
