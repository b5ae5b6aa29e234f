#pragma once

// The natives behind `require`: "resolve" finds a module and reads its text (ModuleResolver),
// "compile" turns a module's text into its module function. Host queue only, like every native.

#include "JS/Engine/EngineTypes.h"

namespace velmo {

namespace ModuleNatives {

// Puts "resolve" and "compile" on the natives object, in this order.
void install(JSContextRef context, JSObjectRef natives);

} // namespace ModuleNatives

} // namespace velmo
