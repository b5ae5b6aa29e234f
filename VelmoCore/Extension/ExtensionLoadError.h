#pragma once

#include "Base/Format.h"

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace velmo {

// A key of the localised tables with the values that fill it, standing as one argument of an error
// message: it is made into text together with that message, in the same language.
struct NestedKey {
    std::string key;
    std::vector<FormatArg> args;
    friend bool operator==(const NestedKey&, const NestedKey&) = default;
};

// A value as the formatter takes it, or a nested key.
using ErrorArg = std::variant<std::string, std::int64_t, std::uint64_t, double, NestedKey>;

// Why a folder or text cannot be read as an extension. The error keeps what went wrong, not its
// text: the readers that raise it stay pure, and the text follows the interface language of the
// moment it is shown.
struct ExtensionLoadError {
    enum class Kind { invalid, noConfig };
    Kind kind = Kind::invalid;
    // For invalid: the key of the message in the localised tables and the values that fill it
    // (a text among them is shown as it is, a nested key as its own text). A finished text has no
    // key and is the one argument. Both empty for noConfig.
    std::string key;
    std::vector<ErrorArg> args;

    static ExtensionLoadError invalid(std::string key, std::vector<ErrorArg> args = {});
    // An invalid error whose message is already a finished text (composed of other texts, or from
    // elsewhere). It is shown unchanged, never used as a format.
    static ExtensionLoadError invalidText(std::string text);
    static ExtensionLoadError noConfig();

    // The message in the interface language at the moment of asking: the key's text filled with
    // the arguments, the finished text, or for noConfig the text of "error.extension.noConfig".
    std::string description() const;

    friend bool operator==(const ExtensionLoadError&, const ExtensionLoadError&) = default;
};

} // namespace velmo
