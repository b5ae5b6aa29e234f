#pragma once

// The 48 named checks of the evidence engine. A check looks at one chunk through its context
// (Sense/Facts/SenseEvidenceContext.h) and answers with a hit (a detail for the rule's "{}" and a
// factor for its weight) or nothing; the rules decide what the evidence means.

#include "Sense/Facts/SenseEvidenceContext.h"
#include "Sense/Facts/SenseLocaleData.h"
#include "Sense/Facts/SenseRule.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmo {

struct EvidenceHit {
    std::optional<std::string> detail;
    double factor = 1;
};

namespace SenseEvidenceChecks {

using Check = std::optional<EvidenceHit> (*)(EvidenceContext&, const SenseRule&);

// The 48 check names in their order.
const std::vector<std::string>& names();
// The check of a name, or nullptr.
Check find(std::string_view name);

// Helpers the checks share, exposed for their tests.
// The part of a national number that a phone entry recognises, or nothing.
std::optional<std::string> matchedPrefix(const SensePhoneEntry& entry, const std::string& national);
// "42" for whole values below 1e12 in magnitude, else the "%.4g" form ("3.333", "1.5e+12").
std::string formatMathValue(double value);
bool isValidDate(long long year, long long month, long long day);
// Case-insensitive; a word of ASCII letters at both ends counts only between non-letters.
bool containsWord(std::string_view text, std::string_view word);
// The same over the text's scalars already lowercased.
bool containsWord(const std::u32string& loweredText, std::string_view word);

} // namespace SenseEvidenceChecks

} // namespace velmo
