#pragma once

// The natives through which extension JavaScript reaches the network: "hasNetwork", "abort" and
// "http", and "bodyText", which reads a response body as text when a script first asks for it. A request is
// checked (entitlement, action phase, a well-formed description, the address rule, the body cap) before it
// goes to the host's tracker; its outcome, or its refusal, reaches the script's callback later on the host
// queue, unless the run that made it is over by then. Host queue only, like every native; deliveries may
// start on any thread.

#include "JS/Engine/EngineTypes.h"
#include "JS/Natives/NetworkRequest.h"

#include <cstdint>
#include <memory>
#include <string>

namespace velmo {

class EngineHost;
class RunState;

struct NetworkNatives {
    // Puts the natives on the natives object, in their order.
    static void install(JSContextRef context, JSObjectRef natives);

    static JSValueRef hasNetwork(JSContextRef context, JSObjectRef, JSObjectRef, std::size_t count,
                                 const JSValueRef arguments[], JSValueRef* exception);
    static JSValueRef abort(JSContextRef context, JSObjectRef, JSObjectRef, std::size_t count,
                            const JSValueRef arguments[], JSValueRef* exception);
    static JSValueRef http(JSContextRef context, JSObjectRef, JSObjectRef, std::size_t count,
                           const JSValueRef arguments[], JSValueRef* exception);
    // The bytes of an ArrayBuffer as text: UTF-8, each ill-formed part one U+FFFD, a byte order
    // mark kept; the empty text for anything else.
    static JSValueRef bodyText(JSContextRef context, JSObjectRef, JSObjectRef, std::size_t count,
                               const JSValueRef arguments[], JSValueRef* exception);

private:
    // Hands `outcome` to the callback kept under `token`, on the host queue, unless the host was
    // reset since `generation` or `run` is over by then. Any thread.
    static void deliver(const std::weak_ptr<EngineHost>& host, NetworkOutcome outcome,
                        std::uint64_t generation, const std::shared_ptr<RunState>& run, std::uint64_t token);
    static void deliverOnQueue(EngineHost& host, const std::string& meta, NetworkOutcome outcome,
                               std::uint64_t generation, const std::shared_ptr<RunState>& run,
                               std::uint64_t token);
    // Starts the request of `json` for the callback kept under `token`: its identifier, or 0 when
    // it was refused (the refusal is delivered like an outcome).
    static std::uint64_t start(EngineHost& host, const std::string& json, std::uint64_t token);
};

} // namespace velmo
