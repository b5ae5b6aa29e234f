#pragma once

// The evidence engine's result for one number-like chunk of a selection: the hypotheses that
// gathered evidence, ranked, each with its score and items, at most one of them certain. Plain
// values; every operation reads only the verdict and is safe from any thread.

#include "Base/JSONValue.h"
#include "Base/Regex.h"
#include "Sense/Facts/SenseRule.h"

#include <string>
#include <string_view>
#include <vector>

namespace velmo {

struct SenseHypothesisScore {
    std::string id;
    std::string name; // the hypothesis's Korean display name
    double score = 0; // the sum of the items' deltas; may be 0 or negative
    bool certain = false;
    std::vector<SenseEvidenceItem> items; // in the order found
    friend bool operator==(const SenseHypothesisScore&, const SenseHypothesisScore&) = default;
};

struct SenseVerdict {
    std::string chunk;
    TextRange range;     // UTF-16 units of the judged text
    double coverage = 0; // the chunk's non-white-space characters over the caller's total
    std::vector<SenseHypothesisScore> hypotheses; // highest score first; a certain one is first

    // The certain score, or nullptr.
    const SenseHypothesisScore* certain() const;
    // The score of exactly this id, or nullptr.
    const SenseHypothesisScore* score(std::string_view id) const;

    // A score with one decimal and a sign: "−" (U+2212) below −0.05, else "+" ("+0.0" for −0.04).
    static std::string signedText(double value);

    // The object the case records store: "certain" (an id or null), "coverage" (3 decimals), "list"
    // of score objects ("id", "name", "score" to 2 decimals, "certain", "evidence" of items with
    // "rule" and "delta" to 2 decimals). Texts from the selection ("chunk", an item's "text") only
    // when `includeText`.
    JSONValue json(bool includeText) const;

    // A header line with the chunk's preview and coverage, then up to five hypotheses, each with
    // all its items.
    std::vector<std::string> debugLines() const;

    friend bool operator==(const SenseVerdict&, const SenseVerdict&) = default;
};

namespace SenseNumbers {
// x rounded to `decimals` places, halves away from zero, kept as a double.
double rounded(double value, int decimals);
// The whole percentage ⌊100·x + 0.000000001⌋ as decimal text.
std::string percentText(double fraction);
} // namespace SenseNumbers

} // namespace velmo
