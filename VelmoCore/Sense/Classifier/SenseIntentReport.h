#pragma once

// What the local classifier says of a selected text: the signals found in it, the intents they
// point to, each with how sure the classifier is, and the evidence engine's verdicts. Plain values,
// copied freely between threads.

#include "Base/Regex.h"
#include "Sense/Classifier/SenseIntent.h"
#include "Sense/Facts/SenseVerdict.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmo {

// Declaration order is rank order: a surer certainty comes first.
enum class SenseCertainty { certain, candidate, needsMeaning };

std::string_view rawValue(SenseCertainty certainty);
// Exact, case-sensitive.
std::optional<SenseCertainty> senseCertaintyFromRaw(std::string_view raw);

// One intent the classifier points to.
struct SenseIntentMatch {
    SenseIntent intent = SenseIntent::plain;
    SenseCertainty certainty = SenseCertainty::candidate;
    double coverage = 0;  // share of the selection behind the intent, 0 to 1
    std::string evidence; // the reason, in Korean

    friend bool operator==(const SenseIntentMatch&, const SenseIntentMatch&) = default;
};

// A stretch of the selection that looks like some kind of thing.
struct SenseSignal {
    std::string kind; // a kind of the signal-kind table, e.g. "url", "phoneGuess"
    std::string text;
    TextRange range;               // UTF-16 units of the scanned text
    double coverage = 0;           // share of the selection's non-white-space characters, 0 to 1
    std::optional<bool> validated; // none: no check applies; else whether a check passed
    std::optional<double> score;   // the evidence score when the signal comes from a verdict
    bool certain = false;          // from a certain hypothesis of a verdict

    // The Korean label of the kind, or the kind itself when the kind table lacks it.
    std::string kindName() const;

    friend bool operator==(const SenseSignal&, const SenseSignal&) = default;
};

struct SenseIntentReport {
    std::vector<SenseSignal> signals;      // in the scanner's order
    std::vector<SenseIntentMatch> intents; // certain first
    std::optional<SenseIntent> certain;
    std::string textLanguage; // lower case; empty when none was recognised
    std::vector<SenseVerdict> verdicts;

    // The rule ids a decision rests on, each once, in first-seen order. A rule id is an evidence
    // rule's id or "signal." and a rule-bearing kind. An intent id matches an intent by its exact
    // raw value.

    // The positive items of each verdict's certain hypothesis; no signal rules.
    std::vector<std::string> winningRuleIDs() const;
    // "signal.<kind>" for each signal without a score, not validated false, of a rule-bearing kind
    // that points to the intent.
    std::vector<std::string> signalRuleIDs(std::string_view intentID) const;
    // The positive items of each verdict's certain hypothesis when it leads to the intent, then
    // the signal rules of the intent.
    std::vector<std::string> winningRuleIDs(std::string_view intentID) const;
    // Per verdict, the best-scoring hypothesis above 0 that leads to the intent (certain or not,
    // the first of equals) gives its positive items; then the signal rules of the intent.
    std::vector<std::string> supportingRuleIDs(std::string_view intentID) const;
    // The intents of this certainty, in report order.
    std::vector<SenseIntentMatch> matches(SenseCertainty certainty) const;
};

namespace SenseIntentClassifier {
// The names the learning and judging code use for the two rule-id sets of a report.
inline std::vector<std::string> ruleIDs(std::string_view intentID, const SenseIntentReport& report) {
    return report.supportingRuleIDs(intentID);
}
inline std::vector<std::string> decidedRuleIDs(std::string_view intentID, const SenseIntentReport& report) {
    return report.winningRuleIDs(intentID);
}
} // namespace SenseIntentClassifier

// The local decision on a report.
struct SenseLocalResult {
    enum class Kind {
        suggest,         // `actionIDs` fit the certain `intent`
        certainNoAction, // the certain `intent` has no action in the pool
        quiet,           // the certain intent is `plain`
        pass             // no intent is certain
    };
    Kind kind = Kind::pass;
    std::vector<std::string> actionIDs;
    std::optional<SenseIntent> intent;

    friend bool operator==(const SenseLocalResult&, const SenseLocalResult&) = default;
};

// Which action runs an intent, and how it was found.
struct SenseActionPick {
    enum class Via { intents, fallback, none };
    std::string intent;
    std::optional<std::string> actionID;
    Via via = Via::none;
    std::vector<std::string> matched;
    std::optional<std::string> fallbackID;
    std::vector<std::string> storeCandidates;

    friend bool operator==(const SenseActionPick&, const SenseActionPick&) = default;
};

} // namespace velmo
