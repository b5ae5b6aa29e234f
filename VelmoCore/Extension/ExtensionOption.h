#pragma once

// One setting an extension declares, shown on the extension's settings page.

#include "Extension/OptionValue.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmo {

struct ExtensionOption {
    // string: a text field; boolean: a switch; multiple: a choice list; secret: a concealed field
    // whose value lives in the keychain vault; password: no input and no value; heading: the
    // label alone.
    enum class Kind { string, boolean, multiple, secret, password, heading };
    static constexpr std::array<Kind, 6> allKinds = {Kind::string, Kind::boolean,  Kind::multiple,
                                                     Kind::secret, Kind::password, Kind::heading};
    // Exact, case-sensitive: callers lower-case first where the configuration is case-insensitive.
    static std::optional<Kind> kindFromRaw(std::string_view raw);

    ExtensionOption(std::string identifier, Kind kind, std::string label)
        : identifier(std::move(identifier)), kind(kind), label(std::move(label)) {}

    std::string identifier; // the option's key within its extension
    Kind kind;
    std::string label;
    std::optional<std::string> description;
    std::optional<OptionValue> defaultValue;
    std::vector<std::string> values;      // the choices of a multiple option
    std::vector<std::string> valueLabels; // shown for the choices, in the order of `values`
    bool multiline = false;               // a string option edited over several lines
    bool allowNone = false;               // a multiple option that also offers an empty choice

    // Field by field; texts compare by canonical equivalence.
    friend bool operator==(const ExtensionOption& a, const ExtensionOption& b);
};

std::string_view rawValue(ExtensionOption::Kind kind);

} // namespace velmo
