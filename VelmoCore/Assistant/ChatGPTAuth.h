#pragma once

// Every rule of the assistant sign-in: the authorisation-code flow with PKCE (S256) against the
// provider's authorisation host, the redirect to a loopback address on this machine, the reading
// of the provider's tokens, when to refresh, and the two token requests. Nothing here touches the
// network, the disk or a clock: the caller passes "now".
//
// Thread contract: pure functions; safe from any thread.

#include "Assistant/ChatGPTTypes.h"
#include "Base/HTTPClient.h"
#include "Base/Time.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace velmo {

namespace ChatGPTAuth {

inline constexpr const char* scope = "openid profile email offline_access";
inline constexpr std::uint16_t callbackPort = 1455;
inline constexpr const char* callbackPath = "/auth/callback";
inline constexpr std::chrono::seconds refreshLeeway{120};
inline constexpr std::chrono::seconds tokenRequestTimeout{20};

std::string authorizeURL(const ChatGPTEndpoints& endpoints);
std::string tokenURL(const ChatGPTEndpoints& endpoints);

struct PKCE {
    std::string verifier;
    std::string challenge;
    friend bool operator==(const PKCE&, const PKCE&) = default;

    // A verifier of 64 random bytes (86 characters) and its challenge.
    static PKCE generate();
    // The URL-safe Base64 of the SHA-256 of the verifier's bytes (43 characters).
    static std::string challengeFor(std::string_view verifier);
};

struct Callback {
    enum class Kind {
        code,          // `value`: the authorisation code
        error,         // `value`: the provider's "error"
        stateMismatch, // the state is missing or not the expected one
        invalid,       // not a usable callback; also the end of a wait that timed out or was cancelled
    };
    Kind kind = Kind::invalid;
    std::string value;

    static Callback code(std::string value) { return {Kind::code, std::move(value)}; }
    static Callback error(std::string value) { return {Kind::error, std::move(value)}; }
    static Callback stateMismatch() { return {Kind::stateMismatch, {}}; }
    static Callback invalid() { return {Kind::invalid, {}}; }
    friend bool operator==(const Callback&, const Callback&) = default;
};

struct Identity {
    std::optional<Time::SystemTime> expires;
    std::optional<std::string> email;
    std::optional<std::string> accountID;
    friend bool operator==(const Identity&, const Identity&) = default;
};

enum class RefreshDecision { useAsIs, refresh, loginRequired };

// "http://127.0.0.1:<port>/auth/callback".
std::string redirectURI(std::uint16_t port);
// Bytes from the system's secure generator. Without one there is no safe sign-in at all, so a
// generator that fails ends the program rather than hand out a guessable secret.
std::string randomBytes(std::size_t count);
// Base64 with "-" and "_" for "+" and "/", no padding.
std::string base64URL(std::string_view bytes);
// 32 random bytes as `base64URL` (43 characters).
std::string randomState();

// The authorisation URL with its ten query items in the provider's order.
std::string authorizeRequestURL(const ChatGPTEndpoints& endpoints, std::string_view state,
                                std::string_view challenge, std::uint16_t port);
// What a redirect to the loopback address meant. The state is checked before anything else; where
// a name occurs twice, its first item counts; an error beats a code.
Callback parseCallback(std::string_view url, std::string_view expectedState);
// The claims of a token's payload; every field absent when the token cannot be read. Only the
// payload is read: the token came straight from the provider over TLS.
Identity identityOfJWT(const ChatGPTEndpoints& endpoints, std::string_view token);
// The tokens of a token reply, members missing from it taken from `previous`; nothing when the
// reply is no JSON object or there is no access token at all.
std::optional<ChatGPTTokens> tokensFromResponse(const ChatGPTEndpoints& endpoints, std::string_view body,
                                                const std::optional<ChatGPTTokens>& previous);
RefreshDecision refreshDecision(const ChatGPTEndpoints& endpoints, const std::optional<ChatGPTTokens>& tokens,
                                Time::SystemTime now, bool got401);
// 400, 401 and 403: the refresh token is no good any more.
bool isPermanentRefreshFailure(long status);

// The form-encoded code exchange; `port` must be the one of the authorisation URL.
HTTPRequest exchangeRequest(const ChatGPTEndpoints& endpoints, std::string_view code,
                            std::string_view verifier, std::uint16_t port);
// The JSON refresh request.
HTTPRequest refreshRequest(const ChatGPTEndpoints& endpoints, std::string_view refreshToken);

} // namespace ChatGPTAuth

} // namespace velmo
