#pragma once

// Which recognised languages the spelling stage hands to the desktop's spell checker.

#include <optional>
#include <string_view>

namespace velmo::SenseSpell {

// True when the tag's first non-empty piece at "-" is exactly one of "en", "de", "fr", "es", "it",
// "pt" (no case folding).
bool usesSpellChecker(std::optional<std::string_view> language);

} // namespace velmo::SenseSpell
