#pragma once

// Whole requests over a NetworkSession for the program's own clients (the assistant's token and
// answer requests, the store): the caller's thread blocks until the reply is complete, or reads
// the body piece by piece as it streams in. Like every transfer of a session, a request keeps no
// cookies, cache or stored credentials and follows no redirect.
//
// Thread contract: `fetch` and `stream` may be called from any thread but the session's worker
// (they wait for it). `HTTPCancellation` is safe from any thread; its state is guarded by lock_.

#include "Base/Expected.h"
#include "Base/HTTP.h"
#include "Base/Mutex.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace velmo {

struct HTTPRequest {
    std::string url;
    std::string method = "GET";
    std::vector<std::pair<std::string, std::string>> headers;
    std::optional<std::string> body;
    // Longest wait for the next byte; a whole-body `fetch` also ends at this time after its start.
    std::chrono::nanoseconds timeout = std::chrono::seconds(60);
    // The end of the whole request, from its start; a whole-body `fetch` without it ends at
    // `timeout`.
    std::optional<std::chrono::nanoseconds> totalTimeout;
    // Passed to the transfer as they stand (see TransferSpec).
    bool acceptCompressed = true;
    std::vector<std::string> connectTo;
    std::optional<std::string> certificateAuthorities;
};

struct HTTPResponse {
    long status = 0;
    std::vector<std::pair<std::string, std::string>> fields;
    std::string body;
};

struct HTTPError {
    enum class Kind {
        network,   // no connection, a transport error, a body over the caller's limit
        timeout,   // the time-out passed
        cancelled, // the cancellation was raised
    };
    Kind kind = Kind::network;
    std::string message; // for diagnostics only; never holds a header or a body
};

// Raised once by whoever wants a running request to end; the request then ends as `cancelled`.
class HTTPCancellation {
public:
    void cancel() EXCLUDES(lock_);
    bool isCancelled() const EXCLUDES(lock_);
    // Runs `action` when the cancellation is raised (at once, on this thread, when it already is);
    // gives an identifier for `removeAction`.
    std::uint64_t onCancel(std::function<void()> action) EXCLUDES(lock_);
    void removeAction(std::uint64_t id) EXCLUDES(lock_);

private:
    mutable Mutex lock_;
    bool cancelled_ GUARDED_BY(lock_) = false;
    std::uint64_t nextID_ GUARDED_BY(lock_) = 1;
    std::map<std::uint64_t, std::function<void()>> actions_ GUARDED_BY(lock_);
};

class HTTPClient {
public:
    explicit HTTPClient(std::shared_ptr<NetworkSession> session = NetworkSession::shared());

    // The whole reply. A reply whose body grows past `maxBodyBytes` fails as `network`.
    Expected<HTTPResponse, HTTPError>
    fetch(const HTTPRequest& request, std::size_t maxBodyBytes = 16 << 20,
          const std::shared_ptr<HTTPCancellation>& cancellation = nullptr) const;

    // Streams the reply: `onHead` gets the response head, `onData` each piece of the body, both on
    // the session's worker thread; either returning false ends the request at once, and the result
    // is then the head all the same. The head is the result once the body has ended.
    using HeadHandler = std::function<bool(const TransferHead& head)>;
    using DataHandler = std::function<bool(std::string_view bytes)>;
    Expected<TransferHead, HTTPError>
    stream(const HTTPRequest& request, HeadHandler onHead, DataHandler onData,
           const std::shared_ptr<HTTPCancellation>& cancellation = nullptr) const;

private:
    Expected<TransferHead, HTTPError> streamWith(const HTTPRequest& request, HeadHandler onHead,
                                                 DataHandler onData,
                                                 const std::shared_ptr<HTTPCancellation>& cancellation,
                                                 bool wholeBody) const;

    std::shared_ptr<NetworkSession> session_;
};

} // namespace velmo
