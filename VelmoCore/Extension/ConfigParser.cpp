/*
 * Picks the reader for a format and passes each reader's result through one helper, so success and
 * refusal take the same shape whatever the format. Only a complete generic tree goes on to
 * ConfigValue::fromAny, which makes keys canonical and settles duplicates.
 */
#include "Extension/ConfigParser.h"

#include "Base/RawNames.h"
#include "Base/Text.h"
#include "Extension/AnyValue.h"
#include "Extension/ConfigJSONReader.h"
#include "Extension/ConfigPlistReader.h"
#include "Extension/ConfigYAMLReader.h"

#include <string>
#include <utility>

namespace velmo {

namespace {

// A new format needs a row here, with the count raised, and its own case in parse, or parse falls
// through to YAML.
constexpr RawNameTable<ConfigFormat, 3> configFormatNames = {{
    {ConfigFormat::yaml, "yaml"},
    {ConfigFormat::json, "json"},
    {ConfigFormat::plist, "plist"},
}};

// A reader's tree as a configuration, or its refusal as the format's error with the reader's
// description as the one argument.
Expected<ConfigValue, ExtensionLoadError> configuration(Expected<AnyValue, std::string> tree,
                                                        std::string_view errorKey) {
    if (!tree) {
        return unexpected(
            ExtensionLoadError::invalid(std::string(errorKey), {ErrorArg(std::move(tree).error())}));
    }
    // Moving the tree selects the fromAny overload that takes texts out of it instead of copying
    // them.
    return ConfigValue::fromAny(std::move(*tree));
}

} // namespace

std::optional<ConfigFormat> configFormatFromRaw(std::string_view raw) {
    return RawNames::valueOf(configFormatNames, raw);
}

std::string_view rawValue(ConfigFormat format) {
    return RawNames::nameOf(configFormatNames, format);
}

namespace ConfigParser {

Expected<ConfigValue, ExtensionLoadError> parse(std::string_view bytes, ConfigFormat format) {
    switch (format) {
    case ConfigFormat::yaml:
        // Checked here and not in parseYAML, so a direct caller of parseYAML never gets this key.
        if (!Text::isValidUTF8(bytes))
            return unexpected(ExtensionLoadError::invalid("error.config.yamlNotUTF8"));
        return parseYAML(bytes);
    case ConfigFormat::json:
        return configuration(ConfigJSONReader::read(bytes), "error.config.jsonParse");
    case ConfigFormat::plist:
        return configuration(ConfigPlistReader::read(bytes), "error.config.plistParse");
    }
    // Reached only by a value outside the three enumerators, as each case returns.
    return parseYAML(bytes);
}

Expected<ConfigValue, ExtensionLoadError> parseYAML(std::string_view text) {
    return configuration(ConfigYAMLReader::read(text), "error.config.yamlParse");
}

} // namespace ConfigParser

} // namespace velmo
