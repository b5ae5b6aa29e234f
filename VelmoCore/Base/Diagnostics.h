#pragma once

// Failures that nobody can be handed back to (a work item that threw on a queue's thread) still
// leave a line in the program's log (Base/VelmoLog); tests put their own sink in its place with a
// ProcessWideOverride of `sink()`.

#include "Base/ProcessWide.h"

#include <functional>
#include <string_view>

namespace velmo {

namespace Diagnostics {

using Sink = std::function<void(std::string_view message, std::string_view source)>;

// Hands one line to the sink in place: the shared log unless a test replaced it. Safe from any
// thread; never throws, since the log is the last place a failure can go.
void report(std::string_view message, std::string_view source) noexcept;

// Appends the line to the shared log; defined with the log (Base/VelmoLog.cpp).
void writeToLog(std::string_view message, std::string_view source);

// Where every report goes: `writeToLog` unless a test put its own sink in place.
ProcessWide<Sink>& sink();

} // namespace Diagnostics

} // namespace velmo
