#pragma once

#include <string>
#include <utility>

namespace velmo {

// Why a folder or text cannot be read as an extension.
struct ExtensionLoadError {
    enum class Kind { invalid, noConfig };
    Kind kind = Kind::invalid;
    std::string message; // complete and localised; empty for noConfig

    static ExtensionLoadError invalid(std::string message) { return {Kind::invalid, std::move(message)}; }
    static ExtensionLoadError noConfig() { return {Kind::noConfig, {}}; }

    // The message, or for noConfig the text of "error.extension.noConfig" in the interface
    // language at the moment of asking.
    std::string description() const;

    friend bool operator==(const ExtensionLoadError&, const ExtensionLoadError&) = default;
};

} // namespace velmo
