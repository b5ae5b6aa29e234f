#pragma once

// The "script" native: runs a shell script, an AppleScript or a Shortcut for the running action
// and answers the script's callback on the host queue. Host queue only, like every native.

#include "JS/Engine/EngineTypes.h"

namespace velmo {

namespace ScriptNatives {

// Puts "script" on the natives object.
void install(JSContextRef context, JSObjectRef natives);

} // namespace ScriptNatives

} // namespace velmo
