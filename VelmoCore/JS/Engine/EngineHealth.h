#pragma once

// Whether a JavaScript host can still be used, as callers on other threads learn it: retired for
// good, poisoned while a call that outran its deadline has not been cleaned up on the host queue,
// and how many times its context was thrown away.
//
// Thread contract: safe from any thread; one lock guards the whole state, cleanup flags included.

#include "Base/Mutex.h"

#include <cstdint>

namespace velmo {

class EngineHealth {
public:
    // Whether the clean-up of one timed-out call has run; read and written under the lock.
    struct CleanupFlag {
        bool done = false;
    };

    std::int64_t discardCount() const EXCLUDES(lock_);
    bool isRetired() const EXCLUDES(lock_);
    // Neither poisoned nor retired.
    bool isUsable() const EXCLUDES(lock_);
    // Usable, and the context is still the one that stood when `discardCount` was `count`.
    bool isHealthy(std::int64_t sinceDiscardCount) const EXCLUDES(lock_);
    void retire() EXCLUDES(lock_);
    // The context was thrown away.
    void noteDiscard() EXCLUDES(lock_);
    // A timed-out call is still running on the host queue: the host counts as stuck unless its
    // clean-up has run already.
    void poisonUnlessCleaned(const CleanupFlag& flag) EXCLUDES(lock_);
    // The clean-up of a timed-out call ran: the host is no longer stuck. Gives whether it was
    // poisoned or retired until then.
    bool markCleaned(CleanupFlag& flag) EXCLUDES(lock_);

private:
    mutable Mutex lock_;
    bool poisoned_ GUARDED_BY(lock_) = false;
    bool retired_ GUARDED_BY(lock_) = false;
    std::int64_t discardCount_ GUARDED_BY(lock_) = 0;
};

} // namespace velmo
