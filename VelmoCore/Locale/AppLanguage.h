#pragma once

// The interface languages. `system` is not a language but the choice to follow the system's
// preferred-language list; `AppLanguages::resolve` turns such a list into one of the supported
// languages.

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmo {

enum class AppLanguage { system, en, ko, ja, zhHans, zhHant, de, fr, es, it, ar, ptBR };

// The language's code, which also names its table folder ("<raw>.lproj").
std::string_view rawValue(AppLanguage language);
// Exactly one of the twelve codes (case-sensitive), else nothing.
std::optional<AppLanguage> appLanguageFromRaw(std::string_view raw);
// The language's own name ("한국어"); empty for `system`.
std::string_view autonym(AppLanguage language);
bool isRightToLeft(AppLanguage language);

namespace AppLanguages {

// Every case, `system` first.
const std::array<AppLanguage, 12>& allCases();
// The eleven real languages, in the order of `allCases`.
const std::array<AppLanguage, 11>& supported();

// The first identifier (BCP 47 such as "zh-Hant-TW", or POSIX such as "de_DE.UTF-8") that names a
// supported language; `en` when none does. Any Portuguese gives `ptBR`; Chinese is split by its
// likely script.
AppLanguage resolve(const std::vector<std::string>& identifiers);

} // namespace AppLanguages

} // namespace velmo
