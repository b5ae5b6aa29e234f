/*
 * Scores the candidates of the pool and decides between suggesting and staying quiet. The spell
 * checker's result comes first and can settle the matter alone; otherwise the need to act, the
 * best score and the presence of an action are tested in turn, and the first test that fails gives
 * the reason for quiet. A close runner-up may join the suggestion.
 */
#include "Sense/Session/SenseCombine.h"

#include "Sense/Session/SenseQuestions.h"

#include <algorithm>

namespace velmo::SenseCombine {

std::vector<std::pair<SenseCandidate, double>>
scores(const std::optional<std::string>& category, const std::map<std::string, double>& choiceProbabilities,
       const std::map<std::string, double>& noul, const std::vector<SenseCandidate>& pool,
       const Habit& habit) {
    std::vector<std::pair<SenseCandidate, double>> scored;
    for (const auto& candidate : pool) {
        const auto probability = choiceProbabilities.find(candidate.key);
        // A candidate without a choice probability is left out, even when it has a yes-or-no
        // answer.
        if (probability == choiceProbabilities.end()) continue;
        double score = probability->second;
        if (auto yes = noul.find(SenseQuestions::noulQuestionKey(candidate.key)); yes != noul.end())
            score = (score + yes->second) / 2;
        if (category && *category == candidate.category) score += categoryBoost;
        // Capped before the habit is mixed in, so the boost cannot outweigh it with a score above
        // 1.
        score = std::min(score, 1.0);
        if (habit && candidate.actionID) {
            if (auto counts = habit(*candidate.actionID)) {
                const auto [shown, accepted] = *counts;
                // The more often an action was shown, the more its acceptance rate counts. A score
                // of 0.8 with 5 shown and 4 accepted has weight 0.5 and rate 5/7, giving about
                // 0.76; with none shown the score stands.
                const double weight = shown / (shown + 5);
                const double rate = (accepted + 1) / (shown + 2);
                score = score * (1 - weight) + rate * weight;
            }
        }
        scored.emplace_back(candidate, score);
    }
    return scored;
}

std::pair<SenseSuggestion, SenseReason> decideWithReason(const Inputs& in) {
    auto scored = scores(in.category, in.choiceProbabilities, in.noul, in.pool, in.habit);
    if (SenseSpell::usesSpellChecker(in.language) && in.spellErrors) {
        // After a real check the judge's view of "do:fix" no longer counts: no errors rule it out,
        // and errors suggest it before the need to act is tested.
        std::erase_if(scored, [](const auto& entry) { return entry.first.key == "do:fix"; });
        if (*in.spellErrors > 0) {
            // Searched in the pool, not the scores, so it is found without a judge's probability.
            // If it is missing or has no action, the normal decision goes on.
            const auto fix =
                std::find_if(in.pool.begin(), in.pool.end(),
                             [](const SenseCandidate& candidate) { return candidate.key == "do:fix"; });
            if (fix != in.pool.end() && fix->actionID)
                return {SenseSuggestion::suggest({*fix->actionID}),
                        SenseReason::spellChecker(*in.spellErrors)};
        }
    }
    if (!in.act) return {SenseSuggestion::quiet(), SenseReason::quietLowNeed(0)};
    if (*in.act < in.actThreshold) return {SenseSuggestion::quiet(), SenseReason::quietLowNeed(*in.act)};
    // Equal scores keep their pool order, so the earlier candidate wins.
    std::stable_sort(scored.begin(), scored.end(),
                     [](const auto& a, const auto& b) { return a.second > b.second; });
    if (scored.empty()) return {SenseSuggestion::quiet(), SenseReason::quietLowScore(0)};
    const auto& [best, bestScore] = scored.front();
    if (bestScore < in.threshold) return {SenseSuggestion::quiet(), SenseReason::quietLowScore(bestScore)};
    if (!best.actionID) return {SenseSuggestion::quiet(), SenseReason::of(SenseReason::Kind::quietNoAction)};
    std::vector<std::string> ids{*best.actionID};
    if (scored.size() > 1) {
        const auto& [second, secondScore] = scored[1];
        // The runner-up needs closeMinimum, not the show threshold: 0.62 and 0.50 give both, 0.80
        // and 0.60 only the first. One action is never offered twice.
        if (bestScore - secondScore < closeGap && bestScore >= closeMinimum && secondScore >= closeMinimum &&
            second.actionID && *second.actionID != *best.actionID)
            ids.push_back(*second.actionID);
    }
    return {SenseSuggestion::suggest(std::move(ids)), SenseReason::kespSuggest(bestScore)};
}

SenseSuggestion decide(const Inputs& inputs) {
    return decideWithReason(inputs).first;
}

} // namespace velmo::SenseCombine
