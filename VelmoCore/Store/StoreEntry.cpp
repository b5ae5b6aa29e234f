/*
 * Answers what the store asks of a catalogue entry (texts per language, search text, source link)
 * and converts entries to and from their cached JSON form. Language lookups all go through
 * `localizedValue`, which normalises the codes of the map and tries the candidates that
 * `languageCandidates` derives from the request. Overloads without a language ask the localizer
 * and pass its answer to their namesake. `toJSON` and `fromJSON` have to agree on keys, on value
 * types and on which keys may be absent, or a written entry does not read back.
 */
#include "Store/StoreEntry.h"

#include "Base/Regex.h"
#include "Base/Text.h"
#include "Locale/AppLanguage.h"
#include "Locale/Localizer.h"

#include <algorithm>
#include <initializer_list>

namespace velmo {

namespace {

std::string normalizedLanguage(std::string_view code) {
    return Text::lowercased(Text::replacingAll(code, "_", "-"));
}

} // namespace

// The normalised code itself comes first, then broader or related codes. "pt_BR" gives "pt-br",
// "pt", "pt-br", "pt-pt"; "zh-Hant-TW" gives "zh-hant-tw", "zh-hant", "zh-tw", "zh-hk".
std::vector<std::string> StoreEntry::languageCandidates(std::string_view language) {
    std::vector<std::string> candidates{normalizedLanguage(language)};
    std::vector<std::string> pieces;
    // A view into the first element of `candidates`: nothing may be added to that vector until the
    // loop is done, since growing it could move the string away. The pieces are copies for the
    // same reason.
    std::string_view rest = candidates.front();
    while (!rest.empty()) {
        const auto dash = rest.find('-');
        const auto piece = rest.substr(0, dash);
        // Doubled, leading or trailing dashes give empty pieces, which are dropped, so
        // `pieces.front()` is a real subtag.
        if (!piece.empty()) pieces.emplace_back(piece);
        rest = dash == std::string_view::npos ? std::string_view() : rest.substr(dash + 1);
    }
    // A code that is empty or made of dashes alone has no language to broaden.
    if (pieces.empty()) return candidates;

    auto append = [&](std::initializer_list<const char*> codes) {
        candidates.insert(candidates.end(), codes.begin(), codes.end());
    };
    // Outside Chinese the bare language follows the full code, so "en-gb" falls back to "en" but
    // not to a sibling such as "en-us".
    if (pieces.front() != "zh") {
        candidates.push_back(pieces.front());
        // A catalogue may hold Portuguese under regional codes alone. Brazilian is tried first
        // here, yet a request for "pt-pt" still prefers its own text, as the full code leads the
        // list.
        if (pieces.front() == "pt") append({"pt-br", "pt-pt"});
        return candidates;
    }
    // Script and region both decide, wherever they stand in the code: "zh-hant" and "zh-tw" are
    // traditional, plain "zh" is not.
    const bool traditional = std::any_of(pieces.begin(), pieces.end(), [](const std::string& piece) {
        return piece == "hant" || piece == "tw" || piece == "hk" || piece == "mo";
    });
    // The traditional list leaves out bare "zh", which counts as simplified in the other branch. A
    // traditional reader with no match gets the caller's base text instead.
    if (traditional)
        append({"zh-hant", "zh-tw", "zh-hk"});
    else
        append({"zh-hans", "zh-cn", "zh-sg", "zh"});
    return candidates;
}

std::optional<std::string> StoreEntry::localizedValue(const std::optional<LanguageTexts>& texts,
                                                      std::string_view language) {
    if (!texts || texts->empty()) return std::nullopt;

    // Codes that normalise alike ("pt-BR", "pt_br") keep the text of the first in ascending order.
    std::vector<const LanguageTexts::value_type*> ordered;
    for (const auto& entry : *texts)
        ordered.push_back(&entry);
    // The map is ordered by `std::string` comparison; this puts the entries in the order of
    // `Text::compare`, and the stable sort keeps the map's order where that finds two codes equal.
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const auto* a, const auto* b) { return Text::compare(a->first, b->first) < 0; });
    std::map<std::string, const std::string*> byCode; // keyed by the NFC form of the normalised code
    for (const auto* entry : ordered) {
        // Skipped before the code is claimed below, so an empty "pt-BR" does not hide a filled
        // "pt_br".
        if (entry->second.empty()) continue;
        // `try_emplace` leaves an existing key alone, which is what makes the first code win. The
        // stored pointers lead into `texts` and are good only during this call.
        byCode.try_emplace(Text::nfc(normalizedLanguage(entry->first)), &entry->second);
    }

    for (const auto& candidate : languageCandidates(language)) {
        // The candidate needs the same NFC step as the keys, or equal codes in different Unicode
        // forms would miss each other.
        const auto found = byCode.find(Text::nfc(candidate));
        if (found != byCode.end()) return *found->second;
    }
    return std::nullopt;
}

