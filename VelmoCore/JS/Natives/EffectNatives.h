#pragma once

// The natives through which the durador object asks for effects: "effect" and "fileExists".

#include "JS/Engine/EngineTypes.h"

namespace velmo {

namespace EffectNatives {

// Puts "effect" and "fileExists" on the natives object.
void install(JSContextRef context, JSObjectRef natives);

} // namespace EffectNatives

} // namespace velmo
