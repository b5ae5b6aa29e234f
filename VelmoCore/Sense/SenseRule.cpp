/*
 * Reads a rule's optional parameters from JSON, names the rule kinds, and turns a rule's record of
 * hits and misses into a weight.
 */
#include "Sense/SenseRule.h"

#include <algorithm>
#include <array>

namespace velmo {

namespace {
constexpr std::array<std::string_view, 5> ruleKindNames{"format", "locale", "exclude", "cue", "detector"};
}

void SenseRule::readOptionalParameters(const JSONValue& parameters) {
    if (const JSONValue* list = parameters.member("words"); list && list->arrayPayload()) {
        const auto& elements = *list->arrayPayload();
        // One element that is not a string leaves the old words untouched; an empty array clears
        // them.
        if (std::all_of(elements.begin(), elements.end(),
                        [](const JSONValue& word) { return word.stringPayload(); })) {
            words.clear();
            for (const JSONValue& word : elements)
                words.push_back(*word.stringPayload());
        }
    }
    if (const JSONValue* text = parameters.member("pattern"); text && text->stringPayload())
        pattern = *text->stringPayload();
}

std::string_view rawValue(SenseRuleKind kind) {
    // The enum value is the index, so the names must follow the enum's order.
    return ruleKindNames[static_cast<std::size_t>(kind)];
}

std::optional<SenseRuleKind> senseRuleKindFromRaw(std::string_view raw) {
    for (std::size_t i = 0; i < ruleKindNames.size(); ++i)
        if (ruleKindNames[i] == raw) return static_cast<SenseRuleKind>(i);
    return std::nullopt;
}

double SenseRule::factor(double hits, double misses) {
    double h = hits > 0 ? hits : 0;
    double m = misses > 0 ? misses : 0;
    // The added 10 and 20 damp small counts: no record gives 1, 10 hits give 40/30 or about 1.33,
    // and 30 hits give 1.6, held to 1.5.
    return std::clamp(2 * (h + 10) / (h + m + 20), 0.5, 1.5);
}

} // namespace velmo
