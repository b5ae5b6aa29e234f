/*
 * Checks how the session renews, exchanges and drops tokens, with a store in memory and a
 * transport that gives scripted replies and records the requests. credentials() returns the stored
 * access token while it is still good, and otherwise sends one refresh whose outcome decides
 * whether the tokens are kept, replaced or cleared. The store also holds the expired flag and the
 * notice flag, which tell a sign-in that ran out from one the user ended. Time stands still, so
 * expiry depends on the numbers written into the tokens.
 */
#include "Assistant/ChatGPTSession.h"
#include "Support/AssistantTesting.h"

#include <future>
#include <gtest/gtest.h>

namespace velmo {

namespace {

// Has to equal the time given to the session in makeSession(), since the expiry of the test tokens
// is counted from it.
constexpr double nowSeconds = 1'000'000;

class ChatGPTSessionTest : public ::testing::Test {
protected:
    // Takes the store and the endpoints as they are at the time of the call. A test that replaces
    // either has to do so first, or the session goes on with the old one.
    void makeSession(std::vector<ScriptedTransport::Reply> replies) {
        transport = std::make_shared<ScriptedTransport>(std::move(replies));
        session = std::make_shared<ChatGPTSession>(
            store, transport, [] { return Time::SystemTime(std::chrono::seconds(1'000'000)); }, endpoints);
    }
    // Tokens whose access token runs out within the refresh leeway.
    ChatGPTTokens expiring(const std::string& refresh = "r1") {
        // Runs out 60 s after the session's present time, close enough to need a refresh. An empty
        // refresh token leaves nothing to refresh with.
        return {accessToken(nowSeconds + 60, "old"), refresh, idToken("u@x", "acct"), "acct"};
    }
    std::string renewedReply() {
        return JSON::write(JSONValue(JSONValue::Object{{"access_token", renewedAccess}}));
    }

