#pragma once

// The values every part of the assistant sign-in and client passes around: the tokens of one
// sign-in, the login state, the one error type, the credentials of one request, the hosts the
// client talks to, and the two ports of the session: its token store and its transport.
//
// Thread contract: the values are plain copyable values. `ChatGPTNetworkTransport` keeps no state
// of its own beyond its client, so concurrent sends do not interact.

#include "Base/Expected.h"
#include "Base/HTTPClient.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace velmo {

class DefaultsStore;

struct ChatGPTTokens {
    std::string accessToken;
    std::string refreshToken; // empty when the provider gave none
    std::string idToken;
    std::string accountID;

    friend bool operator==(const ChatGPTTokens&, const ChatGPTTokens&) = default;

    // One compact JSON object with the four members "accessToken", "refreshToken", "idToken" and
    // "accountID", all strings.
    std::string json() const;
    // Needs all four members as strings (others are ignored); nothing otherwise.
    static std::optional<ChatGPTTokens> fromJSON(std::string_view text);
};

struct ChatGPTLoginState {
    enum class Kind { signedIn, signedOut, expired };
    Kind kind = Kind::signedOut;
    std::optional<std::string> email; // only for `signedIn`

    static ChatGPTLoginState signedIn(std::optional<std::string> email) {
        return {Kind::signedIn, std::move(email)};
    }
    static ChatGPTLoginState signedOut() { return {Kind::signedOut, std::nullopt}; }
    static ChatGPTLoginState expired() { return {Kind::expired, std::nullopt}; }
    friend bool operator==(const ChatGPTLoginState&, const ChatGPTLoginState&) = default;
};

// Whether the assistant can be asked for a sense-finder request now. `expired` belongs to
// `signedOut` (the last sign-in ran out) and is part of the value.
struct ChatGPTGate {
    enum class Kind { signedOut, off, needConsent, ready, unavailable };
    Kind kind = Kind::off;
    bool expired = false;

    static ChatGPTGate signedOut(bool expired) { return {Kind::signedOut, expired}; }
    static ChatGPTGate off() { return {Kind::off, false}; }
    static ChatGPTGate needConsent() { return {Kind::needConsent, false}; }
    static ChatGPTGate ready() { return {Kind::ready, false}; }
    static ChatGPTGate unavailable() { return {Kind::unavailable, false}; }
    friend bool operator==(const ChatGPTGate&, const ChatGPTGate&) = default;
};

// Carries no text for the user: callers choose their own words from the kind.
struct ChatGPTError {
    enum class Kind {
        http,        // `status`: a status the operation does not accept; 0 for a reply that is not HTTP
        portInUse,   // `port`: the callback server could not listen on it
        loginFailed, // `text`: "HTTP <status>" of a refused code exchange
        signedOut,   // no usable sign-in
        network,     // failed below HTTP
        timeout,     // a time limit ran out, or the work was cancelled while waiting
        badResponse, // a reply that could not be used
    };
    Kind kind = Kind::badResponse;
    long status = 0;
    std::uint16_t port = 0;
    std::string text;

    static ChatGPTError http(long status) { return {Kind::http, status, 0, {}}; }
    static ChatGPTError portInUse(std::uint16_t port) { return {Kind::portInUse, 0, port, {}}; }
    static ChatGPTError loginFailed(std::string text) { return {Kind::loginFailed, 0, 0, std::move(text)}; }
    static ChatGPTError signedOut() { return {Kind::signedOut, 0, 0, {}}; }
    static ChatGPTError network() { return {Kind::network, 0, 0, {}}; }
    static ChatGPTError timeout() { return {Kind::timeout, 0, 0, {}}; }
    static ChatGPTError badResponse() { return {Kind::badResponse, 0, 0, {}}; }
    friend bool operator==(const ChatGPTError&, const ChatGPTError&) = default;
};

struct ChatGPTCredentials {
    std::string accessToken;
    std::string accountID;
    friend bool operator==(const ChatGPTCredentials&, const ChatGPTCredentials&) = default;
};

// The hosts of the service. They are settings: the standard values can be replaced in the user
// defaults, and tests point them at loopback servers.
struct ChatGPTEndpoints {
    // The authorisation host: a base URL with no path and no trailing slash.
    std::string issuer = "https://auth.chatgpt.com";
    // The origin whose "/profile" and "/auth" name the namespaced claims of the provider's tokens.
    std::string apiOrigin = "https://api.chatgpt.com";
    // The origin of the answer endpoint.
    std::string responsesOrigin = "https://chatgpt.com";
    // The client identifier registered with the provider.
    std::string clientID = "app_Lm4Np8Qr2St6Uv0Wx3Yz5Ab7";

    static constexpr const char* issuerKey = "velmo.chatgpt.issuer";
    static constexpr const char* apiOriginKey = "velmo.chatgpt.apiOrigin";
    static constexpr const char* responsesOriginKey = "velmo.chatgpt.responsesOrigin";
    static constexpr const char* clientIDKey = "velmo.chatgpt.clientID";

    // The standard values, each replaced by a non-empty text stored under its key.
    static ChatGPTEndpoints fromDefaults(const DefaultsStore& defaults);
};

// Where the session keeps the tokens and the two expiry flags. Called only from the session,
// never from two threads at once. A failed `save` leaves the old state; the store logs it.
class ChatGPTTokenStore {
public:
    virtual ~ChatGPTTokenStore() = default;
    virtual std::optional<ChatGPTTokens> load() = 0;
    virtual void save(const ChatGPTTokens& tokens) = 0;
    virtual void clear() = 0;
    virtual bool expired() = 0;
    virtual void setExpired(bool expired) = 0;
    virtual bool expiredNoticeShown() = 0;
    virtual void setExpiredNoticeShown(bool shown) = 0;
};

struct ChatGPTTransportReply {
    long status = 0;
    std::string data;
};

// Sends the session's token requests. A status outside 2xx is not a failure of the transport.
class ChatGPTTransport {
public:
    virtual ~ChatGPTTransport() = default;
    // Blocks until the whole reply is in. A raised cancellation gives `timeout`, every other
    // failure `network`.
    virtual Expected<ChatGPTTransportReply, ChatGPTError>
    send(const HTTPRequest& request, const std::shared_ptr<HTTPCancellation>& cancellation) = 0;
};

// The transport over libcurl: one request per send, no cookies, no cache, no redirects. Nothing
// is logged here.
class ChatGPTNetworkTransport : public ChatGPTTransport {
public:
    explicit ChatGPTNetworkTransport(HTTPClient client = HTTPClient());
    Expected<ChatGPTTransportReply, ChatGPTError>
    send(const HTTPRequest& request, const std::shared_ptr<HTTPCancellation>& cancellation) override;

    // Token replies are small; a larger one is not a token reply.
    static constexpr std::size_t maxReplyBytes = 1 << 20;

private:
    HTTPClient client_;
};

} // namespace velmo
