#pragma once

// Every native a host's context offers its preludes, put on the natives object in the order the
// preludes expect; handed to EngineHost::make.
//
// Thread contract: host queue only, like every native.

#include "JS/Engine/EngineTypes.h"

namespace velmo::AllNatives {

void install(JSContextRef context, JSObjectRef natives);

} // namespace velmo::AllNatives