    ChatGPTEndpoints endpoints = testEndpoints();
    std::shared_ptr<MemoryTokenStore> store = std::make_shared<MemoryTokenStore>();
    std::shared_ptr<ScriptedTransport> transport;
    std::shared_ptr<ChatGPTSession> session;
    // Valid for an hour from the fixed time, so it is not due for another refresh right after it
    // arrives.
    std::string renewedAccess = accessToken(nowSeconds + 3600, "new");
};

TEST_F(ChatGPTSessionTest, ConcurrentCallersShareOneRefresh) {
    makeSession({tokenReply(200, renewedReply())});
    store->tokens = expiring();
    // Holding back the reply keeps the first caller inside its refresh, so that the second one
    // arrives while it is still running.
    transport->setHold(true);
    auto first = std::async(std::launch::async, [&] { return session->credentials(); });
    ASSERT_TRUE(transport->waitForRequests(1));
    auto second = std::async(std::launch::async, [&] { return session->credentials(); });
    // The second caller is waiting on the first one's refresh, not sending its own.
    EXPECT_EQ(second.wait_for(std::chrono::milliseconds(100)), std::future_status::timeout);
    transport->setHold(false);
    auto a = first.get();
    auto b = second.get();
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->accessToken, renewedAccess);
    EXPECT_EQ(*a, *b);
    EXPECT_EQ(transport->requests().size(), 1u);
    // The refresh reply brought no refresh token: the old one stays.
    EXPECT_EQ(store->tokens->refreshToken, "r1");
}

TEST_F(ChatGPTSessionTest, RefusedRefreshExpiresTheSignInOnce) {
    makeSession({tokenReply(401, "{}")});
    store->tokens = expiring();
    EXPECT_EQ(session->credentials().error(), ChatGPTError::signedOut());
    EXPECT_FALSE(store->tokens);
    EXPECT_EQ(session->state(), ChatGPTLoginState::expired());
    // The notice can be taken once, while the expired state itself stays until the logout below.
    EXPECT_TRUE(session->takeExpiredNotice());
    EXPECT_FALSE(session->takeExpiredNotice());
    session->logout();
    EXPECT_EQ(session->state(), ChatGPTLoginState::signedOut());
    // A logout wipes both flags, so the user is shown as signed out and no longer as expired.
    EXPECT_FALSE(store->expiredFlag || store->noticeFlag);
}

TEST_F(ChatGPTSessionTest, RefreshOutcomes) {
    struct Case {
        ScriptedTransport::Reply reply;
        std::optional<ChatGPTError> error;
        bool tokensKept;
    };
    // An object without an access token is no error: the old tokens stay and the old access token
    // is returned. An array is a bad response, another HTTP status is passed on, and a transport
    // timeout comes out as a network error. Of these replies only the 403 costs the user the
    // sign-in.
    const Case cases[] = {
        {tokenReply(200, "{}"), std::nullopt, true},
        {tokenReply(200, "[]"), ChatGPTError::badResponse(), true},
        {tokenReply(503, "busy"), ChatGPTError::http(503), true},
        {unexpected(ChatGPTError::timeout()), ChatGPTError::network(), true},
        {tokenReply(403, ""), ChatGPTError::signedOut(), false},
    };
    for (const auto& c : cases) {
        // Replaced before makeSession(), so the new session does not see flags or tokens of the
        // previous case.
        store = std::make_shared<MemoryTokenStore>();
        makeSession({c.reply});
        store->tokens = expiring();
        // A copy, because the refresh may change or clear the tokens in the store.
        auto before = store->tokens;
        auto result = session->credentials();
        if (c.error)
            EXPECT_EQ(result.error(), *c.error) << static_cast<int>(c.error->kind);
        else
            EXPECT_EQ(result.value(), (ChatGPTCredentials{before->accessToken, "acct"}));
        EXPECT_EQ(store->tokens == before, c.tokensKept);
        EXPECT_FALSE(store->expiredFlag && c.tokensKept);
    }
}

TEST_F(ChatGPTSessionTest, RefusedTokenThatWasRenewedMeanwhileIsNotRefreshedAgain) {
    makeSession({tokenReply(200, renewedReply())});
    store->tokens = ChatGPTTokens{accessToken(std::nullopt, "current"), "r1", "", "acct"};
    // The refused token is not the stored one, so somebody has already renewed it. The stored
    // token is returned without a request.
    auto credentials = session->credentials(std::string("some-older-token"));
    EXPECT_EQ(credentials.value().accessToken, store->tokens->accessToken);
    EXPECT_TRUE(transport->requests().empty());
    // The stored token itself refused: renewed.
    EXPECT_EQ(session->credentials(store->tokens->accessToken).value().accessToken, renewedAccess);
    EXPECT_EQ(transport->requests().size(), 1u);
}

TEST_F(ChatGPTSessionTest, NoTokensOrNothingToRefreshWith) {
    makeSession({tokenReply(200, "{}")});
    EXPECT_EQ(session->credentials().error(), ChatGPTError::signedOut());
    // Never having signed in is not an expiry. Below, tokens without a refresh token do set the
    // flag, because a sign-in existed and cannot be continued. No request is sent in either case.
    EXPECT_FALSE(store->expiredFlag);
    store->tokens = expiring("");
    EXPECT_EQ(session->credentials().error(), ChatGPTError::signedOut());
    EXPECT_TRUE(store->expiredFlag);
    EXPECT_TRUE(transport->requests().empty());
    // A token long run out still shows as signed in until it is used.
    store->tokens = ChatGPTTokens{accessToken(1), "r", idToken("u@x", "acct"), "acct"};
    EXPECT_EQ(session->state(), ChatGPTLoginState::signedIn("u@x"));
}

TEST_F(ChatGPTSessionTest, ExchangeStoresOnlyCompleteTokens) {
    auto id = idToken("u@x", "acct-9");
    struct Case {
        ScriptedTransport::Reply reply;
        std::optional<ChatGPTError> error;
    };
    // The first reply lacks the refresh token and is turned down as a whole, although the other
    // two tokens are there.
    const Case cases[] = {
        {tokenReply(200, JSON::write(JSONValue(JSONValue::Object{{"access_token", "A"}, {"id_token", id}}))),
         ChatGPTError::badResponse()},
        {tokenReply(400, "{}"), ChatGPTError::loginFailed("HTTP 400")},
        {unexpected(ChatGPTError::network()), ChatGPTError::network()},
        {tokenReply(200, JSON::write(JSONValue(JSONValue::Object{
                             {"access_token", "A"}, {"id_token", id}, {"refresh_token", "R"}}))),
         std::nullopt},
    };
    for (const auto& c : cases) {
        store = std::make_shared<MemoryTokenStore>();
        // Set beforehand to show both directions: a failed exchange leaves the flag standing, and
        // a successful one clears it.
        store->expiredFlag = true;
        makeSession({c.reply});
        auto result = session->exchange("the+code", "verifier", 1455);
        if (c.error) {
            EXPECT_EQ(result.error(), *c.error);
            EXPECT_FALSE(store->tokens);
            EXPECT_TRUE(store->expiredFlag);
        } else {
            // The account is not a field of the reply: "acct-9" is taken out of the ID token.
            EXPECT_EQ(result.value(), (ChatGPTTokens{"A", "R", id, "acct-9"}));
            EXPECT_EQ(store->tokens, result.value());
            EXPECT_FALSE(store->expiredFlag);
        }
    }
}

// The issuer is read from the user defaults: a plain-http one must not receive the code or the
// refresh token. Sent requests are answered with a status the session reports as such, so that
// an accepted issuer shows by its reply.
TEST_F(ChatGPTSessionTest, TokenRequestsGoOnlyToSecureOrLoopbackIssuers) {
    struct Case {
        std::string issuer;
        bool sent;
    };
    // Secure issuers may have any host, and plain ones only the numeric IPv4 loopback address. The
    // name localhost and the IPv6 loopback are refused, as are hosts that merely begin with that
    // address or carry it before an "@".
    const Case cases[] = {
        {"https://auth.example.org", true},
        {"HTTPS://auth.example.org", true},
        {"http://127.0.0.1:9", true},
        {"HTTP://127.0.0.1:9", true},
        {"http://example.org", false},
        {"http://localhost:9", false},
        {"http://[::1]:9", false},
        {"http://127.0.0.1.example.org", false},
        {"http://127.0.0.1@evil.org", false},
    };
    for (const auto& c : cases) {
        endpoints = testEndpoints(c.issuer);
        store = std::make_shared<MemoryTokenStore>();
        makeSession({tokenReply(503, "busy")});
        const auto exchanged = session->exchange("code", "verifier", 1455);
        // The same 503 reads differently by path: the exchange reports a failed login with the
        // status as text, and the refresh below reports an HTTP error.
        EXPECT_EQ(exchanged.error(), c.sent ? ChatGPTError::loginFailed("HTTP 503") : ChatGPTError::network())
            << c.issuer;

        store->tokens = expiring();
        const auto before = store->tokens;
        const auto refreshed = session->credentials();
        EXPECT_EQ(refreshed.error(), c.sent ? ChatGPTError::http(503) : ChatGPTError::network()) << c.issuer;
        // Neither a busy issuer nor a refused one costs the user the stored tokens.
        EXPECT_EQ(store->tokens, before) << c.issuer;
        EXPECT_FALSE(store->expiredFlag) << c.issuer;

        const auto requests = transport->requests();
        // One request for the exchange and one for the refresh. The single scripted reply answers
        // both.
        EXPECT_EQ(requests.size(), c.sent ? 2u : 0u) << c.issuer;
        for (const auto& request : requests)
            EXPECT_TRUE(request.url.starts_with(c.issuer + "/oauth/token")) << request.url;
    }
}

TEST_F(ChatGPTSessionTest, LogoutDuringARefreshStoresNothingItBrings) {
    makeSession({tokenReply(200, renewedReply())});
    store->tokens = expiring();
    transport->setHold(true);
    auto waiting = std::async(std::launch::async, [&] { return session->credentials(); });
    ASSERT_TRUE(transport->waitForRequests(1));
    // The hold is not lifted in this test, so no reply has been let through when the logout
    // happens. The waiting caller then gets a network error.
    session->logout();
    EXPECT_EQ(waiting.get().error(), ChatGPTError::network());
    EXPECT_FALSE(store->tokens);
    // Signed out rather than expired: the interrupted refresh must not mark a sign-in that the
    // user ended.
    EXPECT_EQ(session->state(), ChatGPTLoginState::signedOut());
}

} // namespace

} // namespace velmo
