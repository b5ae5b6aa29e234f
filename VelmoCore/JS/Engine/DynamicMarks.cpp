#include "JS/Engine/DynamicMarks.h"

namespace velmo {

std::int64_t DynamicMarks::mark() const {
    MutexLock guard(lock_);
    return mark_;
}

bool DynamicMarks::isCurrent(std::int64_t level, std::int64_t generation) const {
    MutexLock guard(lock_);
    auto found = levels_.find(level);
    return found != levels_.end() && found->second == generation;
}

void DynamicMarks::record(std::int64_t level, std::int64_t generation) {
    MutexLock guard(lock_);
    levels_[level] = generation;
    mark_ = generation;
    levels_.erase(levels_.upper_bound(level), levels_.end());
}

void DynamicMarks::clear() {
    MutexLock guard(lock_);
    levels_.clear();
}

} // namespace velmo
