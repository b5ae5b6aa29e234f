/*
 * Decides from the language tag whether spelling errors count, and if they do, looks up the pool's
 * fix task to suggest its action. A missing language, no errors or no usable task all end in a
 * quiet suggestion.
 */
#include "Sense/Classifier/SenseSpell.h"

#include <array>

namespace velmo::SenseSpell {

bool usesSpellChecker(std::optional<std::string_view> language) {
    if (!language) return false;
    std::string_view rest = *language;
    std::string_view first;
    while (first.empty() && !rest.empty()) {
        // Only "-" separates: "-de-AT" yields "de", but "en_US" stays whole and matches nothing.
        const auto dash = rest.find('-');
        first = rest.substr(0, dash);
        rest = dash == std::string_view::npos ? std::string_view{} : rest.substr(dash + 1);
    }
    constexpr std::array<std::string_view, 6> checked = {"en", "de", "fr", "es", "it", "pt"};
    for (const auto code : checked)
        if (first == code) return true;
    return false;
}

} // namespace velmo::SenseSpell

namespace velmo::SenseCombine {

SenseSuggestion spellOnly(std::optional<std::string_view> language, std::int64_t spellErrors,
                          const std::vector<SenseCandidate>& pool) {
    if (!SenseSpell::usesSpellChecker(language) || spellErrors <= 0) return SenseSuggestion::quiet();
    for (const auto& candidate : pool)
        if (candidate.key == "do:fix")
            return candidate.actionID ? SenseSuggestion::suggest({*candidate.actionID})
                                      : SenseSuggestion::quiet();
    return SenseSuggestion::quiet();
}

} // namespace velmo::SenseCombine