namespace {

// The host of the extensions' public source links.
constexpr std::string_view kSourceHost = "github.com";

// Asked anew on each call, so a changed interface language shows at the next lookup.
std::string currentLanguage() {
    return std::string(rawValue(Localizer::shared().language()));
}

// Built on first use and then shared. The result of `make` is dereferenced at once, so an edited
// pattern must still compile. Its four groups are owner, repository, ref and path: the first three
// cannot contain a slash, and the path takes anything but white space, "?" and "#".
const Regex& upstreamPattern() {
    static const Regex pattern =
        *Regex::make(R"(\A([A-Za-z0-9][A-Za-z0-9._-]*)/([A-Za-z0-9._-]+)@([0-9A-Za-z._-]+):([^\s?#]+)\z)");
    return pattern;
}

// The pattern lets dots through, so these two names need a test of their own.
bool isDotPiece(std::string_view piece) {
    return piece == "." || piece == "..";
}

// Percent-encodes what a URL path cannot hold as it stands.
std::string encodedPath(std::string_view path) {
    // "/" stays, so separators survive. "%" is not in the list and becomes "%25": the input is
    // taken as literal text, not as something already encoded.
    static constexpr std::string_view allowed = "-._~!$&'()*+,;=:@/";
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string result;
    for (const char c : path) {
        if (Text::isASCIILetter(c) || Text::isASCIIDigit(c) || allowed.find(c) != std::string_view::npos) {
            result += c;
        } else {
            // `char` may be signed; without the cast a byte above 0x7F could give a negative index
            // into `digits`. "é" in UTF-8 is the bytes C3 A9 and becomes "%C3%A9".
            const auto byte = static_cast<unsigned char>(c);
            result += '%';
            result += digits[byte >> 4];
            result += digits[byte & 0xF];
        }
    }
    return result;
}

JSONValue textsJSON(const StoreEntry::LanguageTexts& texts) {
    JSONValue::Object object;
    for (const auto& [key, value] : texts)
        object.emplace(key, value);
    return object;
}

// Reading the cache form: each reader fails on a value of another type.
bool readText(const JSONValue& value, std::string& out) {
    const auto* text = value.stringPayload();
    if (!text) return false;
    out = *text;
    return true;
}

// One member that is no string fails the whole map. `out` may then be partly filled, which is
// harmless as the callers drop it.
bool readTexts(const JSONValue& value, StoreEntry::LanguageTexts& out) {
    const auto* object = value.objectPayload();
    if (!object) return false;
    for (const auto& [key, member] : *object) {
        const auto* text = member.stringPayload();
        if (!text) return false;
        out.emplace(key, *text);
    }
    return true;
}

// A missing key and null both succeed and leave `out` as it was. The value is read into a local
// first, so `out` changes only when the reader has accepted all of it.
template <typename T, typename Reader>
bool readOptional(const JSONValue& object, const char* key, std::optional<T>& out, Reader reader) {
    const auto* member = object.member(key);
    if (!member || member->isNull()) return true;
    T value{};
    if (!reader(*member, value)) return false;
    out = std::move(value);
    return true;
}

// Null gets no exemption here: it goes to the reader like any other value. The reader writes
// straight into `out`, so after a failure the target must be discarded.
template <typename T, typename Reader>
bool readRequired(const JSONValue& object, const char* key, T& out, Reader reader) {
    const auto* member = object.member(key);
    return member && reader(*member, out);
}

bool readTitles(const JSONValue& value, StoreEntry::TitleTexts& out) {
    const auto* object = value.objectPayload();
    if (!object) return false;
    for (const auto& [key, member] : *object) {
        StoreEntry::LanguageTexts texts;
        if (!readTexts(member, texts)) return false;
        out.emplace(key, std::move(texts));
    }
    return true;
}

// Order and repeats are kept.
bool readTextList(const JSONValue& value, std::vector<std::string>& out) {
    const auto* array = value.arrayPayload();
    if (!array) return false;
    for (const auto& element : *array) {
        const auto* text = element.stringPayload();
        if (!text) return false;
        out.push_back(*text);
    }
    return true;
}

bool readSize(const JSONValue& value, std::int64_t& out) {
    // Exactly a whole number within 64 bits: a size that only a rounded double could hold is none.
    const auto* integer = value.integerPayload();
    if (!integer) return false;
    out = *integer;
    return true;
}

bool readBool(const JSONValue& value, bool& out) {
    const auto* flag = value.boolPayload();
    if (!flag) return false;
    out = *flag;
    return true;
}

} // namespace

