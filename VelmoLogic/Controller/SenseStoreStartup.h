#pragma once

// The one case store of the process. Opening it costs the start nothing: the file is opened on
// the store's own queue. Before the controller reads it, its intents and rules are put in place,
// the older learning file is taken over once and the daily figures are rolled up.
//
// Thread contract: main thread only; `prepareSenseStore` once, before the controller is made.

#include "Base/Time.h"

#include <filesystem>
#include <functional>
#include <memory>

namespace velmo {

class SenseStore;

// The store over `database`, returned at once.
std::shared_ptr<SenseStore> openSenseStore(const std::filesystem::path& database,
                                           std::function<Time::SystemTime()> clock);
// Waits for the opening, then puts the built-in intents and rules in place and takes over the
// older learning file at `legacyLearning` once.
void prepareSenseStore(SenseStore& store, const std::filesystem::path& legacyLearning);
// Waits until everything queued on the store has run (at termination).
void flushSenseStore(SenseStore& store);

} // namespace velmo
