#pragma once

// One learned factor per signal kind, rebuilt from the rule states of the case store's "signal."
// rules: trusted kinds need less coverage, kinds that misled the user need more, and a kind whose
// rule is switched off can back no intent. Safe from any thread: factors_ is guarded by lock_.

#include "Base/Mutex.h"
#include "Sense/Facts/SenseRule.h"

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace velmo {

class SenseSignalWeights {
public:
    static constexpr std::string_view prefix = "signal.";
    static constexpr double minCoverage = 0.6;
    static constexpr double maxCoverage = 0.95;

    // The process-wide instance.
    static SenseSignalWeights& shared();

    static std::string ruleID(std::string_view kind);

    // The kind's factor; 1 when none was applied.
    double factor(std::string_view kind) const EXCLUDES(lock_);
    // Takes the factors of every "signal." rule in the map; other kinds keep theirs.
    void apply(const std::map<std::string, SenseRuleState>& states) EXCLUDES(lock_);
    // The coverage the signals of these kinds must reach: base over the smallest factor within
    // 0.6…0.95; infinity when a kind is switched off; base itself for no kinds.
    double coverageNeeded(const std::vector<std::string>& kinds, double base) const;

private:
    mutable Mutex lock_;
    std::map<std::string, double, std::less<>> factors_ GUARDED_BY(lock_);
};

} // namespace velmo
