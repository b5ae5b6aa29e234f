#pragma once

// The script engine's interface, with the two functions of its execution time limit that the
// library exports but leaves out of its headers. Its functions are defined in ScriptLibrary.cpp,
// which opens the library on the first call.

#include <JavaScriptCore/JavaScript.h>

extern "C" {
typedef bool (*JSShouldTerminateCallback)(JSContextRef context, void* data);
void JSContextGroupSetExecutionTimeLimit(JSContextGroupRef group, double limit,
                                         JSShouldTerminateCallback callback, void* data);
void JSContextGroupClearExecutionTimeLimit(JSContextGroupRef group);
}
