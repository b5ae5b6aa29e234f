#pragma once

// One extension of the store catalogue. Only the fields that the extension-name lookup reads are
// here so far; the rest of the catalogue entry arrives with the store itself. A plain value: safe
// to copy and read from any thread.

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmo {

struct StoreEntry {
    // Texts keyed by language code as the catalogue writes them ("ko", "pt-BR", "zh_TW").
    using LanguageTexts = std::map<std::string, std::string>;

    std::string shortcode; // the store's short name of the extension, unique within one catalogue
    std::optional<std::string> identifier; // the identifier inside the extension's package
    std::optional<LanguageTexts> names;    // the extension's name per language
    // Per action title, as the package's configuration writes it: that title per language.
    std::optional<std::map<std::string, LanguageTexts>> titles;

    friend bool operator==(const StoreEntry&, const StoreEntry&) = default;

    // The text of `texts` for `language`: codes are compared after "_" becomes "-" and lower-casing,
    // empty texts count as missing, and the candidates of `language` are tried in order. There is no
    // fall-back to English; callers fall back to their own base text.
    static std::optional<std::string> localizedValue(const std::optional<LanguageTexts>& texts,
                                                     std::string_view language);
    // The normalised codes that stand for `language`, most specific first; repeats are harmless.
    static std::vector<std::string> languageCandidates(std::string_view language);
};

} // namespace velmo
