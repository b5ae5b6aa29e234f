/*
 * Turns the bytes of a store index into catalogue entries and decides which package addresses may
 * be fetched. The document is checked from the outside in: schema, then list, then element by
 * element, with one set of taken shortcodes shared along the list. An element that breaks a rule
 * yields nothing instead of an error. The address check is one of those element rules, and the
 * store client applies it again around each download.
 */
#include "Store/StoreIndexParser.h"

#include "Base/JSON.h"
#include "Base/Regex.h"

#include <set>

namespace velmo {

namespace {

// Built on first use and then shared; the language makes that initialisation thread-safe. The
// pattern has no anchors, so it has to be used through matchesWhole.
const Regex& shortcodePattern() {
    static const Regex pattern = *Regex::make(R"([A-Za-z0-9][A-Za-z0-9._-]*)");
    return pattern;
}

const Regex& versionPattern() {
    static const Regex pattern = *Regex::make(R"([A-Za-z0-9][A-Za-z0-9._+-]*)");
    return pattern;
}

const Regex& digestPattern() {
    static const Regex pattern = *Regex::make(R"([0-9a-f]{64})");
    return pattern;
}

// Needs a lowercase part, a hyphen and a second part before the extension:
// "my-tool-1.2.vizivaruzov" matches, "tool.vizivaruzov" does not.
const Regex& packageFilePattern() {
    static const Regex pattern = *Regex::make(R"([a-z0-9-]+-[A-Za-z0-9._+-]+\.vizivaruzov)");
    return pattern;
}

// A JSON number that is exactly a whole number within the 64-bit range. A size past that range
// would be rounded by any double, so it is no integer at all and drops its entry.
std::optional<std::int64_t> integerValue(const JSONValue& value) {
    const auto* integer = value.integerPayload();
    if (!integer) return std::nullopt;
    return *integer;
}

// A required key: present with the given type.
const std::string* requiredText(const JSONValue& raw, const char* key) {
    const auto* member = raw.member(key);
    return member ? member->stringPayload() : nullptr;
}

// An optional plain key: absent or null gives nothing; another type than text drops the entry.
bool optionalText(const JSONValue& raw, const char* key, std::optional<std::string>& out) {
    const auto* member = raw.member(key);
    if (!member || member->isNull()) return true;
    const auto* text = member->stringPayload();
    if (!text) return false;
    out = *text;
    return true;
}

// A number under "origin" just leaves that field unset, while the same number under "category"
// goes through optionalText and drops the entry.
std::optional<std::string> tolerantText(const JSONValue* value) {
    if (!value || !value->stringPayload()) return std::nullopt;
    return *value->stringPayload();
}

// {"de": "Hallo", "fr": 7} keeps only "de". An object without any text gives an empty map, not
// nothing, so tolerantTitles tests for emptiness itself.
std::optional<StoreEntry::LanguageTexts> tolerantTexts(const JSONValue* value) {
    if (!value || !value->objectPayload()) return std::nullopt;
    StoreEntry::LanguageTexts texts;
    for (const auto& [key, member] : *value->objectPayload())
        if (const auto* text = member.stringPayload()) texts.emplace(key, *text);
    return texts;
}

std::optional<StoreEntry::TitleTexts> tolerantTitles(const JSONValue* value) {
    if (!value || !value->objectPayload()) return std::nullopt;
    StoreEntry::TitleTexts titles;
    for (const auto& [title, member] : *value->objectPayload()) {
        auto texts = tolerantTexts(&member);
        if (texts && !texts->empty()) titles.emplace(title, std::move(*texts));
    }
    if (titles.empty()) return std::nullopt;
    return titles;
}

// Keeps first occurrences in their order: ["a", "", "a", 3, "b"] becomes a, b. A list with nothing
// usable gives nothing, not an empty vector.
std::optional<std::vector<std::string>> tolerantList(const JSONValue* value) {
    if (!value || !value->arrayPayload()) return std::nullopt;
    std::vector<std::string> list;
    std::set<std::string> seen;
    for (const auto& element : *value->arrayPayload()) {
        const auto* text = element.stringPayload();
        if (!text || text->empty() || !seen.insert(*text).second) continue;
        list.push_back(*text);
    }
    if (list.empty()) return std::nullopt;
    return list;
}

// One element of "extensions": nothing when it does not read as an entry or fails a rule.
std::optional<StoreEntry> makeEntry(const JSONValue& raw, std::set<std::string>& seen) {
    if (!raw.objectPayload()) return std::nullopt;
    const auto* shortcode = requiredText(raw, "shortcode");
    const auto* name = requiredText(raw, "name");
    const auto* description = requiredText(raw, "description");
    const auto* version = requiredText(raw, "version");
    const auto* download = requiredText(raw, "download");
    const auto* sha256 = requiredText(raw, "sha256");
    const auto* license = requiredText(raw, "license");
    const auto* sizeValue = raw.member("size");
    const auto sizeRead = sizeValue ? integerValue(*sizeValue) : std::nullopt;
    if (!sizeRead) return std::nullopt;
    const std::int64_t size = *sizeRead;
    const auto* unlistedValue = raw.member("unlisted");
    const bool* unlisted = unlistedValue ? unlistedValue->boolPayload() : nullptr;
    // The pointers are tested here, before any of them is followed below. A missing "unlisted"
    // does not count as false; it drops the entry.
    if (!shortcode || !name || !description || !version || !download || !sha256 || !license || !unlisted)
        return std::nullopt;
    StoreEntry::Fields fields;
    if (!optionalText(raw, "identifier", fields.identifier) ||
        !optionalText(raw, "category", fields.category) || !optionalText(raw, "icon", fields.icon) ||
        !optionalText(raw, "upstream", fields.upstream))
        return std::nullopt;

    // The pattern alone would let "a..b" through, so a double dot is refused separately.
    if (!shortcodePattern().matchesWhole(*shortcode) || shortcode->find("..") != std::string::npos)
        return std::nullopt;
    if (!versionPattern().matchesWhole(*version)) return std::nullopt;
    if (name->empty() || size <= 0 || license->empty()) return std::nullopt;
    if (!digestPattern().matchesWhole(*sha256)) return std::nullopt;
    if (!StoreIndexParser::isAllowedDownload(*download)) return std::nullopt;
    // Comes after the other checks because insert claims the shortcode. Placed earlier, a broken
    // element would block a later good one with the same shortcode; here the first to pass wins.
    if (!seen.insert(*shortcode).second) return std::nullopt;

    fields.shortcode = *shortcode;
    fields.name = *name;
    fields.description = *description;
    fields.version = *version;
    fields.downloadURL = *download;
    fields.sha256 = *sha256;
    fields.size = size;
    fields.license = *license;
    fields.unlisted = *unlisted;
    fields.origin = tolerantText(raw.member("origin"));
    fields.senseCategory = tolerantText(raw.member("senseCategory"));
    fields.descriptions = tolerantTexts(raw.member("descriptions"));
    fields.names = tolerantTexts(raw.member("names"));
    fields.titles = tolerantTitles(raw.member("titles"));
    fields.intents = tolerantList(raw.member("intents"));
    return StoreEntry::make(std::move(fields));
}

// Decodes one pass: "%41" becomes 4 * 16 + 1 = 65, the letter A. A plus sign stays as it is, since
// versions may contain one. Escapes such as "%4" at the end or "%4G" give nothing.
std::optional<std::string> percentDecoded(std::string_view text) {
    std::string result;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            result += text[i];
            continue;
        }
        if (i + 2 >= text.size()) return std::nullopt;
        const auto digit = [](char c) -> int {
            if (c >= '0' && c <= '9') return c - '0';
            if (c >= 'a' && c <= 'f') return c - 'a' + 10;
            if (c >= 'A' && c <= 'F') return c - 'A' + 10;
            return -1;
        };
        const int high = digit(text[i + 1]), low = digit(text[i + 2]);
        if (high < 0 || low < 0) return std::nullopt;
        result += static_cast<char>(high * 16 + low);
        i += 2;
    }
    return result;
}

} // namespace

