#pragma once

// Turns the bytes of a YAML, JSON or property-list extension configuration into one ConfigValue
// tree, through the reader of its format. Every failure is ExtensionLoadError::invalid: the key
// "error.config.yamlNotUTF8", or "error.config.yamlParse", "error.config.jsonParse" or
// "error.config.plistParse" with the reader's description of the problem as the one argument; no
// partial value is returned. Pure functions, safe on any thread.

#include "Base/Expected.h"
#include "Extension/ConfigValue.h"
#include "Extension/ExtensionLoadError.h"

#include <cstddef>
#include <optional>
#include <string_view>

namespace velmo {

enum class ConfigFormat { yaml, json, plist };

// "yaml", "json", "plist"; only these lower-case words make a format.
std::optional<ConfigFormat> configFormatFromRaw(std::string_view raw);
std::string_view rawValue(ConfigFormat format);

namespace ConfigParser {

// Bounds on what a configuration may expand to, whatever its format: containers nested deeper
// than this, and YAML documents or binary property lists whose aliases or shared references
// expand to more nodes, or to more text bytes beyond the configuration's own size, are refused
// as unreadable rather than exhausting the stack or memory. Real configurations stay far below
// all three.
inline constexpr std::size_t maxNestingDepth = 256;
inline constexpr std::size_t maxExpandedNodes = 1'000'000;
inline constexpr std::size_t maxExpandedTextBytes = 64 * 1024 * 1024;

Expected<ConfigValue, ExtensionLoadError> parse(std::string_view bytes, ConfigFormat format);
Expected<ConfigValue, ExtensionLoadError> parseYAML(std::string_view text);

} // namespace ConfigParser

} // namespace velmo
