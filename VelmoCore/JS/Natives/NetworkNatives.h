#pragma once

// The natives through which extension JavaScript reaches the network: "hasNetwork", "abort" and
// "http", and "bodyText", which reads a response body as text when a script first asks for it. A request is
// checked (entitlement, action phase, a well-formed description, the address rule, the body cap) before it
// goes to the host's tracker; its outcome, or its refusal, reaches the script's callback later on the host
// queue, unless the host was reset or the run that made it is over by then. Host queue only, like every
// native; deliveries may start on any thread.

#include "JS/Engine/EngineTypes.h"

namespace velmo {

namespace NetworkNatives {

// Puts the natives on the natives object, in their order.
void install(JSContextRef context, JSObjectRef natives);

} // namespace NetworkNatives

} // namespace velmo
