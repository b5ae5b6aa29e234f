#pragma once

// The network side of one host: the tracker of its requests, waiting or running, the session they
// go through, and the script callbacks that wait for their outcomes. A callback is kept from the
// collector under a token until its outcome is taken for delivery, or until a reset cancels the
// requests and forgets the callbacks together.
//
// Thread contract: the session may be read and set from any thread (lock_ guards it); the tracker
// has a lock of its own; the callbacks are host queue only.

#include "Base/Mutex.h"
#include "JS/Engine/EngineTypes.h"

#include <cstdint>
#include <map>
#include <memory>

namespace velmo {

class NetworkSession;
class NetworkTracker;

class EngineNetwork {
public:
    // Largest response body and request body of the "http" native.
    static constexpr std::int64_t maxResponseBytes = 16 * 1024 * 1024;
    static constexpr std::int64_t maxRequestBytes = 8 * 1024 * 1024;

    EngineNetwork();
    ~EngineNetwork();
    EngineNetwork(const EngineNetwork&) = delete;
    EngineNetwork& operator=(const EngineNetwork&) = delete;

    const std::shared_ptr<NetworkTracker>& tracker() const { return tracker_; }
    // The session of the host's requests: the one set, else the process's shared one.
    std::shared_ptr<NetworkSession> session() const EXCLUDES(lock_);
    void setSession(std::shared_ptr<NetworkSession> session) EXCLUDES(lock_);

    // Host queue. Protects `callback` in `context` and keeps it; its token, never 0.
    std::uint64_t keep(JSContextRef context, JSObjectRef callback);
    // The callback kept under `token`, no longer kept here but still protected: whoever takes it
    // unprotects it. None when it was forgotten or never kept.
    JSObjectRef take(std::uint64_t token);
    // Host queue. Cancels every request and forgets every callback, unprotecting them in `context`
    // when there is one (a context thrown away took them along).
    void reset(JSContextRef context);

private:
    const std::shared_ptr<NetworkTracker> tracker_;
    mutable Mutex lock_;
    std::shared_ptr<NetworkSession> session_ GUARDED_BY(lock_);
    std::map<std::uint64_t, JSObjectRef> callbacks_;
    std::uint64_t lastToken_ = 0;
};

} // namespace velmo
