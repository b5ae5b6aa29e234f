#pragma once

// Which dynamic action lists of a host are current. Every fill of a list takes the next population
// generation, also one that fails; a list made at one submenu level is current until another fill
// at that level or above replaces it, and a release makes every list stale. The mark is the
// generation of the list made last, which callers on other threads compare with a generation they
// read earlier to learn whether a population has begun since.
//
// Thread contract: `mark`, `isCurrent`, `record` and `clear` from any thread (lock_ guards what they
// touch); `nextGeneration` and `latestGeneration` on the host queue only.

#include "Base/Mutex.h"

#include <cstdint>
#include <map>

namespace velmo {

class DynamicMarks {
public:
    DynamicMarks() = default;
    DynamicMarks(const DynamicMarks&) = delete;
    DynamicMarks& operator=(const DynamicMarks&) = delete;

    std::int64_t mark() const EXCLUDES(lock_);
    // Whether the list made at `level` with `generation` is still the current one there.
    bool isCurrent(std::int64_t level, std::int64_t generation) const EXCLUDES(lock_);
    // The list of `generation` is now current at `level`; deeper levels have none.
    void record(std::int64_t level, std::int64_t generation) EXCLUDES(lock_);
    // No level has a current list any more; the mark stays.
    void clear() EXCLUDES(lock_);

    // Host queue: the generation of the next fill, and the one taken last.
    std::int64_t nextGeneration() { return ++latest_; }
    std::int64_t latestGeneration() const { return latest_; }

private:
    mutable Mutex lock_;
    std::map<std::int64_t, std::int64_t> levels_ GUARDED_BY(lock_);
    std::int64_t mark_ GUARDED_BY(lock_) = 0;
    // Host queue only; never reset.
    std::int64_t latest_ = 0;
};

} // namespace velmo
