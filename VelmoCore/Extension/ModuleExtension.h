#pragma once

// The markers in which a module's exported JavaScript functions and regular expressions reach the
// configuration reader: a text that begins with U+0000 and a tag, which no string a module exports
// can begin with (the runtime strips leading U+0000 from exported strings).

#include "Base/Expected.h"
#include "Base/Regex.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace velmo {

class ConfigValue;

namespace ModuleExtension {

// U+0000, "zubfn:", then the function's index in the runtime's registry in decimal.
inline constexpr std::string_view functionPrefix{"\0zubfn:", 7};
// U+0000, "zubre:", then the JSON array [source, flags] of the expression.
inline constexpr std::string_view regexPrefix{"\0zubre:", 7};

// A module's expression that the regular-expression engine does not accept. The action that
// carries it is skipped; the rest of the package is read.
struct UnsupportedRegex {
    std::string source;
    std::string flags;

    // "error.module.regexConvert" filled with the source and the flags, in the interface language
    // at the moment of asking.
    std::string message() const;

    friend bool operator==(const UnsupportedRegex&, const UnsupportedRegex&) = default;
};

// The registry index of a function marker; nothing for any other value (or no value).
std::optional<std::int64_t> functionIndex(const ConfigValue* value);

// The compiled expression of an expression marker, with the flags "i", "m" and "s" as options and
// other flags ignored; nothing for any other value, or when the marker's JSON is not an array of
// exactly two texts.
Expected<std::optional<Regex>, UnsupportedRegex> regex(const ConfigValue* value);

} // namespace ModuleExtension

} // namespace velmo
