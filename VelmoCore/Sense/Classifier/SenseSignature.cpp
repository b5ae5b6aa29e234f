/*
 * Reduces the facts about a selected text to a key string that can be compared, hashed and stored
 * as JSON. The constructor joins app, base language, length class and found kinds with "|",
 * replacing an unknown app or language by a placeholder so that each position stays filled.
 */
#include "Sense/Classifier/SenseSignature.h"

#include "Base/Text.h"

namespace velmo {

std::string SenseLocal::baseLanguage(const std::optional<std::string>& tag) {
    if (!tag) return {};
    const std::string& text = *tag;
    std::size_t start = 0;
    while (start < text.size()) {
        // Empty pieces are skipped, so "-_EN-us" gives "en", while "-_" runs off the end and gives
        // an empty string.
        std::size_t end = text.find_first_of("-_", start);
        if (end == std::string::npos) end = text.size();
        if (end > start) return Text::lowercased(std::string_view(text).substr(start, end - start));
        start = end + 1;
    }
    return {};
}

namespace {

std::string_view signatureLengthPart(std::int64_t chars) {
    // 12 is still "tiny", 13 and 40 are "short", 41 and 180 are "medium", and 181 is "long".
    if (chars < 13) return "tiny";
    if (chars <= 40) return "short";
    if (chars <= 180) return "medium";
    return "long";
}

} // namespace

SenseSignature::SenseSignature(const std::optional<std::string>& givenApp, const SenseSignatureFacts& facts) {
    app = givenApp && !givenApp->empty() ? *givenApp : "?";
    std::string language = SenseLocal::baseLanguage(facts.language);
    if (language.empty()) language = "und";

    std::vector<std::string> kinds;
    // The kinds are tested in a fixed order, so the same findings produce the same key. Changing
    // the order or a name would stop new keys from matching stored ones.
    if (facts.dates + facts.datePhrases > 0) kinds.emplace_back("date");
    if (facts.urls > 0) kinds.emplace_back("url");
    if (facts.emails > 0) kinds.emplace_back("email");
    if (facts.phones > 0) kinds.emplace_back("phone");
    if (facts.addresses > 0) kinds.emplace_back("address");
    if (facts.amounts > 0) kinds.emplace_back("amount");
    if (facts.quantities > 0) kinds.emplace_back("unit");
    if (facts.timeZones > 0) kinds.emplace_back("zone");
    if (facts.colors > 0) kinds.emplace_back("color");
    if (facts.tracking > 0) kinds.emplace_back("tracking");
    if (!facts.looksLike.empty()) {
        // Only the best shape counts, and it is added only if no kind of that name is listed.
        const std::string& shape = facts.looksLike.front();
        bool seen = false;
        for (const std::string& kind : kinds)
            seen = seen || kind == shape;
        if (!seen) kinds.push_back(shape);
    }
    // No app, "de-AT", 40 characters, one URL and the shape "list" give "?|de|short|url+list".
    key = app + "|" + language + "|" + std::string(signatureLengthPart(facts.chars)) + "|" +
          Text::joined(kinds, "+");
}

JSONValue SenseSignature::json() const {
    return JSONValue(JSONValue::Object{{"app", app}, {"key", key}});
}

std::optional<SenseSignature> SenseSignature::fromJSON(const JSONValue& value) {
    const JSONValue* appValue = value.member("app");
    const JSONValue* keyValue = value.member("key");
    if (!appValue || !keyValue || !appValue->stringPayload() || !keyValue->stringPayload())
        return std::nullopt;
    return SenseSignature(*appValue->stringPayload(), *keyValue->stringPayload());
}

} // namespace velmo