StoreEntry StoreEntry::make(Fields f) {
    StoreEntry entry;
    entry.fileID = f.shortcode + "@" + f.version;
    entry.shortcode = std::move(f.shortcode);
    entry.identifier = std::move(f.identifier);
    entry.name = std::move(f.name);
    entry.description = std::move(f.description);
    entry.descriptions = std::move(f.descriptions);
    entry.names = std::move(f.names);
    entry.titles = std::move(f.titles);
    entry.version = std::move(f.version);
    entry.icon = std::move(f.icon);
    entry.downloadURL = std::move(f.downloadURL);
    entry.category = std::move(f.category);
    entry.sha256 = std::move(f.sha256);
    entry.size = f.size;
    entry.license = std::move(f.license);
    entry.upstream = std::move(f.upstream);
    entry.unlisted = f.unlisted;
    entry.origin = std::move(f.origin);
    entry.senseCategory = std::move(f.senseCategory);
    entry.intents = std::move(f.intents);
    return entry;
}

std::string StoreEntry::localizedName() const {
    return localizedName(currentLanguage());
}

std::string StoreEntry::localizedDescription() const {
    return localizedDescription(currentLanguage());
}

std::string StoreEntry::localizedName(std::string_view language) const {
    return localizedValue(names, language).value_or(name);
}

std::string StoreEntry::localizedDescription(std::string_view language) const {
    return localizedValue(descriptions, language).value_or(description);
}

// Unlike `localizedName` this does not put `name` in place of a missing translation, so the caller
// can tell the two cases apart.
std::optional<std::string> StoreEntry::storeName(std::string_view language) const {
    return localizedValue(names, language);
}

std::optional<std::string> StoreEntry::storeTitle(std::string_view title, std::string_view language) const {
    if (!titles) return std::nullopt;
    // The map's default comparison accepts only `std::string` keys, hence the copy.
    const auto found = titles->find(std::string(title));
    if (found == titles->end()) return std::nullopt;
    return localizedValue(found->second, language);
}

std::string StoreEntry::searchText() const {
    return searchText(currentLanguage());
}

std::string StoreEntry::searchText(std::string_view language) const {
    std::vector<std::string> parts{name};
    // The comparison is exact: a localized name that differs only in case is added as well.
    if (auto localized = localizedName(language); localized != name) parts.push_back(std::move(localized));
    parts.push_back(description);
    if (auto localized = localizedDescription(language); localized != description)
        parts.push_back(std::move(localized));
    // A missing category still adds an empty part to the joined text.
    parts.push_back(category.value_or(""));
    if (isDurAdor()) parts.emplace_back("durador");
    return Text::lowercased(Text::joined(parts, " "));
}

bool StoreEntry::isDurAdor() const {
    return origin && Text::lowercased(*origin) == "durador";
}

std::optional<IconSpec> StoreEntry::iconSpec() const {
    return icon ? IconSpec::parse(*icon) : std::nullopt;
}

