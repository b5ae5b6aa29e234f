#include "Sense/Facts/SenseRule.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace velmo {

namespace {
constexpr std::array<std::string_view, 5> ruleKindNames{"format", "locale", "exclude", "cue", "detector"};
}

void SenseRule::readOptionalParameters(const JSONValue& parameters) {
    if (const JSONValue* list = parameters.member("words"); list && list->arrayPayload()) {
        const auto& elements = *list->arrayPayload();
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
    return ruleKindNames[static_cast<std::size_t>(kind)];
}

std::optional<SenseRuleKind> senseRuleKindFromRaw(std::string_view raw) {
    for (std::size_t i = 0; i < ruleKindNames.size(); ++i)
        if (ruleKindNames[i] == raw) return static_cast<SenseRuleKind>(i);
    return std::nullopt;
}

SenseRule SenseRule::data(std::string id, std::string hypothesis, std::string check, std::string description,
                          double weight, std::vector<std::string> words, std::optional<std::string> pattern,
                          bool enabled, std::string source) {
    SenseRule rule;
    rule.kind = check == "cue" ? SenseRuleKind::cue : SenseRuleKind::format;
    rule.id = std::move(id);
    rule.hypothesis = std::move(hypothesis);
    rule.check = std::move(check);
    rule.description = std::move(description);
    rule.baseWeight = weight;
    rule.weight = weight;
    rule.enabled = enabled;
    rule.words = std::move(words);
    rule.source = std::move(source);
    rule.pattern = std::move(pattern);
    return rule;
}

double SenseRule::learnedWeight(double base, double hits, double misses) {
    return base * factor(hits, misses);
}

double SenseRule::decayed(double count, double days) {
    if (days > 0 && count > 0) return count * std::exp2(-days / halfLifeDays);
    return count >= 0 ? count : 0;
}

double SenseRule::factor(double hits, double misses) {
    double h = hits > 0 ? hits : 0;
    double m = misses > 0 ? misses : 0;
    // Endless counts would make the ratio infinity over infinity; take its limit instead: endless
    // hits alone tend to 2, endless misses alone to 0, and both at once weigh each other out.
    if (std::isinf(h) && std::isinf(m)) return 1;
    if (std::isinf(h)) return 1.5;
    return std::clamp(2 * (h + prior) / (h + m + 2 * prior), 0.5, 1.5);
}

} // namespace velmo
