#pragma once

// Sharing a made or fixed extension with the store: whether a snippet must stay private (a secret
// option, a personal or local url, an e-mail address, something that looks like a key), the
// submission's request body, its submit and status requests to the account server, the reading of
// their replies, the record the program keeps of one submission, and the client that sends them.
//
// A submission's token travels in its status request's URL (the server reads it there): no
// request URL is ever logged, and the client logs nothing.
//
// Thread contract: the value code is pure and safe from any thread; `StoreSubmissionClient` blocks
// its caller's thread (never the main thread) for up to `timeout`.

#include "Base/Expected.h"
#include "Base/HTTPClient.h"
#include "Base/Time.h"

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace velmo {

class DefaultsStore;

namespace StoreShareCheck {

enum class Reason { secretOption, personalURL, apiKey };
std::string_view rawValue(Reason reason);
std::optional<Reason> reasonFromRaw(std::string_view raw);
// "make.share.off." followed by the raw value, in the interface language.
std::string localized(Reason reason);

// The first reason the snippet must not be shared, or nothing when it may be.
std::optional<Reason> reason(std::string_view snippet);
// True for a url template that points at this user's own or local resources.
bool isPersonalURL(std::string_view urlTemplate);

} // namespace StoreShareCheck

struct StoreSubmissionRecord {
    // The review status (not named Status, which X11 headers define as a macro).
    enum class ReviewStatus { pending, published, rejected };

    std::string id;                   // the store's submission identifier
    std::optional<std::string> token; // sent back with status requests
    std::string kind;                 // "new" or "edit"
    Time::SystemTime submittedAt;
    ReviewStatus status = ReviewStatus::pending;
    std::optional<std::string> reason; // at most 200 characters
    std::optional<Time::SystemTime> checkedAt;

    // A pending submission never asked about, or last asked at least a day before `now`.
    bool needsCheck(Time::SystemTime now) const;

    friend bool operator==(const StoreSubmissionRecord&, const StoreSubmissionRecord&) = default;
};

namespace StoreSubmission {

enum class Kind { newExtension, edit };
std::string_view rawValue(Kind kind);

inline constexpr std::chrono::seconds timeout{15};
inline constexpr std::size_t maxReasonLength = 200;

struct Submitted {
    std::string id;
    std::optional<std::string> token;
    friend bool operator==(const Submitted&, const Submitted&) = default;
};

struct StatusReply {
    StoreSubmissionRecord::ReviewStatus status = StoreSubmissionRecord::ReviewStatus::pending;
    std::optional<std::string> reason;
    friend bool operator==(const StatusReply&, const StatusReply&) = default;
};

// Compact JSON with sorted keys and "/" written as "\/": "app_version", "base_identifier" (only
// when given), "config", "kind", "lang".
std::string body(std::string_view config, Kind kind, const std::optional<std::string>& baseIdentifier,
                 std::string_view appVersion, std::string_view lang);
HTTPRequest submitRequest(std::string_view base, std::string body, const std::optional<std::string>& bearer);
HTTPRequest statusRequest(std::string_view base, std::string_view id, const std::optional<std::string>& token,
                          const std::optional<std::string>& bearer);
std::optional<Submitted> parseSubmitted(std::string_view reply);
std::optional<StatusReply> parseStatus(std::string_view reply);

} // namespace StoreSubmission

// The account server the store's review queue lives on: a setting, unset by default, so that
// nothing is ever sent before one is configured.
namespace StoreAccountServer {

inline constexpr const char* defaultsKey = "velmo.store.accountServer";
// The vault's account of the user's token on that server, when the user has one.
inline constexpr const char* tokenAccount = "velmo.store.accountToken";
// The stored base URL when it is an https URL with a host, or an http one on 127.0.0.1
// (`URLText::isSecureOrLoopback`); nothing otherwise, so that an edited defaults file cannot send
// the user's token and extensions in the clear.
std::optional<std::string> baseURL(const DefaultsStore& defaults);

} // namespace StoreAccountServer

class StoreSubmissionClient {
public:
    struct Error {
        enum class Kind {
            http,       // `status`: a reply outside 200...299
            connection, // the request itself failed or timed out, or its address was neither https
                        // nor on 127.0.0.1 and nothing was sent
            unreadable, // a 2xx reply the parser did not accept
        };
        Kind kind = Kind::connection;
        long status = 0;
        friend bool operator==(const Error&, const Error&) = default;
    };

    explicit StoreSubmissionClient(HTTPClient client = HTTPClient()) : client_(std::move(client)) {}

    Expected<StoreSubmission::Submitted, Error> submit(const HTTPRequest& request) const;
    Expected<StoreSubmission::StatusReply, Error> status(const HTTPRequest& request) const;

private:
    Expected<std::string, Error> send(const HTTPRequest& request) const;
    HTTPClient client_;
};

} // namespace velmo