std::optional<std::string> StoreEntry::upstreamURL() const {
    if (!upstream) return std::nullopt;
    const auto match = upstreamPattern().firstMatch(*upstream);
    if (!match || match->text() != *upstream) return std::nullopt;
    const std::string owner = match->texts[1].value_or("");
    const std::string repository = match->texts[2].value_or("");
    const std::string ref = match->texts[3].value_or("");
    const std::string path = match->texts[4].value_or("");
    // Programs that resolve URLs treat "." and ".." as steps within the path, so such a piece
    // would make the link lead somewhere other than it reads.
    if (isDotPiece(owner) || isDotPiece(repository) || isDotPiece(ref)) return std::nullopt;
    // The link already puts a slash after the ref; a second would leave an empty piece there.
    if (path.starts_with('/')) return std::nullopt;
    std::string_view rest = path;
    // Checks each piece of the path, the last one before leaving the loop: "src/../tool" is
    // refused at its second piece, while "src/..tool" passes.
    while (true) {
        const auto slash = rest.find('/');
        if (isDotPiece(rest.substr(0, slash))) return std::nullopt;
        if (slash == std::string_view::npos) break;
        rest.remove_prefix(slash + 1);
    }
    return "https://" + std::string(kSourceHost) +
           encodedPath("/" + owner + "/" + repository + "/tree/" + ref + "/" + path);
}

// An optional that is present but empty is written as an empty object, list or string, and so
// stays distinct from an absent one when read back.
JSONValue StoreEntry::toJSON() const {
    JSONValue::Object object;
    object.emplace("fileID", fileID);
    object.emplace("shortcode", shortcode);
    if (identifier) object.emplace("identifier", *identifier);
    object.emplace("name", name);
    object.emplace("description", description);
    if (descriptions) object.emplace("descriptions", textsJSON(*descriptions));
    if (names) object.emplace("names", textsJSON(*names));
    if (titles) {
        JSONValue::Object byTitle;
        for (const auto& [title, texts] : *titles)
            byTitle.emplace(title, textsJSON(texts));
        object.emplace("titles", std::move(byTitle));
    }
    object.emplace("version", version);
    if (icon) object.emplace("icon", *icon);
    object.emplace("downloadURL", downloadURL);
    if (category) object.emplace("category", *category);
    object.emplace("sha256", sha256);
    // `std::int64_t` is `long` on some platforms and `long long` on others; the cast settles on
    // one type for the constructor.
    object.emplace("size", JSONValue(static_cast<long long>(size)));
    object.emplace("license", license);
    if (upstream) object.emplace("upstream", *upstream);
    object.emplace("unlisted", unlisted);
    if (origin) object.emplace("origin", *origin);
    if (senseCategory) object.emplace("senseCategory", *senseCategory);
    if (intents) {
        JSONValue::Array list;
        for (const auto& intent : *intents)
            list.emplace_back(intent);
        object.emplace("intents", std::move(list));
    }
    return object;
}

std::optional<StoreEntry> StoreEntry::fromJSON(const JSONValue& json) {
    if (!json.objectPayload()) return std::nullopt;
    StoreEntry entry;
    // The chain stops at the first failure, and the half-filled entry is dropped below. When a
    // field is added, reading it as required makes caches written without it fail, while reading
    // it as optional keeps them readable.
    const bool read = readRequired(json, "fileID", entry.fileID, readText) &&
                      readRequired(json, "shortcode", entry.shortcode, readText) &&
                      readOptional(json, "identifier", entry.identifier, readText) &&
                      readRequired(json, "name", entry.name, readText) &&
                      readRequired(json, "description", entry.description, readText) &&
                      readOptional(json, "descriptions", entry.descriptions, readTexts) &&
                      readOptional(json, "names", entry.names, readTexts) &&
                      readOptional(json, "titles", entry.titles, readTitles) &&
                      readRequired(json, "version", entry.version, readText) &&
                      readOptional(json, "icon", entry.icon, readText) &&
                      readRequired(json, "downloadURL", entry.downloadURL, readText) &&
                      readOptional(json, "category", entry.category, readText) &&
                      readRequired(json, "sha256", entry.sha256, readText) &&
                      readRequired(json, "size", entry.size, readSize) &&
                      readRequired(json, "license", entry.license, readText) &&
                      readOptional(json, "upstream", entry.upstream, readText) &&
                      readRequired(json, "unlisted", entry.unlisted, readBool) &&
                      readOptional(json, "origin", entry.origin, readText) &&
                      readOptional(json, "senseCategory", entry.senseCategory, readText) &&
                      readOptional(json, "intents", entry.intents, readTextList);
    if (!read) return std::nullopt;
    return entry;
}

} // namespace velmo
