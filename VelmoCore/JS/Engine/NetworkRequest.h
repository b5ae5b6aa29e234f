#pragma once

// One HTTP request of extension JavaScript, from the moment its turn comes to its one outcome:
// it follows redirects itself (each hop checked against the address rule, credentials kept only
// on the same origin), holds the response to the body cap, and turns the end of the transfer into
// exactly one `NetworkOutcome` for its `complete` closure, unless it was cancelled first.
//
// Thread contract: any thread. The transfer's delegate methods run on the session's worker; the
// tracker cancels from the host queue. lock_ guards the fields so marked; `complete` and `release`
// are called without it.

#include "Base/HTTP.h"
#include "Base/JSONValue.h"
#include "Base/Mutex.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace velmo {

// What one request gives its script: `meta` holds "status", "statusText", "url" and "headers" on
// success, "error" (and "timeout" for a failed transfer) otherwise; a failure has neither text
// nor body.
struct NetworkOutcome {
    JSONValue::Object meta;
    std::optional<std::string> text;
    std::optional<std::string> body;
};

// The parts of a URL that the request rules look at.
struct NetworkURL {
    std::string text;   // the whole URL as libcurl normalises it
    std::string scheme; // lower-cased
    std::string host;   // lower-cased, without the brackets of an IPv6 literal; empty when none
    long port = 0;      // the port, or the scheme's default

    // A URL text with a scheme; nothing when it is not one.
    static std::optional<NetworkURL> parse(std::string_view text);
    // `reference` read against this URL (a redirect's Location).
    std::optional<NetworkURL> resolve(std::string_view reference) const;
    bool sameOrigin(const NetworkURL& other) const {
        return scheme == other.scheme && host == other.host && port == other.port;
    }
};

// A request's own transfer, which the tracker starts when the request's turn comes.
class NetworkTask {
public:
    virtual ~NetworkTask() = default;
    virtual void resume() = 0;
    virtual void cancel() = 0;
};

class NetworkRequest : public TransferDelegate, public std::enable_shared_from_this<NetworkRequest> {
public:
    static constexpr int maxRedirects = 16;

    struct Options {
        std::int64_t maxBody = 16 * 1024 * 1024;
        bool wantText = true;
        bool wantBody = false;
        std::function<void(NetworkOutcome)> complete;
        std::function<void(std::uint64_t slot)> release;
    };

    // What the first hop sends: everything but the limits, which the task adds when it starts.
    struct Spec {
        NetworkURL url;
        std::string method = "GET";
        std::vector<std::pair<std::string, std::string>> headers;
        std::shared_ptr<const std::string> body;
        std::chrono::nanoseconds idleTimeout = std::chrono::seconds(30);
    };

    static std::shared_ptr<NetworkRequest> make(Options options);

    // HTTPS to any host; plain HTTP only to single-label names, the ".local" and ".localhost"
    // domains and address literals; nothing else.
    static bool isAllowed(const NetworkURL& url);

    // The task that sends `spec` on `session`; a request that starts after `deadline` still gets
    // a short moment (minimumTime) to finish.
    std::shared_ptr<NetworkTask> makeTask(std::shared_ptr<NetworkSession> session, Spec spec,
                                          std::chrono::steady_clock::time_point deadline);
    static constexpr auto minimumTime = std::chrono::milliseconds(50);

    // The tracker: the request's identifier, set once when it is added.
    void setSlot(std::uint64_t slot) EXCLUDES(lock_);
    // The tracker cancelled the request: nothing is delivered from now on.
    void markCancelled() EXCLUDES(lock_);

    // TransferDelegate, on the session's worker.
    bool didReceiveHead(const TransferHead& head) override EXCLUDES(lock_);
    bool didReceiveData(std::string_view bytes) override EXCLUDES(lock_);
    void didComplete(const TransferEnd& end) override EXCLUDES(lock_);

    explicit NetworkRequest(Options options) : options_(std::move(options)) {}

private:
    class Task;
    struct Failure {
        std::string message;
    };
    struct Redirect {
        TransferSpec next;
        NetworkURL url;
    };

    // Starts a hop and keeps its transfer for cancelling.
    void startHop(TransferSpec spec, NetworkURL url) EXCLUDES(lock_);
    void failTooLarge() EXCLUDES(lock_);
    // The next hop of a redirect answered with `head`, or the failure that ends the request.
    std::variant<Redirect, Failure> redirectFrom(const TransferHead& head, const std::string& location)
        REQUIRES(lock_);
    void completeWithError(std::string message, bool timedOut);
    NetworkOutcome success(const TransferHead& head, const std::string& url, std::string bytes) const;

    const Options options_;

    Mutex lock_;
    std::string buffer_ GUARDED_BY(lock_);
    std::optional<TransferHead> response_ GUARDED_BY(lock_);
    std::optional<Failure> failure_ GUARDED_BY(lock_);
    bool done_ GUARDED_BY(lock_) = false;
    std::uint64_t slot_ GUARDED_BY(lock_) = 0;
    // The hop now running: its session, its transfer (0 while it starts) and what it sent. The
    // session is not owned here: the request lives on the session's worker, which must never be
    // the one to end the session.
    std::weak_ptr<NetworkSession> session_ GUARDED_BY(lock_);
    std::uint64_t transfer_ GUARDED_BY(lock_) = 0;
    std::optional<TransferSpec> current_ GUARDED_BY(lock_);
    std::optional<NetworkURL> currentURL_ GUARDED_BY(lock_);
    std::optional<NetworkURL> firstURL_ GUARDED_BY(lock_);
    std::optional<Redirect> redirect_ GUARDED_BY(lock_);
    int hops_ GUARDED_BY(lock_) = 0;
};

} // namespace velmo
