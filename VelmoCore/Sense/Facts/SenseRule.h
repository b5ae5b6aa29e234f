#pragma once

// Evidence rules as the case store keeps them, their learned state, the evidence items of a case,
// and the port through which the store reaches the evidence engine. Plain values; safe from any
// thread.

#include "Base/JSONValue.h"
#include "Sense/Facts/SenseLocaleData.h"

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmo {

enum class SenseRuleKind { format, locale, exclude, cue, detector };
std::string_view rawValue(SenseRuleKind kind);
std::optional<SenseRuleKind> senseRuleKindFromRaw(std::string_view raw);

// The learned part of a rule.
struct SenseRuleState {
    double weight = 0;
    bool enabled = true;
    double hits = 0;
    double misses = 0;
    friend bool operator==(const SenseRuleState&, const SenseRuleState&) = default;
};

struct SenseRule {
    std::string id;
    std::string hypothesis;
    SenseRuleKind kind = SenseRuleKind::format;
    std::string check;
    std::string description;
    double baseWeight = 0;
    double weight = 0;
    bool enabled = true;
    std::vector<std::string> words;
    std::string source;
    double hits = 0;
    double misses = 0;
    std::optional<std::string> pattern;

    // The prior count of the learning factor and the half-life of learned counts.
    static constexpr double prior = 10;
    static constexpr double halfLifeDays = 30;

    // A user rule: of kind cue when the check is exactly "cue", else format; both weights are the
    // given one and the counts are 0.
    static SenseRule data(std::string id, std::string hypothesis, std::string check, std::string description,
                          double weight, std::vector<std::string> words, std::optional<std::string> pattern,
                          bool enabled, std::string source);
    // 2 × (hits + 10) ÷ (hits + misses + 20) within 0.5…1.5; negative or not-a-number counts are 0.
    static double factor(double hits, double misses);
    // base × factor(hits, misses): the learned weight (a field already bears the name weight).
    static double learnedWeight(double base, double hits, double misses);
    // The count halved every `halfLifeDays`; a negative or not-a-number count is 0, and an age that
    // is not above 0 leaves the count as it is.
    static double decayed(double count, double days);
    // Takes the "words" and "pattern" members of a rule's parameter object, as proposals and the
    // store write them: the words only when every element is a text, the pattern only when a text.
    void readOptionalParameters(const JSONValue& parameters);
    friend bool operator==(const SenseRule&, const SenseRule&) = default;
};

// One hypothesis the evidence engine weighs: its id, Korean display name, and whether the engine
// may mark it certain (absent allows it).
struct SenseHypothesisInfo {
    std::string id;
    std::string ko;
    std::optional<bool> certain;
    friend bool operator==(const SenseHypothesisInfo&, const SenseHypothesisInfo&) = default;
};

// One piece of evidence of a case.
struct SenseEvidenceItem {
    std::string hypothesis;
    std::string ruleID;
    std::string text;
    double delta = 0;
    friend bool operator==(const SenseEvidenceItem&, const SenseEvidenceItem&) = default;
};

// The check names user rules may use.
inline bool isSenseDataCheck(std::string_view check) {
    return check == "cue" || check == "chunkPattern";
}

// The evidence engine as the case store uses it. Implementations guard their rule list with their
// own lock; every function is safe from any thread, and none is called while the store's queue is
// waited on.
class SenseRuleEngine {
public:
    virtual ~SenseRuleEngine() = default;
    // A copy of the engine's rules, in its order.
    virtual std::vector<SenseRule> rules() const = 0;
    virtual std::vector<SenseLocaleData> locales() const = 0;
    // Whether an engine with the same hypotheses, and no rules or locales, would take this rule
    // (known hypothesis or "*", a data check, words for a cue, a pattern that compiles otherwise).
    virtual bool wouldAccept(const SenseRule& rule) const = 0;
    // Appends the usable rules whose ids are new; how many were appended.
    virtual std::size_t merge(const std::vector<SenseRule>& rules) = 0;
    // Sets the learned state of the rules named in the map.
    virtual void apply(const std::map<std::string, SenseRuleState>& states) = 0;
};

} // namespace velmo
