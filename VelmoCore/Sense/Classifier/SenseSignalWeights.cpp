/*
 * Keeps one multiplier per signal kind in a map behind a lock. States pass through apply into that
 * map, and coverageNeeded reads them back through factor to turn a base coverage into the
 * threshold for a set of kinds. It takes no lock itself, because factor locks for each lookup.
 */
#include "Sense/Classifier/SenseSignalWeights.h"

#include <algorithm>
#include <limits>

namespace velmo {

SenseSignalWeights& SenseSignalWeights::shared() {
    static SenseSignalWeights instance;
    return instance;
}

std::string SenseSignalWeights::ruleID(std::string_view kind) {
    return std::string(prefix) + std::string(kind);
}

double SenseSignalWeights::factor(std::string_view kind) const {
    MutexLock guard(lock_);
    auto found = factors_.find(kind);
    return found == factors_.end() ? 1.0 : found->second;
}

void SenseSignalWeights::apply(const std::map<std::string, SenseRuleState>& states) {
    MutexLock guard(lock_);
    for (const auto& [id, state] : states) {
        if (id.compare(0, prefix.size(), prefix) != 0) continue;
        // A disabled rule is stored as 0 rather than erased, since a missing kind would read as 1.
        factors_[id.substr(prefix.size())] =
            state.enabled ? SenseRule::factor(state.hits, state.misses) : 0.0;
    }
}

double SenseSignalWeights::coverageNeeded(const std::vector<std::string>& kinds, double base) const {
    if (kinds.empty()) return base;
    double smallest = std::numeric_limits<double>::infinity();
    for (const std::string& kind : kinds)
        smallest = std::min(smallest, factor(kind));
    if (!(smallest > 0)) return std::numeric_limits<double>::infinity();
    // With base 0.8, a smallest factor of 0.5 gives 1.6, capped to 0.95.
    return std::min(std::max(base / smallest, minCoverage), maxCoverage);
}

} // namespace velmo
