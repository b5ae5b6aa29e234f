#pragma once

// One extension of the store catalogue: what the store index says about one release of one
// extension. A plain value with derived properties only: safe to copy and read from any thread
// (the properties for the current interface language read the localizer, which guards itself).

#include "Base/Expected.h"
#include "Base/IconSpec.h"
#include "Base/JSONValue.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmo {

struct StoreEntry {
    // Texts keyed by language code as the catalogue writes them ("ko", "pt-BR", "zh_TW").
    using LanguageTexts = std::map<std::string, std::string>;
    using TitleTexts = std::map<std::string, LanguageTexts>;

    std::string fileID;                    // shortcode "@" version: the identity of this release
    std::string shortcode;                 // the store's short name, unique within one catalogue
    std::optional<std::string> identifier; // the identifier inside the extension's package
    std::string name;                      // as written; the fall-back of every localized name
    std::string description;               // as written; the fall-back of every localized one
    std::optional<LanguageTexts> descriptions;
    std::optional<LanguageTexts> names;
    // Per action title, as the package's configuration writes it: that title per language.
    std::optional<TitleTexts> titles;
    std::string version;
    std::optional<std::string> icon;
    std::string downloadURL; // the absolute URL of the zipped package
    std::optional<std::string> category;
    std::string sha256;
    std::int64_t size = 0;
    std::string license;
    std::optional<std::string> upstream; // owner/repository@ref:path
    bool unlisted = false;
    std::optional<std::string> origin;
    std::optional<std::string> senseCategory;
    std::optional<std::vector<std::string>> intents;

    friend bool operator==(const StoreEntry&, const StoreEntry&) = default;

    struct Fields {
        std::string shortcode;
        std::optional<std::string> identifier;
        std::string name;
        std::string description;
        std::string version;
        std::optional<std::string> icon;
        std::string downloadURL;
        std::optional<std::string> category;
        std::string sha256;
        std::int64_t size = 0;
        std::string license;
        std::optional<std::string> upstream;
        bool unlisted = false;
        std::optional<std::string> origin;
        std::optional<LanguageTexts> descriptions;
        std::optional<std::string> senseCategory;
        std::optional<std::vector<std::string>> intents;
        std::optional<LanguageTexts> names;
        std::optional<TitleTexts> titles;
    };
    // Every field as given; `fileID` formed from the shortcode and the version. Checks nothing.
    static StoreEntry make(Fields fields);

    const std::string& id() const { return shortcode; }

    // Name and description in the current interface language, else the base text.
    std::string localizedName() const;
    std::string localizedDescription() const;
    std::string localizedName(std::string_view language) const;
    std::string localizedDescription(std::string_view language) const;
    // The name for `language` from `names` alone; nothing when no candidate is present.
    std::optional<std::string> storeName(std::string_view language) const;
    // The translation of one action title (matched exactly) for `language`.
    std::optional<std::string> storeTitle(std::string_view title, std::string_view language) const;

    // Name, localized name when it differs, description, localized description when it differs,
    // category (empty when missing), "durador" for the collection's entries; joined with single
    // blanks and lower-cased.
    std::string searchText() const;
    std::string searchText(std::string_view language) const;

    // The origin, lower-cased, is "durador".
    bool isDurAdor() const;
    // The extension's source on the code host, when `upstream` is a safe owner/repository@ref:path.
    std::optional<std::string> upstreamURL() const;
    // The icon parsed; nothing when the entry has none or it gives nothing to draw.
    std::optional<IconSpec> iconSpec() const;

    // The text of `texts` for `language`: codes are compared after "_" becomes "-" and lower-casing,
    // empty texts count as missing, and the candidates of `language` are tried in order. There is no
    // fall-back to English; callers fall back to their own base text.
    static std::optional<std::string> localizedValue(const std::optional<LanguageTexts>& texts,
                                                     std::string_view language);
    // The normalised codes that stand for `language`, most specific first; repeats are harmless.
    static std::vector<std::string> languageCandidates(std::string_view language);

    // The cache form: one object whose keys are the field names; optional fields that hold
    // nothing are left out.
    JSONValue toJSON() const;
    // Reads the cache form strictly: a missing required key or a value of another type fails.
    // Unknown keys are ignored; null for an optional key reads as nothing.
    static std::optional<StoreEntry> fromJSON(const JSONValue& json);
};

} // namespace velmo
