/*
 * Maps the user's reaction to a decision onto what should be learned from it.
 * SenseSessionFacts::from() first gathers what was suggested, the decided intent and the rules
 * behind the intents; effect() then reads those facts and the event and returns the habit change,
 * rule hits and misses, label and outcome. Nothing is stored here, so applying the effect is left
 * to the caller.
 */
#include "Sense/Session/SenseSessionPolicy.h"

#include <algorithm>
#include <array>
#include <set>

namespace velmo {

namespace {
// The position of a name is the numeric value of its SenseCaseOutcome, so the order must match the
// enum. Both conversions below rely on it.
constexpr std::array<std::string_view, 6> caseOutcomeNames{"accepted", "other",     "basic",
                                                           "circle",   "dismissed", "missed"};
}

std::string_view rawValue(SenseCaseOutcome outcome) {
    return caseOutcomeNames[static_cast<std::size_t>(outcome)];
}

// The match is exact and case-sensitive; an unknown name gives nothing.
std::optional<SenseCaseOutcome> senseCaseOutcomeFromRaw(std::string_view raw) {
    for (std::size_t i = 0; i < caseOutcomeNames.size(); ++i)
        if (caseOutcomeNames[i] == raw) return static_cast<SenseCaseOutcome>(i);
    return std::nullopt;
}

SenseSessionFacts SenseSessionFacts::from(const std::optional<Report>& report,
                                          std::vector<std::string> suggested,
                                          std::optional<std::string> decidedIntent) {
    SenseSessionFacts facts;
    facts.suggested = std::move(suggested);
    facts.decidedIntent = std::move(decidedIntent);
    // Without a report the suggestions and the decided intent are still kept, while the rule lists
    // stay empty.
    if (!report) return facts;
    std::set<std::string> done;
    for (const std::string& intent : report->intents) {
        // The report may repeat an intent; its rules are asked for once, at the first occurrence.
        if (!done.insert(intent).second) continue;
        std::vector<std::string> ids = report->ruleIDs ? report->ruleIDs(intent) : std::vector<std::string>{};
        // Empty lists are left out because hitsFor() takes the presence of an entry as the answer
        // and would then not fall back to the decided rules.
        if (!ids.empty()) facts.supportingRuleIDs[intent] = std::move(ids);
    }
    if (facts.decidedIntent && report->decidedRuleIDs)
        facts.decidedRuleIDs = report->decidedRuleIDs(*facts.decidedIntent);
    return facts;
}

namespace SenseSessionPolicy {

bool isBasic(std::string_view actionID) {
    // "builtin." has eight characters. A shorter identifier is safe here, as substr cuts the
    // length to what exists.
    return actionID.substr(0, 8) == "builtin.";
}

namespace {

// Rules recorded for the intent come first; the decided rules serve as a fallback only when this
// intent was the decided one.
std::vector<std::string> hitsFor(const std::string& intent, const SenseSessionFacts& facts) {
    auto found = facts.supportingRuleIDs.find(intent);
    if (found != facts.supportingRuleIDs.end()) return found->second;
    if (facts.decidedIntent == intent) return facts.decidedRuleIDs;
    return {};
}

// Rules behind the decided intent that do not also support the one the user meant. With decided
// rules r1 and r2, and r2 and r3 behind the meant intent, the hits are r2 and r3 and the miss is
// r1, so no rule is both.
std::vector<std::string> missesFor(const std::string& intent, const SenseSessionFacts& facts) {
    if (!facts.decidedIntent || *facts.decidedIntent == intent) return {};
    std::vector<std::string> hits = hitsFor(intent, facts);
    std::vector<std::string> misses;
    for (const std::string& id : facts.decidedRuleIDs)
        if (std::find(hits.begin(), hits.end(), id) == hits.end()) misses.push_back(id);
    return misses;
}

} // namespace

SenseSessionEffect effect(const SenseSessionEvent& event, const SenseSessionFacts& facts) {
    const auto& suggested = facts.suggested;
    auto isSuggested = [&](const std::string& id) {
        return std::find(suggested.begin(), suggested.end(), id) != suggested.end();
    };
    switch (event.kind) {
    case SenseSessionEvent::Kind::chose: {
        const std::string& action = event.id;
        // An action run from a circle tells the intent directly, so the circle sets label, hits
        // and misses whether or not the action was suggested. The suggestions affect just the
        // habit.
        if (event.circleIntent) {
            const std::string& circle = *event.circleIntent;
            SenseHabitChange habit = isSuggested(action) ? SenseHabitChange::accepted(action)
                                     : suggested.empty() ? SenseHabitChange::missed(action)
                                                         : SenseHabitChange::ignored();
            return {habit, hitsFor(circle, facts), missesFor(circle, facts), circle,
                    SenseCaseOutcome::circle};
        }
        // The order of these tests matters: with no suggestions even a built-in action counts as
        // missed, and a suggested built-in action counts as accepted, because isBasic() is asked
        // last.
        if (suggested.empty())
            return {SenseHabitChange::missed(action), {}, {}, std::nullopt, SenseCaseOutcome::missed};
        if (isSuggested(action))
            return {SenseHabitChange::accepted(action),
                    facts.decidedRuleIDs,
                    {},
                    facts.decidedIntent,
                    SenseCaseOutcome::accepted};
        if (isBasic(action))
            return {SenseHabitChange::ignored(), {}, {}, std::nullopt, SenseCaseOutcome::basic};
        // The user passed over the suggestions for another action, so the decided rules count as
        // misses. The event names no intent here, hence no label.
        return {SenseHabitChange::ignored(), {}, facts.decidedRuleIDs, std::nullopt, SenseCaseOutcome::other};
    }
    case SenseSessionEvent::Kind::pickedIntent: {
        const std::string& intent = event.id;
        // An intent was picked but no action named, so the habit cannot be accepted or missed; it
        // is ignored if there were suggestions to pass over and otherwise unchanged.
        SenseHabitChange habit =
            suggested.empty() ? SenseHabitChange::unchanged() : SenseHabitChange::ignored();
        return {habit, hitsFor(intent, facts), missesFor(intent, facts), intent, SenseCaseOutcome::circle};
    }
    case SenseSessionEvent::Kind::dismissed:
        // Closing without any suggestions says nothing about them, so not even an outcome is set.
        if (suggested.empty()) return SenseSessionEffect::nothing();
        return {SenseHabitChange::ignored(), {}, {}, std::nullopt, SenseCaseOutcome::dismissed};
    }
    return SenseSessionEffect::nothing();
}

} // namespace SenseSessionPolicy

} // namespace velmo
