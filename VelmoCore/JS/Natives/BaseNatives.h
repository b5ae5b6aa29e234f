#pragma once

// The base natives every prelude builds on: "print", which hands a text to the host's print
// handler; "timer", which asks for one fire of a JavaScript timer; and "phase", what the host is
// doing as the scripts see it (the action phase only while a run is current). Host queue only,
// like every native.

#include "JS/Engine/EngineTypes.h"

#include <cstddef>

namespace velmo {

namespace BaseNatives {

JSValueRef print(JSContextRef context, JSObjectRef, JSObjectRef, std::size_t count,
                 const JSValueRef arguments[], JSValueRef* exception);
JSValueRef timer(JSContextRef context, JSObjectRef, JSObjectRef, std::size_t count,
                 const JSValueRef arguments[], JSValueRef* exception);
JSValueRef phase(JSContextRef context, JSObjectRef, JSObjectRef, std::size_t count,
                 const JSValueRef arguments[], JSValueRef* exception);

} // namespace BaseNatives

} // namespace velmo
