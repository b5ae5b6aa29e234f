/*
 * Builds the requests of a sign-in and interprets what comes back. The caller makes a PKCE pair
 * and a state, opens the authorisation URL with the challenge, passes the redirect to the callback
 * parser with the same state, and exchanges the code together with the verifier. The token reply
 * then becomes a token set, whose access token is decoded again whenever a refresh decision is
 * due. The functions share no state, so the caller has to keep the verifier, state and port
 * between these steps.
 */
#include "Assistant/ChatGPTAuth.h"

#include "Base/Digest.h"
#include "Base/Encoding.h"
#include "Base/JSON.h"
#include "Base/Text.h"

#include <cmath>
#include <cstdlib>
#include <vector>

namespace velmo {

namespace ChatGPTAuth {

namespace {

// A query value as the provider reads it: unreserved characters and the delimiters that mean
// nothing inside a value stay; "&", "=", "+" and "#" are encoded too, so that a value holding
// them is read back as it was and a "+" is never taken for a blank.
std::string queryValue(std::string_view text) {
    // ":" and "/" stay readable in the redirect address, while the blanks in the scope "openid
    // profile" become "%20".
    static constexpr std::string_view kept = "-._~!$'()*,;:@/?";
    std::string out;
    out.reserve(text.size());
    // Bytes are handled one at a time and unsigned, so a character of two UTF-8 bytes becomes two
    // escapes.
    for (unsigned char c : text) {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
            kept.find(static_cast<char>(c)) != std::string_view::npos)
            out.push_back(static_cast<char>(c));
        else
            Encoding::appendPercentEscape(out, c);
    }
    return out;
}

using Items = std::vector<std::pair<std::string, std::string>>;

std::string queryText(const Items& items) {
    std::string out;
    for (const auto& [name, value] : items) {
        // An empty output marks the first item reliably, because even an item with an empty name
        // and value leaves a "=" behind.
        if (!out.empty()) out.push_back('&');
        out += queryValue(name);
        out.push_back('=');
        out += queryValue(value);
    }
    return out;
}

struct QueryItem {
    std::string name;
    std::optional<std::string> value; // none when the item has no "="
};

// The path is decoded, the query is still encoded. An absent query differs from an empty one: "/p"
// has none, "/p?" has an empty one.
struct SplitURL {
    std::string path;
    std::optional<std::string> query;
};

// The path and query of an absolute URL with an authority ("http://host:port/path?query#f").
std::optional<SplitURL> splitURL(std::string_view url) {
    auto scheme = url.find("://");
    if (scheme == std::string_view::npos) return std::nullopt;
    auto rest = url.substr(scheme + 3);
    auto pathStart = rest.find_first_of("/?#");
    // An address that ends after its host is still a valid split, with an empty path and no query;
    // the callback parser turns it down because the path differs.
    if (pathStart == std::string_view::npos) return SplitURL{};
    rest = rest.substr(pathStart);
    if (auto fragment = rest.find('#'); fragment != std::string_view::npos) rest = rest.substr(0, fragment);
    SplitURL split;
    auto question = rest.find('?');
    auto path = rest.substr(0, question);
    auto decodedPath = Encoding::percentDecoded(path);
    if (!decodedPath || !Text::isValidUTF8(*decodedPath)) return std::nullopt;
    split.path = *decodedPath;
    // Left encoded for queryItems, which must split at "&" and "=" first; decoding here would turn
    // an escaped "&" inside a value into a separator.
    if (question != std::string_view::npos) split.query = std::string(rest.substr(question + 1));
    return split;
}

// Splits first and decodes afterwards. "a&&b=" gives three items: "a" without a value, a nameless
// one without a value, and "b" with an empty value. One undecodable name or value discards the
// whole query.
std::optional<std::vector<QueryItem>> queryItems(std::string_view query) {
    std::vector<QueryItem> items;
    // Without this, the loop would report one nameless item for an empty query.
    if (query.empty()) return items;
    std::size_t start = 0;
    for (;;) {
        auto end = query.find('&', start);
        auto piece =
            query.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        QueryItem item;
        // Only the first "=" separates, so "a=b=c" is the name "a" with the value "b=c".
        auto equals = piece.find('=');
        auto name = Encoding::percentDecoded(piece.substr(0, equals));
        if (!name || !Text::isValidUTF8(*name)) return std::nullopt;
        item.name = *name;
        if (equals != std::string_view::npos) {
            auto value = Encoding::percentDecoded(piece.substr(equals + 1));
            if (!value || !Text::isValidUTF8(*value)) return std::nullopt;
            item.value = *value;
        }
        items.push_back(std::move(item));
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    return items;
}

// Two levels of absence: a null pointer means no item has this name, while a pointer to an empty
// optional means the item had no "=". The pointer refers into `items` and must not outlive it.
const std::optional<std::string>* firstItem(const std::vector<QueryItem>& items, std::string_view name) {
    for (const auto& item : items)
        if (item.name == name) return &item.value;
    return nullptr;
}

// Null when the member is missing as well as when it is not a string, so callers treat both alike.
const std::string* stringMember(const JSONValue& object, const std::string& name) {
    auto member = object.member(name);
    return member ? member->stringPayload() : nullptr;
}

// A member that counts in a token reply: a non-empty string.
std::optional<std::string> usableMember(const JSONValue& object, const std::string& name) {
    auto text = stringMember(object, name);
    if (!text || text->empty()) return std::nullopt;
    return *text;
}

} // namespace

std::string authorizeURL(const ChatGPTEndpoints& endpoints) {
    return endpoints.issuer + "/oauth/authorize";
}
std::string tokenURL(const ChatGPTEndpoints& endpoints) {
    return endpoints.issuer + "/oauth/token";
}

// Both the authorisation URL and the code exchange take their redirect address from here, so the
// same port gives them identical text.
std::string redirectURI(std::uint16_t port) {
    return "http://127.0.0.1:" + std::to_string(port) + callbackPath;
}

std::string randomBytes(std::size_t count) {
    auto bytes = Digest::randomBytes(count);
    if (!bytes) std::abort();
    return *bytes;
}

std::string base64URL(std::string_view bytes) {
    return Encoding::base64Encoded(bytes, true, true);
}

PKCE PKCE::generate() {
    auto verifier = base64URL(randomBytes(64));
    // Computed before the return, since the verifier is moved from there.
    auto challengeText = challengeFor(verifier);
    return PKCE{std::move(verifier), std::move(challengeText)};
}

std::string PKCE::challengeFor(std::string_view verifier) {
    return base64URL(Digest::sha256(verifier));
}

std::string randomState() {
    return base64URL(randomBytes(32));
}

// Carries the challenge but not the verifier, which leaves the program later, in the code
// exchange.
std::string authorizeRequestURL(const ChatGPTEndpoints& endpoints, std::string_view state,
                                std::string_view challenge, std::uint16_t port) {
    Items items{{"response_type", "code"},
                {"client_id", endpoints.clientID},
                {"redirect_uri", redirectURI(port)},
                {"scope", scope},
                {"code_challenge", std::string(challenge)},
                {"code_challenge_method", "S256"},
                {"id_token_add_organizations", "true"},
                {"codex_cli_simplified_flow", "true"},
                {"state", std::string(state)},
                {"originator", "velmo"}};
    return authorizeURL(endpoints) + "?" + queryText(items);
}

Callback parseCallback(std::string_view url, std::string_view expectedState) {
    auto split = splitURL(url);
    // A path without a query is no callback here, not a state mismatch; the state is looked at
    // only once there are items to search.
    if (!split || split->path != callbackPath || !split->query) return Callback::invalid();
    auto items = queryItems(*split->query);
    if (!items || items->empty()) return Callback::invalid();
    auto state = firstItem(*items, "state");
    // Three cases end here: no "state" item, one without "=", and one whose value differs. An
    // "error" sent without the right state is therefore not reported as an error.
    if (!state || !*state || **state != expectedState) return Callback::stateMismatch();
    // An empty "error=" is passed over, so a code beside it still counts.
    if (auto error = firstItem(*items, "error"); error && *error && !(*error)->empty())
        return Callback::error(**error);
    if (auto code = firstItem(*items, "code"); code && *code && !(*code)->empty())
        return Callback::code(**code);
    return Callback::invalid();
}

// Fills in whatever can be read and gives no reason for what is absent. An empty token has no dot
// and returns an empty identity, which tokensFromResponse relies on when there is no ID token.
Identity identityOfJWT(const ChatGPTEndpoints& endpoints, std::string_view token) {
    Identity identity;
    auto firstDot = token.find('.');
    if (firstDot == std::string_view::npos) return identity;
    auto payload = token.substr(firstDot + 1);
    // Takes the part between the first and second dot; if there is no second dot, the rest of the
    // token counts as payload.
    payload = payload.substr(0, payload.find('.'));
    std::string standard(payload);
    // Tokens use the URL alphabet without padding, so the text is brought back to ordinary Base64
    // before decoding. A payload of 86 characters gets two "=" to reach 88.
    for (auto& c : standard) {
        if (c == '-')
            c = '+';
        else if (c == '_')
            c = '/';
    }
    while (standard.size() % 4 != 0)
        standard.push_back('=');
    auto bytes = Encoding::base64Decoded(standard);
    if (!bytes) return identity;
    auto claims = JSON::read(*bytes);
    if (!claims || !claims->objectPayload()) return identity;

    if (auto exp = claims->member("exp")) {
        // The bound keeps the conversion in range: a signed 64-bit count of nanoseconds ends near
        // 9.22e9 seconds. A value outside it leaves the expiry absent, as if the claim were
        // missing.
        if (auto seconds = exp->numberPayload();
            seconds && std::isfinite(*seconds) && std::fabs(*seconds) < 9e9) {
            auto since = std::chrono::duration_cast<Time::SystemTime::duration>(
                std::chrono::duration<double>(*seconds));
            identity.expires = Time::SystemTime(since);
        }
    }
    // The profile claim is consulted only when there is no top-level string; an empty string at
    // the top level still counts as found.
    if (auto email = stringMember(*claims, "email")) {
        identity.email = *email;
    } else if (auto profile = claims->member(endpoints.apiOrigin + "/profile");
               profile && profile->objectPayload()) {
        if (auto nested = stringMember(*profile, "email")) identity.email = *nested;
    }
    if (auto auth = claims->member(endpoints.apiOrigin + "/auth"); auth && auth->objectPayload()) {
        if (auto account = stringMember(*auth, "chatgpt_account_id")) identity.accountID = *account;
    }
    return identity;
}

// Merges a reply over the earlier tokens. A refresh reply with just an access token keeps the old
// ID and refresh tokens; in a first exchange, without `previous`, those two may stay empty but a
// missing access token fails the whole reply.
std::optional<ChatGPTTokens> tokensFromResponse(const ChatGPTEndpoints& endpoints, std::string_view body,
                                                const std::optional<ChatGPTTokens>& previous) {
    auto reply = JSON::read(body);
    if (!reply || !reply->objectPayload()) return std::nullopt;
    ChatGPTTokens tokens;
    if (auto access = usableMember(*reply, "access_token"))
        tokens.accessToken = *access;
    else if (previous)
        tokens.accessToken = previous->accessToken;
    else
        return std::nullopt;
    if (auto id = usableMember(*reply, "id_token"))
        tokens.idToken = *id;
    else if (previous)
        tokens.idToken = previous->idToken;
    if (auto refresh = usableMember(*reply, "refresh_token"))
        tokens.refreshToken = *refresh;
    else if (previous)
        tokens.refreshToken = previous->refreshToken;
    // Must follow the merging above, as it reads the merged tokens. The ID token is asked first,
    // even one carried over from `previous`, then the access token, and last the account stored
    // earlier.
    if (auto account = identityOfJWT(endpoints, tokens.idToken).accountID)
        tokens.accountID = *account;
    else if (auto fromAccess = identityOfJWT(endpoints, tokens.accessToken).accountID)
        tokens.accountID = *fromAccess;
    else if (previous)
        tokens.accountID = previous->accountID;
    return tokens;
}

// The expiry is read from the access token itself. With the leeway of 120 seconds, a token with
// 121 seconds left is used and one with exactly 120 is refreshed.
RefreshDecision refreshDecision(const ChatGPTEndpoints& endpoints, const std::optional<ChatGPTTokens>& tokens,
                                Time::SystemTime now, bool got401) {
    if (!tokens || tokens->accessToken.empty()) return RefreshDecision::loginRequired;
    auto expires = identityOfJWT(endpoints, tokens->accessToken).expires;
    // A token whose expiry cannot be read is used until the server answers 401; after a 401 the
    // expiry no longer matters.
    if (!got401 && (!expires || *expires - now > refreshLeeway)) return RefreshDecision::useAsIs;
    return tokens->refreshToken.empty() ? RefreshDecision::loginRequired : RefreshDecision::refresh;
}

bool isPermanentRefreshFailure(long status) {
    return status == 400 || status == 401 || status == 403;
}

HTTPRequest exchangeRequest(const ChatGPTEndpoints& endpoints, std::string_view code,
                            std::string_view verifier, std::uint16_t port) {
    HTTPRequest request;
    request.url = tokenURL(endpoints);
    request.method = "POST";
    request.timeout = tokenRequestTimeout;
    request.headers = {{"Content-Type", "application/x-www-form-urlencoded"}};
    request.body = queryText({{"grant_type", "authorization_code"},
                              {"code", std::string(code)},
                              {"redirect_uri", redirectURI(port)},
                              {"client_id", endpoints.clientID},
                              {"code_verifier", std::string(verifier)}});
    return request;
}

// Sent as JSON, unlike the form-encoded code exchange to the same address.
HTTPRequest refreshRequest(const ChatGPTEndpoints& endpoints, std::string_view refreshToken) {
    HTTPRequest request;
    request.url = tokenURL(endpoints);
    request.method = "POST";
    request.timeout = tokenRequestTimeout;
    request.headers = {{"Content-Type", "application/json"}};
    JSONValue::Object body{{"client_id", endpoints.clientID},
                           {"grant_type", "refresh_token"},
                           {"refresh_token", std::string(refreshToken)}};
    request.body = JSON::write(JSONValue(std::move(body)), {.escapeSlashes = false});
    return request;
}

} // namespace ChatGPTAuth

} // namespace velmo
