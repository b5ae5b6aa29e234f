/*
 * Reads a filled report to tell which evidence and signal rules back an intent, and which matches
 * hold a given certainty. Both lists for an intent take verdict items first and signal rules
 * after, dropping repeats, and differ only in the hypothesis they take from a verdict. Nothing
 * here changes the report; each call builds a fresh list.
 */
#include "Sense/Classifier/SenseIntentReport.h"

#include "Base/RawNames.h"
#include "Sense/Classifier/SenseSignalKinds.h"
#include "Sense/Classifier/SenseSignalWeights.h"

#include <algorithm>

namespace velmo {

namespace {

// Serves both conversions at the end, so a new certainty needs a row here and a larger count.
constexpr RawNameTable<SenseCertainty, 3> certaintyNames = {{
    {SenseCertainty::certain, "certain"},
    {SenseCertainty::candidate, "candidate"},
    {SenseCertainty::needsMeaning, "needsMeaning"},
}};

void addOnce(std::vector<std::string>& ids, const std::string& id) {
    if (std::find(ids.begin(), ids.end(), id) == ids.end()) ids.push_back(id);
}

// Items with a zero or negative delta did not help the hypothesis, so they are left out: deltas 2,
// -1 and 0 give one id.
void addPositiveItems(std::vector<std::string>& ids, const SenseHypothesisScore& hypothesis) {
    for (const SenseEvidenceItem& item : hypothesis.items)
        if (item.delta > 0) addOnce(ids, item.ruleID);
}

bool leadsTo(std::string_view hypothesis, std::string_view intentID) {
    const auto intent = SenseIntentClassifier::intent(hypothesis);
    return intent && rawValue(*intent) == intentID;
}

const SenseHypothesisScore* firstCertain(const SenseVerdict& verdict) {
    for (const SenseHypothesisScore& hypothesis : verdict.hypotheses)
        if (hypothesis.certain) return &hypothesis;
    return nullptr;
}

} // namespace

std::string SenseSignal::kindName() const {
    return SenseIntentClassifier::kindLabel(kind);
}

std::vector<std::string> SenseIntentReport::winningRuleIDs() const {
    std::vector<std::string> ids;
    for (const SenseVerdict& verdict : verdicts)
        if (const SenseHypothesisScore* top = firstCertain(verdict)) addPositiveItems(ids, *top);
    return ids;
}

std::vector<std::string> SenseIntentReport::signalRuleIDs(std::string_view intentID) const {
    std::vector<std::string> ids;
    for (const SenseSignal& signal : signals) {
        // A score marks a signal that came from a verdict, whose rules are gathered from the
        // verdict's own items; even a score of 0 skips it. An empty `validated` is not false, so
        // an unchecked signal still counts.
        if (signal.score || signal.validated == false) continue;
        if (!SenseIntentClassifier::signalRuleKinds().contains(signal.kind)) continue;
        const auto intent = SenseIntentClassifier::intentOfKind(signal.kind);
        if (intent && rawValue(*intent) == intentID) addOnce(ids, SenseSignalWeights::ruleID(signal.kind));
    }
    return ids;
}

std::vector<std::string> SenseIntentReport::winningRuleIDs(std::string_view intentID) const {
    std::vector<std::string> ids;
    for (const SenseVerdict& verdict : verdicts) {
        // Only the first certain hypothesis is tested: when it leads to another intent, the
        // verdict adds nothing, even if a later certain one would match.
        const SenseHypothesisScore* top = firstCertain(verdict);
        if (top && leadsTo(top->id, intentID)) addPositiveItems(ids, *top);
    }
    for (const std::string& id : signalRuleIDs(intentID))
        addOnce(ids, id);
    return ids;
}

std::vector<std::string> SenseIntentReport::supportingRuleIDs(std::string_view intentID) const {
    std::vector<std::string> ids;
    for (const SenseVerdict& verdict : verdicts) {
        const SenseHypothesisScore* best = nullptr;
        // Strictly greater keeps the earlier of equals: scores 0, 3, 3 choose the second
        // hypothesis.
        for (const SenseHypothesisScore& hypothesis : verdict.hypotheses)
            if (hypothesis.score > 0 && leadsTo(hypothesis.id, intentID) &&
                (!best || hypothesis.score > best->score))
                best = &hypothesis;
        if (best) addPositiveItems(ids, *best);
    }
    for (const std::string& id : signalRuleIDs(intentID))
        addOnce(ids, id);
    return ids;
}

std::vector<SenseIntentMatch> SenseIntentReport::matches(SenseCertainty certainty) const {
    std::vector<SenseIntentMatch> found;
    for (const SenseIntentMatch& match : intents)
        if (match.certainty == certainty) found.push_back(match);
    return found;
}

std::string_view rawValue(SenseCertainty certainty) {
    return RawNames::nameOf(certaintyNames, certainty);
}

std::optional<SenseCertainty> senseCertaintyFromRaw(std::string_view raw) {
    return RawNames::valueOf(certaintyNames, raw);
}

} // namespace velmo
