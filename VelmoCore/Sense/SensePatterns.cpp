/*
 * Keeps compiled regexes in one process-wide map under a mutex. A lookup that misses compiles
 * outside the lock, so a slow pattern does not hold up other threads.
 */
#include "Sense/SensePatterns.h"

#include "Base/Mutex.h"

#include <map>
#include <string>

namespace velmo {

namespace SensePatterns {

namespace {

struct Cache {
    Mutex lock;
    std::map<std::string, Regex, std::less<>> kept GUARDED_BY(lock);
};

Cache& cache() {
    static Cache shared;
    return shared;
}

} // namespace

std::optional<Regex> compiled(std::string_view pattern) {
    Cache& shared = cache();
    {
        MutexLock held(shared.lock);
        if (auto found = shared.kept.find(pattern); found != shared.kept.end()) return found->second;
    }
    Expected<Regex, RegexError> made = Regex::make(pattern);
    if (!made) return std::nullopt;
    MutexLock held(shared.lock);
    // Another thread may have stored this pattern meanwhile; emplace then leaves that entry alone.
    if (shared.kept.size() < maxKept) shared.kept.emplace(std::string(pattern), *made);
    return *made;
}

} // namespace SensePatterns

} // namespace velmo
