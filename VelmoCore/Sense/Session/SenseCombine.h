#pragma once
// Turns the remote judge's probabilities into a decision: one action, two close ones, or quiet,
// with the reason the sense log shows. Each candidate's score mixes the judge's choice and
// yes-or-no answers, the category boost and the user's habit with the action. Pure.
#include "Sense/Classifier/SenseCandidate.h"
#include "Sense/Classifier/SenseSpell.h"
#include "Sense/Session/SenseLog.h"

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace velmo::SenseCombine {

inline constexpr double actThreshold = 0.5;
inline constexpr double showThreshold = 0.6;
inline constexpr double closeGap = 0.15;
inline constexpr double closeMinimum = 0.45;
inline constexpr double categoryBoost = 0.1;

// How often an action was shown and accepted; nothing when it has no record.
using Habit = std::function<std::optional<std::pair<double, double>>(const std::string& actionID)>;

struct Inputs {
    std::optional<double> act;
    std::optional<std::string> category;
    std::map<std::string, double> choiceProbabilities;
    std::map<std::string, double> noul;
    std::vector<SenseCandidate> pool;
    std::optional<std::string> language;
    std::optional<std::int64_t> spellErrors; // none: no check was made
    double actThreshold = SenseCombine::actThreshold;
    double threshold = showThreshold;
    Habit habit; // may be empty
};

// The candidates the judge gave a probability, in pool order, with their scores.
std::vector<std::pair<SenseCandidate, double>>
scores(const std::optional<std::string>& category, const std::map<std::string, double>& choiceProbabilities,
       const std::map<std::string, double>& noul, const std::vector<SenseCandidate>& pool,
       const Habit& habit);

std::pair<SenseSuggestion, SenseReason> decideWithReason(const Inputs& inputs);
SenseSuggestion decide(const Inputs& inputs);

} // namespace velmo::SenseCombine
