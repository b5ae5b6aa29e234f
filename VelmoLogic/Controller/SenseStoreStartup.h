#pragma once

// The one case store of the process, opened as the application starts: its intents and rules put
// in place, the older learning file taken over once, and the daily figures rolled up.
//
// Thread contract: call once from the main thread before the controller is made.

#include "Base/Time.h"

#include <filesystem>
#include <functional>
#include <memory>

namespace velmo {

class SenseStore;

std::shared_ptr<SenseStore> startSenseStore(const std::filesystem::path& database,
                                            const std::filesystem::path& legacyLearning,
                                            std::function<Time::SystemTime()> clock);
// Waits until everything queued on the store has run (at termination).
void flushSenseStore(SenseStore& store);

} // namespace velmo
