/*
 * Follows a sign-in through its pure steps: the PKCE pair and authorize URL, the callback, the
 * token exchange, and later the choice to refresh. Each function takes its input as arguments,
 * including the port, the state and the current time, so no server or clock is needed. Tokens link
 * the steps: a response is turned into them, claims inside their JWTs give the account and expiry,
 * and the refresh decision reads them again.
 */
#include "Assistant/ChatGPTAuth.h"
#include "Support/AssistantTesting.h"

#include <gtest/gtest.h>

namespace velmo {

namespace {

using ChatGPTAuth::Callback;
using ChatGPTAuth::RefreshDecision;

TEST(ChatGPTTokensTest, JSONNeedsAllFourStrings) {
    ChatGPTTokens tokens{"acc", "ref", "id", "acct"};
    EXPECT_EQ(ChatGPTTokens::fromJSON(tokens.json()), tokens);
    // An empty string counts as present and unknown keys are ignored. Below, a missing key or a
    // number in place of a string rejects the whole object.
    EXPECT_EQ(ChatGPTTokens::fromJSON(
                  R"({"accessToken":"a","refreshToken":"","idToken":"i","accountID":"x","more":1})"),
              (ChatGPTTokens{"a", "", "i", "x"}));
    for (const char* text :
         {R"({"accessToken":"a","refreshToken":"r","accountID":"x"})",
          R"({"accessToken":"a","refreshToken":"r","idToken":5,"accountID":"x"})", "[]", "not json"})
        EXPECT_EQ(ChatGPTTokens::fromJSON(text), std::nullopt) << text;
}

TEST(ChatGPTTokensTest, LoginStatesCompareTheirEmail) {
    EXPECT_NE(ChatGPTLoginState::signedIn("a@x"), ChatGPTLoginState::signedIn("b@x"));
    // A login without a known email is a different state from one whose email is empty.
    EXPECT_NE(ChatGPTLoginState::signedIn(std::nullopt), ChatGPTLoginState::signedIn(""));
    EXPECT_NE(ChatGPTError::http(400), ChatGPTError::http(404));
}

TEST(ChatGPTAuthTest, PKCEFollowsTheRFCExampleAndHasTheRightLengths) {
    // The example pair of RFC 7636, appendix B.
    EXPECT_EQ(ChatGPTAuth::PKCE::challengeFor("dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk"),
              "E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM");
    auto pkce = ChatGPTAuth::PKCE::generate();
    // Unpadded base64url carries 6 bits a character, so 86 characters hold 64 bytes and the 43 of
    // the state below hold 32.
    EXPECT_EQ(pkce.verifier.size(), 86u);
    EXPECT_EQ(pkce.challenge, ChatGPTAuth::PKCE::challengeFor(pkce.verifier));
    EXPECT_EQ(ChatGPTAuth::randomState().size(), 43u);
    EXPECT_NE(ChatGPTAuth::randomState(), ChatGPTAuth::randomState());
    // The bits of FB FF split into 62, 63 and 60, which are "-", "_" and "8". Plain base64 would
    // give "+/8=", whose characters have a meaning of their own in a query.
    EXPECT_EQ(ChatGPTAuth::base64URL("\xfb\xff"), "-_8");
}

TEST(ChatGPTAuthTest, AuthorizeURLHasTheTenItemsInOrder) {
    auto endpoints = testEndpoints("https://auth.example.test");
    // The port is part of the redirect address, so the token exchange has to be given the same
    // one.
    EXPECT_EQ(ChatGPTAuth::authorizeRequestURL(endpoints, "st4te", "ch_all-enge", 1455),
              "https://auth.example.test/oauth/authorize?response_type=code&client_id=" + endpoints.clientID +
                  "&redirect_uri=http://127.0.0.1:1455/auth/"
                  "callback&scope=openid%20profile%20email%20offline_access"
                  "&code_challenge=ch_all-enge&code_challenge_method=S256&id_token_add_organizations=true"
                  "&codex_cli_simplified_flow=true&state=st4te&originator=velmo");
}

TEST(ChatGPTAuthTest, ParseCallbackCases) {
    struct Case {
        const char* url;
        Callback expected;
    };
    // The state is judged before the error and the code, and the first state counts when there are
    // two. A code with no state is a mismatch, but a callback with no items at all is just
    // invalid. After a good state a non-empty error wins over a code. "+" is read as a plus and
    // not as a space, so "a%2Bb+c" gives "a+b+c", and a broken escape such as "%zz" makes the
    // callback invalid.
    const Case cases[] = {
        {"http://127.0.0.1:1455/auth/callback?code=abc&state=S", Callback::code("abc")},
        {"http://127.0.0.1:1455/auth/callback?code=abc", Callback::stateMismatch()},
        {"http://127.0.0.1:1455/auth/callback?state=X&code=abc", Callback::stateMismatch()},
        {"http://127.0.0.1:1455/auth/callback?state=X&state=S&code=abc", Callback::stateMismatch()},
        {"http://127.0.0.1:1455/auth/callback?state=S&state=X&code=abc", Callback::code("abc")},
        {"http://127.0.0.1:1455/auth/callback?state=S&error=access_denied&code=abc",
         Callback::error("access_denied")},
        {"http://127.0.0.1:1455/auth/callback?state=S&error=&code=abc", Callback::code("abc")},
        {"http://127.0.0.1:1455/auth/callback?state=S&code=", Callback::invalid()},
        {"http://127.0.0.1:1455/auth/callback?state=S", Callback::invalid()},
        {"http://127.0.0.1:1455/auth/callback", Callback::invalid()},
        {"http://127.0.0.1:1455/favicon.ico?state=S&code=abc", Callback::invalid()},
        {"http://127.0.0.1:1455/auth/callback?state=S&code=a%2Bb+c", Callback::code("a+b+c")},
        {"http://127.0.0.1:1455/auth/callback?state=S&code=%zz", Callback::invalid()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ChatGPTAuth::parseCallback(c.url, "S"), c.expected) << c.url;
}

TEST(ChatGPTAuthTest, IdentityReadsOnlyWellTypedClaims) {
    auto endpoints = testEndpoints();
    // Email and account ID sit in nested objects under URL-like claim names, while "exp" is a
    // top-level number.
    auto full =
        makeJWT({{"exp", 1700000000.5},
                 {"https://api.example.test/profile", JSONValue::Object{{"email", "p@x"}}},
                 {"https://api.example.test/auth", JSONValue::Object{{"chatgpt_account_id", "acct"}}}});
    auto identity = ChatGPTAuth::identityOfJWT(endpoints, full);
    ASSERT_TRUE(identity.expires);
    // The fraction of a second is kept: 1700000000.5 s is 1700000000500 ms.
    EXPECT_EQ(identity.expires->time_since_epoch(), std::chrono::milliseconds(1700000000500));
    EXPECT_EQ(identity.email, "p@x");
    EXPECT_EQ(identity.accountID, "acct");
    EXPECT_EQ(ChatGPTAuth::identityOfJWT(endpoints, "nodots"), ChatGPTAuth::Identity{});
    // An expiry written as a string is ignored, not converted.
    EXPECT_EQ(ChatGPTAuth::identityOfJWT(endpoints, makeJWT({{"exp", "1700000000"}})).expires, std::nullopt);
    // A payload that cannot be decoded gives an empty identity, not an error, so callers have to
    // check each field.
    EXPECT_EQ(ChatGPTAuth::identityOfJWT(endpoints, "a.!!!.c"), ChatGPTAuth::Identity{});
}

TEST(ChatGPTAuthTest, TokensFromResponseFallBackToThePreviousOnes) {
    auto endpoints = testEndpoints();
    auto id = idToken("u@x", "acct-1");
    auto fresh = ChatGPTAuth::tokensFromResponse(
        endpoints, JSON::write(JSONValue(JSONValue::Object{{"access_token", "A"}, {"id_token", id}})),
        std::nullopt);
    // With no earlier tokens a missing refresh token is stored as an empty string. The account ID
    // is read from the ID token, as the response has no field for it.
    EXPECT_EQ(fresh, (ChatGPTTokens{"A", "", id, "acct-1"}));
    EXPECT_EQ(ChatGPTAuth::tokensFromResponse(endpoints, R"({"access_token":""})", std::nullopt),
              std::nullopt);
    // The empty access token in the response is replaced by the old one. The account ID is still
    // read anew from the ID token, so "stale" gives way to "acct-1".
    ChatGPTTokens previous{"oldA", "oldR", id, "stale"};
    EXPECT_EQ(ChatGPTAuth::tokensFromResponse(endpoints, R"({"access_token":""})", previous),
              (ChatGPTTokens{"oldA", "oldR", id, "acct-1"}));
    // A reply that is not an object fails even though earlier tokens exist, so a broken answer is
    // not taken for a successful refresh.
    EXPECT_EQ(ChatGPTAuth::tokensFromResponse(endpoints, "[1]", previous), std::nullopt);
}

TEST(ChatGPTAuthTest, RefreshDecisions) {
    auto endpoints = testEndpoints();
    Time::SystemTime now{std::chrono::seconds(1'000'000)};
    struct Case {
        std::optional<double> exp;
        std::string refresh;
        bool got401;
        RefreshDecision expected;
    };
    // A token is renewed once 120 seconds or less remain: at 1'000'000 an expiry of 1'000'120
    // refreshes and 1'000'121 does not. Without a readable expiry the token is used until a 401
    // arrives. When renewal is due but the refresh token is empty, only a new login helps.
    const Case cases[] = {
        {std::nullopt, "r", false, RefreshDecision::useAsIs},
        {std::nullopt, "", true, RefreshDecision::loginRequired},
        {std::nullopt, "r", true, RefreshDecision::refresh},
        {1'000'121, "r", false, RefreshDecision::useAsIs},
        {1'000'120, "r", false, RefreshDecision::refresh},
        {999'000, "", false, RefreshDecision::loginRequired},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ChatGPTAuth::refreshDecision(
                      endpoints, ChatGPTTokens{accessToken(c.exp), c.refresh, "", ""}, now, c.got401),
                  c.expected)
            << c.exp.value_or(-1) << " " << c.refresh << " " << c.got401;
    EXPECT_EQ(ChatGPTAuth::refreshDecision(endpoints, std::nullopt, now, false),
              RefreshDecision::loginRequired);
}

TEST(ChatGPTAuthTest, TokenRequests) {
    auto endpoints = testEndpoints("https://auth.example.test");
    // The code holds characters that would split or change a form body if they were sent as they
    // are.
    auto exchange = ChatGPTAuth::exchangeRequest(endpoints, "c+d&e=f g", "ver", 1455);
    EXPECT_EQ(exchange.url, "https://auth.example.test/oauth/token");
    EXPECT_EQ(exchange.method, "POST");
    EXPECT_EQ(exchange.timeout, std::chrono::seconds(20));
    EXPECT_EQ(exchange.headers,
              (decltype(exchange.headers){{"Content-Type", "application/x-www-form-urlencoded"}}));
    // "+", "&" and "=" are encoded so that the code reads back unchanged.
    EXPECT_EQ(exchange.body, "grant_type=authorization_code&code=c%2Bd%26e%3Df%20g"
                             "&redirect_uri=http://127.0.0.1:1455/auth/callback&client_id=" +
                                 endpoints.clientID + "&code_verifier=ver");
    // Unlike the exchange, which sends a form, the refresh sends JSON. The body is parsed before
    // it is compared, so its spacing does not matter.
    auto refresh = ChatGPTAuth::refreshRequest(endpoints, "r/1");
    EXPECT_EQ(refresh.headers, (decltype(refresh.headers){{"Content-Type", "application/json"}}));
    EXPECT_EQ(JSON::read(*refresh.body).value(),
              JSONValue(JSONValue::Object{{"client_id", endpoints.clientID},
                                          {"grant_type", "refresh_token"},
                                          {"refresh_token", "r/1"}}));
    // These statuses mean that the refresh token itself was turned down, so trying again with it
    // is pointless. A 500 says nothing about the token and must not count as permanent.
    for (long status : {400L, 401L, 403L})
        EXPECT_TRUE(ChatGPTAuth::isPermanentRefreshFailure(status));
    EXPECT_FALSE(ChatGPTAuth::isPermanentRefreshFailure(500));
}

} // namespace

} // namespace velmo
