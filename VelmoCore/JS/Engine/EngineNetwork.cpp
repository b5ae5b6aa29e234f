/*
 * Holds script callbacks between a request and its outcome, and picks the session for requests.
 * Each callback enters through keep and leaves through take, which passes on the duty to unprotect
 * it, or through reset.
 */
#include "JS/Engine/EngineNetwork.h"

#include "Base/HTTP.h"
#include "JS/Engine/NetworkTracker.h"

#include <JavaScriptCore/JavaScript.h>

namespace velmo {

EngineNetwork::EngineNetwork() : tracker_(std::make_shared<NetworkTracker>()) {}

EngineNetwork::~EngineNetwork() = default;

std::shared_ptr<NetworkSession> EngineNetwork::session() const {
    MutexLock guard(lock_);
    return session_ ? session_ : NetworkSession::shared();
}

void EngineNetwork::setSession(std::shared_ptr<NetworkSession> session) {
    MutexLock guard(lock_);
    session_ = std::move(session);
}

std::uint64_t EngineNetwork::keep(JSContextRef context, JSObjectRef callback) {
    // Counting up first makes the first token 1. A reset leaves the counter alone, so a token from
    // before it finds nothing in take, not a newer callback.
    const std::uint64_t token = ++lastToken_;
    JSValueProtect(context, callback);
    callbacks_.emplace(token, callback);
    return token;
}

JSObjectRef EngineNetwork::take(std::uint64_t token) {
    auto found = callbacks_.find(token);
    if (found == callbacks_.end()) return nullptr;
    JSObjectRef callback = found->second;
    callbacks_.erase(found);
    return callback;
}

void EngineNetwork::reset(JSContextRef context) {
    // No request outlives the work that made it.
    tracker_->cancelAll();
    if (context)
        for (const auto& [token, callback] : callbacks_)
            JSValueUnprotect(context, callback);
    callbacks_.clear();
}

} // namespace velmo
