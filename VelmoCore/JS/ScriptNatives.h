#pragma once

// The "script" native: runs a shell script, an AppleScript or a Shortcut for the running action
// and answers the script's callback on the host queue. Host queue only, like every native.

#include <JavaScriptCore/JavaScript.h>

namespace velmo {

// Puts the "script" native on the natives object.
void installScriptNatives(JSContextRef context, JSObjectRef natives);

} // namespace velmo
