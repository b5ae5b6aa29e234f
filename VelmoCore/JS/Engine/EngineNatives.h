#pragma once

// What every native operation of a host's context shares: finding its host and being put on the
// natives object. Host queue only, like every native.

#include <JavaScriptCore/JavaScript.h>

namespace velmo {

class EngineHost;

namespace EngineNativeSupport {

// The host of `context`, through the private data of its global object, which the host clears
// before it lets the context go: a native that outlives its host finds none and does nothing.
EngineHost* hostOf(JSContextRef context);

// Puts a native function named `name` on the natives object.
void install(JSContextRef context, JSObjectRef natives, const char* name,
             JSObjectCallAsFunctionCallback callback);

} // namespace EngineNativeSupport

} // namespace velmo
