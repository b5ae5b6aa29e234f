/*
 * Turns language codes into enum cases and back, and picks a supported language from a list of
 * locale identifiers with the help of ICU. Both name tables are cut from one fact table at compile
 * time, so codes and own names come from the same rows. Resolving passes each identifier through
 * localeID and languageCode, and a Chinese one also through likelyScript; an empty string from
 * these helpers means that ICU gave no usable answer. Nothing here changes after its
 * initialisation.
 */
#include "Locale/AppLanguage.h"

#include "Base/RawNames.h"
#include "Base/Text.h"

#include <iterator>
#include <unicode/uloc.h>

namespace velmo {

namespace {

// The views point at string literals, so they stay valid for the whole run.
struct LanguageFacts {
    AppLanguage language;
    std::string_view raw;
    std::string_view autonym;
};

// One table for every per-language fact, in the order of the cases.
constexpr LanguageFacts kFacts[] = {
    {AppLanguage::system, "system", ""},
    {AppLanguage::en, "en", "English"},
    {AppLanguage::ko, "ko", "한국어"},
    {AppLanguage::ja, "ja", "日本語"},
    {AppLanguage::zhHans, "zh-Hans", "简体中文"},
    {AppLanguage::zhHant, "zh-Hant", "繁體中文"},
    {AppLanguage::de, "de", "Deutsch"},
    {AppLanguage::fr, "fr", "Français"},
    {AppLanguage::es, "es", "Español"},
    {AppLanguage::it, "it", "Italiano"},
    {AppLanguage::ar, "ar", "العربية"},
    {AppLanguage::ptBR, "pt-BR", "Português (Brasil)"},
};

// One fact of every language as a name table, so that it is read like every other one.
constexpr RawNameTable<AppLanguage, std::size(kFacts)> column(std::string_view LanguageFacts::*fact) {
    RawNameTable<AppLanguage, std::size(kFacts)> table{};
    // The table size comes from kFacts, so a new row there reaches both name tables without a
    // change here.
    for (std::size_t i = 0; i < table.size(); ++i)
        table[i] = {kFacts[i].language, kFacts[i].*fact};
    return table;
}

constexpr auto kCodes = column(&LanguageFacts::raw);
constexpr auto kAutonyms = column(&LanguageFacts::autonym);

// The ICU locale ID of a BCP 47 tag or a POSIX locale name ("de_DE.UTF-8@euro"); empty when
// the text names no language.
std::string localeID(std::string_view identifier) {
    // The codeset and modifier go first, then underscores become the hyphens that BCP 47 uses:
    // "de_DE.UTF-8@euro" becomes "de_DE" and then "de-DE".
    std::string tag(identifier.substr(0, identifier.find_first_of(".@")));
    for (char& c : tag) {
        if (c == '_') c = '-';
    }
    if (tag.empty()) return {};
    char buffer[ULOC_FULLNAME_CAPACITY] = {};
    int32_t parsed = 0;
    UErrorCode status = U_ZERO_ERROR;
    int32_t length = uloc_forLanguageTag(tag.c_str(), buffer, sizeof buffer, &parsed, &status);
    // U_FAILURE does not cover the not-terminated warning, so it is tested separately. ICU sets
    // parsed to the length of the part it understood: a malformed tail is tolerated, and only a
    // text with no valid start is refused here.
    if (U_FAILURE(status) || status == U_STRING_NOT_TERMINATED_WARNING || length <= 0 || parsed <= 0)
        return {};
    return std::string(buffer, static_cast<std::size_t>(length));
}

std::string languageCode(const std::string& id) {
    char buffer[ULOC_LANG_CAPACITY] = {};
    UErrorCode status = U_ZERO_ERROR;
    int32_t length = uloc_getLanguage(id.c_str(), buffer, sizeof buffer, &status);
    if (U_FAILURE(status) || status == U_STRING_NOT_TERMINATED_WARNING || length <= 0) return {};
    return Text::asciiLowercased(std::string_view(buffer, static_cast<std::size_t>(length)));
}

// The script of the most likely full form of a Chinese locale ("zh_TW" -> "Hant").
std::string likelyScript(const std::string& id) {
    char maximal[ULOC_FULLNAME_CAPACITY] = {};
    UErrorCode status = U_ZERO_ERROR;
    // ICU fills in what the ID leaves out: "zh_TW" becomes "zh_Hant_TW" and a bare "zh" becomes
    // "zh_Hans_CN". A script already in the ID is kept.
    uloc_addLikelySubtags(id.c_str(), maximal, sizeof maximal, &status);
    if (U_FAILURE(status) || status == U_STRING_NOT_TERMINATED_WARNING) return {};
    char script[ULOC_SCRIPT_CAPACITY] = {};
    status = U_ZERO_ERROR;
    int32_t length = uloc_getScript(maximal, script, sizeof script, &status);
    if (U_FAILURE(status) || status == U_STRING_NOT_TERMINATED_WARNING || length <= 0) return {};
    return std::string(script, static_cast<std::size_t>(length));
}

} // namespace

std::string_view rawValue(AppLanguage language) {
    return RawNames::nameOf(kCodes, language);
}

std::optional<AppLanguage> appLanguageFromRaw(std::string_view raw) {
    return RawNames::valueOf(kCodes, raw);
}

std::string_view autonym(AppLanguage language) {
    return RawNames::nameOf(kAutonyms, language);
}

bool isRightToLeft(AppLanguage language) {
    return language == AppLanguage::ar;
}

namespace AppLanguages {

const std::array<AppLanguage, 12>& allCases() {
    // Written out by hand rather than derived from kFacts, so a new language has to be added here,
    // in supported() and in the fact table.
    static const std::array<AppLanguage, 12> cases = {
        AppLanguage::system, AppLanguage::en,     AppLanguage::ko, AppLanguage::ja,
        AppLanguage::zhHans, AppLanguage::zhHant, AppLanguage::de, AppLanguage::fr,
        AppLanguage::es,     AppLanguage::it,     AppLanguage::ar, AppLanguage::ptBR,
    };
    return cases;
}

const std::array<AppLanguage, 11>& supported() {
    static const std::array<AppLanguage, 11> languages = {
        AppLanguage::en,     AppLanguage::ko, AppLanguage::ja,   AppLanguage::zhHans,
        AppLanguage::zhHant, AppLanguage::de, AppLanguage::fr,   AppLanguage::es,
        AppLanguage::it,     AppLanguage::ar, AppLanguage::ptBR,
    };
    return languages;
}

AppLanguage resolve(const std::vector<std::string>& identifiers) {
    // List order is preference order, and an unsupported language is merely passed over: {"nl",
    // "de_AT"} gives German.
    for (const auto& identifier : identifiers) {
        std::string id = localeID(identifier);
        if (id.empty()) continue;
        std::string code = languageCode(id);
        // "system" is well formed as a language tag and is also a code in kCodes, so without this
        // test resolve could return `system`, which is no real language.
        if (code.empty() || code == "system") continue;
        // Portuguese and Chinese are handled before the table lookup because kCodes holds "pt-BR",
        // "zh-Hans" and "zh-Hant", which a bare "pt" or "zh" would not match.
        if (code == "pt") return AppLanguage::ptBR;
        // An undetermined script comes back empty and therefore ends as simplified Chinese.
        if (code == "zh") return likelyScript(id) == "Hant" ? AppLanguage::zhHant : AppLanguage::zhHans;
        if (auto language = appLanguageFromRaw(code)) return *language;
    }
    return AppLanguage::en;
}

} // namespace AppLanguages

} // namespace velmo
