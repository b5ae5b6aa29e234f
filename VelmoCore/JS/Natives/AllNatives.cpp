#include "JS/Natives/AllNatives.h"

#include "JS/Engine/NativeParts.h"
#include "JS/Natives/BaseNatives.h"
#include "JS/Natives/EffectNatives.h"
#include "JS/Natives/ModuleNatives.h"
#include "JS/Natives/NetworkNatives.h"
#include "JS/Natives/ScriptNatives.h"
#include "JS/Natives/UtilityNatives.h"

namespace velmo::AllNatives {

void install(JSContextRef context, JSObjectRef natives) {
    NativeParts::install(context, natives, "print", BaseNatives::print);
    NativeParts::install(context, natives, "timer", BaseNatives::timer);
    ModuleNatives::install(context, natives);
    NativeParts::install(context, natives, "phase", BaseNatives::phase);
    UtilityNatives::install(context, natives);
    EffectNatives::install(context, natives);
    NetworkNatives::install(context, natives);
    ScriptNatives::install(context, natives);
}

} // namespace velmo::AllNatives
