#include "JS/Engine/EngineHealth.h"

namespace velmo {

std::int64_t EngineHealth::discardCount() const {
    MutexLock guard(lock_);
    return discardCount_;
}

bool EngineHealth::isRetired() const {
    MutexLock guard(lock_);
    return retired_;
}

bool EngineHealth::isUsable() const {
    MutexLock guard(lock_);
    return !poisoned_ && !retired_;
}

bool EngineHealth::isHealthy(std::int64_t sinceDiscardCount) const {
    MutexLock guard(lock_);
    return !poisoned_ && !retired_ && discardCount_ == sinceDiscardCount;
}

void EngineHealth::retire() {
    MutexLock guard(lock_);
    retired_ = true;
}

void EngineHealth::noteDiscard() {
    MutexLock guard(lock_);
    ++discardCount_;
}

void EngineHealth::poisonUnlessCleaned(const CleanupFlag& flag) {
    MutexLock guard(lock_);
    if (!flag.done) poisoned_ = true;
}

bool EngineHealth::markCleaned(CleanupFlag& flag) {
    MutexLock guard(lock_);
    const bool wasBad = poisoned_ || retired_;
    flag.done = true;
    poisoned_ = false;
    return wasBad;
}

} // namespace velmo
