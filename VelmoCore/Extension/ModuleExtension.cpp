#include "Extension/ModuleExtension.h"

#include "Base/JSON.h"
#include "Base/Numbers.h"
#include "Extension/ConfigValue.h"
#include "Locale/L10n.h"

namespace velmo {

namespace ModuleExtension {

std::string UnsupportedRegex::message() const {
    return L10n::f("error.module.regexConvert", {source, flags});
}

namespace {

// The text after `prefix` when the value is a text that begins with it.
std::optional<std::string_view> markerBody(const ConfigValue* value, std::string_view prefix) {
    if (!value) return std::nullopt;
    const std::string* text = value->stringPayload();
    if (!text || text->compare(0, prefix.size(), prefix) != 0) return std::nullopt;
    return std::string_view(*text).substr(prefix.size());
}

} // namespace

std::optional<std::int64_t> functionIndex(const ConfigValue* value) {
    auto body = markerBody(value, functionPrefix);
    if (!body) return std::nullopt;
    return Numbers::parseDecimalInt64(*body);
}

Expected<std::optional<Regex>, UnsupportedRegex> regex(const ConfigValue* value) {
    auto body = markerBody(value, regexPrefix);
    if (!body) return std::optional<Regex>();
    auto json = JSON::read(*body);
    if (!json) return std::optional<Regex>();
    const JSONValue::Array* parts = json->arrayPayload();
    if (!parts || parts->size() != 2) return std::optional<Regex>();
    const std::string* source = (*parts)[0].stringPayload();
    const std::string* flags = (*parts)[1].stringPayload();
    if (!source || !flags) return std::optional<Regex>();

    RegexOptions options;
    options.caseInsensitive = flags->find('i') != std::string::npos;
    options.anchorsMatchLines = flags->find('m') != std::string::npos;
    options.dotMatchesLineSeparators = flags->find('s') != std::string::npos;
    auto compiled = Regex::make(*source, options);
    if (!compiled) return unexpected(UnsupportedRegex{*source, *flags});
    return std::optional<Regex>(std::move(*compiled));
}

} // namespace ModuleExtension

} // namespace velmo
