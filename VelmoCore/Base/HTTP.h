#pragma once

// The HTTP transfers of extension JavaScript: one worker thread drives every transfer of a session
// through libcurl's multi interface, which the HTTP module brings (Base/HTTPEngine.h), loaded with
// the first transfer of any session. Without the module every transfer ends as `failed` with the
// loader's reason, on the worker thread like any other end. A session keeps no cookies, no cache
// and no credentials, opens at most 8 connections to one host and never follows a redirect by
// itself: each hop is a transfer of its own, so that whoever follows it checks it first. Every
// transfer has two limits, the longest wait for the next byte and the deadline of the whole
// transfer.
//
// Thread contract: `start` and `cancel` may be called from any thread (the worker's own included);
// the delegate's methods run on the worker thread, one transfer's strictly one after another, and
// must return quickly. Everything the worker shares with callers is guarded by lock_.

#include "Base/Expected.h"
#include "Base/HTTPEngine.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace velmo {

// One hop of a request: what is sent, and how long it may take.
struct TransferSpec {
    std::string url;
    std::string method = "GET"; // as sent
    // Header fields in the order they are sent; names and values are checked by the caller.
    std::vector<std::pair<std::string, std::string>> headers;
    std::shared_ptr<const std::string> body; // none when null
    // Longest time without a byte going either way, from the start of the transfer.
    std::chrono::nanoseconds idleTimeout = std::chrono::seconds(30);
    // The end of the whole request, however busy the transfer is.
    std::chrono::steady_clock::time_point deadline = std::chrono::steady_clock::time_point::max();
    // Whether the body may come compressed; without it the body arrives byte for byte as sent, so
    // that sizes and digests of the caller apply to it.
    bool acceptCompressed = true;
    // "host:port:connect-host:connect-port" rules that send a URL's connection elsewhere while the
    // URL (and the name the certificate must carry) stays as it is.
    std::vector<std::string> connectTo;
    // The certificate authorities to trust instead of the system's, when set.
    std::optional<std::string> certificateAuthorities;
    // False leaves out the "Accept" field libcurl adds on its own.
    bool sendsDefaultAccept = true;
    // A connection of its own, closed after the transfer, never one kept open from an earlier one.
    bool freshConnection = false;
};

// The response head of a transfer (the final one: interim 1xx heads are skipped).
struct TransferHead {
    long status = 0;
    // Fields in the order received, names as the server wrote them.
    std::vector<std::pair<std::string, std::string>> fields;
    // The announced body length, when the server announced one.
    std::optional<std::int64_t> contentLength;
};

// How a transfer ended.
struct TransferEnd {
    enum class Kind {
        finished,    // the whole response arrived
        failed,      // a transport error: `message` describes it
        idleTimeout, // no byte for longer than the idle time-out
        deadline,    // the deadline passed
        cancelled,   // `cancel`, or the session stopped
        refused,     // the delegate stopped it
    };
    Kind kind = Kind::finished;
    std::string message;
};

class TransferDelegate {
public:
    virtual ~TransferDelegate() = default;
    // The response head; false stops the transfer, which then ends as `refused`.
    virtual bool didReceiveHead(const TransferHead& head) = 0;
    // The next piece of the body, decoded when it came compressed; false stops the transfer.
    virtual bool didReceiveData(std::string_view bytes) = 0;
    // Called exactly once per started transfer, last.
    virtual void didComplete(const TransferEnd& end) = 0;
};

class NetworkSession {
public:
    static constexpr long maxConnectionsPerHost = 8;
    // Bounds on a response head: fields beyond these stop the transfer.
    static constexpr std::size_t maxHeadFields = 500;
    static constexpr std::size_t maxHeadBytes = 256 * 1024;

    // The worker (the HTTP module with libcurl, its TLS library, and a thread) starts with the
    // first transfer: a program that never goes online holds none of it.
    NetworkSession();
    // A session over `engine` rather than the shared one; tests give it a module that failed to load.
    explicit NetworkSession(Expected<HTTPEngine, HTTPEngineError> engine);
    // Ends the transfers still running (as `cancelled`) and stops the worker, waiting for it unless
    // this runs on the worker itself (the last owner may be a delegate), which then finishes alone.
    ~NetworkSession();
    NetworkSession(const NetworkSession&) = delete;
    NetworkSession& operator=(const NetworkSession&) = delete;

    // The session of every host that was given none; made on first use, kept for the process.
    static std::shared_ptr<NetworkSession> shared();

    // Starts a transfer and gives its identifier (never 0). The delegate is held until its
    // `didComplete` has returned.
    std::uint64_t start(TransferSpec spec, std::shared_ptr<TransferDelegate> delegate);
    // Ends the transfer as `cancelled` unless it has ended already.
    void cancel(std::uint64_t transfer);

    // The worker and everything it touches (NetworkSession.cpp); it outlives the session object
    // until the worker thread has finished.
    class Worker;

private:
    // The worker, made on the first call from any thread.
    const std::shared_ptr<Worker>& worker();

    // None: the shared engine, loaded with the worker.
    std::optional<Expected<HTTPEngine, HTTPEngineError>> engine_;
    std::once_flag workerMade_;
    std::shared_ptr<Worker> worker_;
};

} // namespace velmo
