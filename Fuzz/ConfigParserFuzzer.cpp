// Feeds arbitrary bytes to the configuration reader. The first byte picks the format (YAML, JSON,
// property list, or all three on the rest of the bytes) and checks what must hold for every
// input: refusals are the format's `invalid` errors, accepted trees hold UTF-8 texts and NFC keys
// within the nesting bound, and every reading of every node is total.

#include "Base/Text.h"
#include "Extension/ConfigParser.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <variant>

using namespace velmo;

namespace {

void check(const ConfigValue& value, std::size_t depth) {
    if (depth > ConfigParser::maxNestingDepth + 1) std::abort();
    (void)value.stringValue();
    (void)value.intValue();
    (void)value.boolValue();
    (void)value.stringList();
    (void)value.isNullish();
    (void)value.localized({"ko-KR", "zh_Hant"});
    (void)value.hasLocalizedEntry({"de", "en"});
    if (!(value == value) && value.kind() != ConfigValue::Kind::floating &&
        value.kind() != ConfigValue::Kind::array && value.kind() != ConfigValue::Kind::dict) {
        std::abort();
    }
    if (const std::string* text = value.stringPayload()) {
        if (!Text::isValidUTF8(*text)) std::abort();
    }
    if (const auto* elements = value.arrayValue()) {
        for (const ConfigValue& element : *elements)
            check(element, depth + 1);
    }
    if (const auto* entries = value.dictValue()) {
        for (const auto& [key, element] : *entries) {
            // Keys are canonical, which leaves them in NFC. (Canonical forms are not fixed points:
            // "iD" becomes "id", which names "identifier"; and a blank joined by a combining mark
            // is no separator, so no character can be ruled out either.)
            if (!Text::isValidUTF8(key) || Text::nfc(key) != key) std::abort();
            if (value[key] != &element) std::abort();
            check(element, depth + 1);
        }
    }
}

void run(std::string_view bytes, ConfigFormat format) {
    auto result = ConfigParser::parse(bytes, format);
    if (!result) {
        // Refusals are the format's own error, with the reader's description when it has one.
        const ExtensionLoadError& error = result.error();
        if (error.kind != ExtensionLoadError::Kind::invalid) std::abort();
        if (error.key == "error.config.yamlNotUTF8") {
            if (format != ConfigFormat::yaml || !error.args.empty()) std::abort();
            return;
        }
        const std::string_view expectedKey = format == ConfigFormat::yaml   ? "error.config.yamlParse"
                                             : format == ConfigFormat::json ? "error.config.jsonParse"
                                                                            : "error.config.plistParse";
        const std::string* description =
            error.args.size() == 1 ? std::get_if<std::string>(&error.args.front()) : nullptr;
        if (error.key != expectedKey || !description || description->empty() ||
            !Text::isValidUTF8(*description))
            std::abort();
        return;
    }
    check(*result, 0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    switch (data[0] % 4) {
    case 0:
        run(bytes, ConfigFormat::yaml);
        break;
    case 1:
        run(bytes, ConfigFormat::json);
        break;
    case 2:
        run(bytes, ConfigFormat::plist);
        break;
    default:
        for (ConfigFormat format : {ConfigFormat::yaml, ConfigFormat::json, ConfigFormat::plist})
            run(bytes, format);
    }
    return 0;
}
