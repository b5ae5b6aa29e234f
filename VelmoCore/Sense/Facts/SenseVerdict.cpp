/*
 * Turns a ranked verdict into lookups, a JSON record and readable debug lines. Both outputs pass
 * their numbers through the rounding and percentage helpers here, so the stored scores and the
 * verdict's own doubles can differ slightly. Nothing here sorts or changes the hypotheses; the
 * order they arrive in is the order written.
 */
#include "Sense/Facts/SenseVerdict.h"

#include "Base/Format.h"
#include "Base/Numbers.h"
#include "Base/Text.h"

#include <cmath>

namespace velmo {

double SenseNumbers::rounded(double value, int decimals) {
    const double scale = std::pow(10.0, decimals);
    return std::round(value * scale) / scale;
}

std::string SenseNumbers::percentText(double fraction) {
    // The small addend offsets binary error before the floor: 0.29 * 100 comes out just under 29
    // and would otherwise print 28. A value with no 64-bit form prints as 0.
    const std::optional<std::int64_t> whole =
        Numbers::truncatedInt64(std::floor(fraction * 100 + 0.000000001));
    return Numbers::decimalText(whole.value_or(0));
}

// The pointer leads into `hypotheses`, so it must not outlive the verdict or a change to that
// vector.
const SenseHypothesisScore* SenseVerdict::certain() const {
    for (const SenseHypothesisScore& entry : hypotheses)
        if (entry.certain) return &entry;
    return nullptr;
}

const SenseHypothesisScore* SenseVerdict::score(std::string_view id) const {
    for (const SenseHypothesisScore& entry : hypotheses)
        if (entry.id == id) return &entry;
    return nullptr;
}

std::string SenseVerdict::signedText(double value) {
    const std::string sign = value < -0.05 ? "\u2212" : "+";
    // The magnitude is formatted without its sign because the prefix already carries it.
    return sign + Format::format("%.1f", {std::fabs(value)});
}

JSONValue SenseVerdict::json(bool includeText) const {
    JSONValue::Array list;
    for (const SenseHypothesisScore& entry : hypotheses) {
        JSONValue::Array evidence;
        for (const SenseEvidenceItem& item : entry.items) {
            // Rounding drops noise from summing: 0.1 + 0.2 is stored as 0.3.
            JSONValue::Object object{{"rule", item.ruleID}, {"delta", SenseNumbers::rounded(item.delta, 2)}};
            if (includeText) object["text"] = item.text;
            evidence.emplace_back(std::move(object));
        }
        list.emplace_back(JSONValue::Object{{"id", entry.id},
                                            {"name", entry.name},
                                            {"score", SenseNumbers::rounded(entry.score, 2)},
                                            {"certain", entry.certain},
                                            {"evidence", std::move(evidence)}});
    }
    const SenseHypothesisScore* sure = certain();
    JSONValue::Object object{{"certain", sure ? JSONValue(sure->id) : JSONValue::null()},
                             {"coverage", SenseNumbers::rounded(coverage, 3)},
                             {"list", std::move(list)}};
    if (includeText) object["chunk"] = chunk;
    return object;
}

std::vector<std::string> SenseVerdict::debugLines() const {
    // Line breaks become a visible mark first, so the header stays on one line and each break
    // counts towards the 40 graphemes.
    std::string preview = Text::replacingAll(chunk, "\n", "\u23CE");
    if (Text::graphemeCount(preview) > 40) preview = Text::graphemePrefix(preview, 40) + "\u2026";
    std::vector<std::string> lines{"   \u2696\uFE0F 가설  \"" + preview + "\"  \u2014 글의 " +
                                   SenseNumbers::percentText(coverage) + "%"};
    // Only the front five are shown, which are the strongest only while the list is ranked.
    for (std::size_t index = 0; index < hypotheses.size() && index < 5; ++index) {
        const SenseHypothesisScore& entry = hypotheses[index];
        std::string line = std::string("   ") + (entry.certain ? "\u25CF" : "\u25CB") + " " + entry.name +
                           "  " + signedText(entry.score);
        if (entry.certain) line += "  (확실)";
        lines.push_back(std::move(line));
        for (const SenseEvidenceItem& item : entry.items) {
            const std::string delta = signedText(item.delta);
            // The sign is read from the formatted text, not from the delta, so both agree: −0.04
            // gives "+" beside "(+0.0)".
            const std::string sign = delta.starts_with("+") ? "+" : "\u2212";
            lines.push_back("      " + sign + " " + item.text + " (" + delta + ")");
        }
    }
    return lines;
}

} // namespace velmo