namespace StoreIndexParser {

Expected<std::vector<StoreEntry>, StoreError> parse(std::string_view bytes) {
    const auto json = JSON::read(bytes);
    if (!json || !json->objectPayload()) return unexpected(StoreError::formatChanged());
    const auto* schemaValue = json->member("schema");
    std::optional<std::int64_t> schema;
    if (schemaValue && !schemaValue->isNull()) {
        schema = integerValue(*schemaValue);
        if (!schema) return unexpected(StoreError::formatChanged());
    }
    if (!schema || *schema <= 0) return unexpected(StoreError::formatChanged());
    // The schema is judged before the list, so a newer index with another layout is reported by
    // its number and not as unreadable. With supportedSchema at 1, a 2 ends here; 0 or a missing
    // key has already failed above.
    if (*schema > supportedSchema) return unexpected(StoreError::unsupportedSchema(*schema));

    const auto* extensions = json->member("extensions");
    if (!extensions || !extensions->arrayPayload()) return unexpected(StoreError::formatChanged());
    std::vector<StoreEntry> entries;
    std::set<std::string> seen;
    for (const auto& element : *extensions->arrayPayload())
        if (auto entry = makeEntry(element, seen)) entries.push_back(std::move(*entry));
    // An empty list is a valid, empty catalogue. Three elements that all fail count as a changed
    // format, so the client keeps its older catalogue instead of replacing it with nothing.
    if (entries.empty() && !extensions->arrayPayload()->empty())
        return unexpected(StoreError::formatChanged());
    return entries;
}

bool isAllowedDownload(std::string_view url) {
    if (!StoreEndpoint::isAllowed(url)) return false;
    const auto parts = StoreURLParts::parse(url);
    if (!parts || parts->query || parts->fragment) return false;
    // Decoded before splitting, so that an escaped slash separates too: a file part
    // "a%2Fb-1.vizivaruzov" makes five pieces and is refused. The pieces are views into this
    // string, which must outlive them.
    const auto path = percentDecoded(parts->path);
    if (!path) return false;
    std::vector<std::string_view> pieces;
    std::string_view rest = *path;
    while (true) {
        const auto slash = rest.find('/');
        pieces.push_back(rest.substr(0, slash));
        if (slash == std::string_view::npos) break;
        rest.remove_prefix(slash + 1);
    }
    // The leading slash makes the first piece empty: "/velmo-extensions/dl/tool-1.vizivaruzov"
    // gives "", "velmo-extensions", "dl" and the file name.
    if (pieces.size() != 4 || !pieces[0].empty() || pieces[1] != "velmo-extensions" || pieces[2] != "dl")
        return false;
    for (const auto piece : pieces)
        if (piece == "." || piece == "..") return false;
    return packageFilePattern().matchesWhole(pieces[3]);
}

} // namespace StoreIndexParser

} // namespace velmo
