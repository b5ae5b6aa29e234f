#pragma once

// What the program learns from the user's reaction to a sense decision: the habit change, the rule
// hits and misses, the label of the intent the user meant and the case outcome. Pure functions on
// values; safe from any thread.

#include "Sense/Store/SenseCaseRow.h"

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmo {

struct SenseSessionFacts {
    std::vector<std::string> suggested;
    std::optional<std::string> decidedIntent;
    std::vector<std::string> decidedRuleIDs;
    std::map<std::string, std::vector<std::string>> supportingRuleIDs; // by intent; no empty lists

    // What the classifier's report tells about the rules behind each intent: its intents in report
    // order (repeats allowed), the rule ids behind one, and those behind the decided one.
    struct Report {
        std::vector<std::string> intents;
        std::function<std::vector<std::string>(const std::string& intent)> ruleIDs;
        std::function<std::vector<std::string>(const std::string& intent)> decidedRuleIDs;
    };
    static SenseSessionFacts from(const std::optional<Report>& report, std::vector<std::string> suggested,
                                  std::optional<std::string> decidedIntent);
    friend bool operator==(const SenseSessionFacts&, const SenseSessionFacts&) = default;
};

struct SenseSessionEvent {
    enum class Kind { chose, pickedIntent, dismissed };
    Kind kind = Kind::dismissed;
    std::string id;                          // the action (chose) or the intent (pickedIntent)
    std::optional<std::string> circleIntent; // chose: the circle the action was run from

    static SenseSessionEvent chose(std::string actionID,
                                   std::optional<std::string> circleIntent = std::nullopt) {
        return {Kind::chose, std::move(actionID), std::move(circleIntent)};
    }
    static SenseSessionEvent pickedIntent(std::string intent) {
        return {Kind::pickedIntent, std::move(intent), {}};
    }
    static SenseSessionEvent dismissed() { return {Kind::dismissed, {}, {}}; }
};

struct SenseHabitChange {
    enum class Kind { accepted, missed, unchanged, ignored };
    Kind kind = Kind::unchanged;
    std::string actionID; // accepted and missed

    static SenseHabitChange accepted(std::string id) { return {Kind::accepted, std::move(id)}; }
    static SenseHabitChange missed(std::string id) { return {Kind::missed, std::move(id)}; }
    static SenseHabitChange unchanged() { return {Kind::unchanged, {}}; }
    static SenseHabitChange ignored() { return {Kind::ignored, {}}; }
    friend bool operator==(const SenseHabitChange&, const SenseHabitChange&) = default;
};

struct SenseSessionEffect {
    SenseHabitChange habit;
    std::vector<std::string> ruleHits;
    std::vector<std::string> ruleMisses;
    std::optional<std::string> label;
    std::optional<SenseCaseOutcome> outcome;

    static SenseSessionEffect nothing() { return {}; }
    friend bool operator==(const SenseSessionEffect&, const SenseSessionEffect&) = default;
};

namespace SenseSessionPolicy {
SenseSessionEffect effect(const SenseSessionEvent& event, const SenseSessionFacts& facts);
// The program's own built-in actions ("builtin." identifiers).
bool isBasic(std::string_view actionID);
} // namespace SenseSessionPolicy

} // namespace velmo
