#pragma once

// Which recognised languages the spelling stage hands to the desktop's spell checker.

#include "Sense/Classifier/SenseCandidate.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmo::SenseSpell {

// True when the tag's first non-empty piece at "-" is exactly one of "en", "de", "fr", "es", "it",
// "pt" (no case folding).
bool usesSpellChecker(std::optional<std::string_view> language);

} // namespace velmo::SenseSpell

namespace velmo {

// What sense mode suggests on the small bar: one or two actions, best first, or nothing.
struct SenseSuggestion {
    std::vector<std::string> actionIDs; // empty: quiet
    bool isQuiet() const { return actionIDs.empty(); }
    static SenseSuggestion quiet() { return {}; }
    static SenseSuggestion suggest(std::vector<std::string> ids) { return {std::move(ids)}; }
    friend bool operator==(const SenseSuggestion&, const SenseSuggestion&) = default;
};

namespace SenseCombine {
// The spelling fix when the checker is trusted for the language, found errors, and the pool's
// "do:fix" task has an action; quiet otherwise.
SenseSuggestion spellOnly(std::optional<std::string_view> language, std::int64_t spellErrors,
                          const std::vector<SenseCandidate>& pool);
} // namespace SenseCombine

} // namespace velmo
