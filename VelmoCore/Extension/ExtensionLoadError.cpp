/*
 * Builds load errors as data and turns them into text only when description is called. A nested
 * key is resolved first, to plain text, and then fills the outer message like any other argument.
 */
#include "Extension/ExtensionLoadError.h"

#include "Locale/L10n.h"

#include <type_traits>
#include <utility>

namespace velmo {

namespace {

// A key without arguments is its text as written; only a key with arguments is a format.
std::string localised(const std::string& key, const std::vector<FormatArg>& args) {
    return args.empty() ? L10n::t(key) : L10n::f(key, args);
}

FormatArg shown(const ErrorArg& arg) {
    return std::visit(
        [](const auto& value) -> FormatArg {
            // A nested key holds formatter values, not further keys, so one level of resolving is
            // enough.
            if constexpr (std::is_same_v<std::decay_t<decltype(value)>, NestedKey>)
                return localised(value.key, value.args);
            else
                return value;
        },
        arg);
}

} // namespace

ExtensionLoadError ExtensionLoadError::invalid(std::string key, std::vector<ErrorArg> args) {
    return {Kind::invalid, std::move(key), std::move(args)};
}

ExtensionLoadError ExtensionLoadError::invalidText(std::string text) {
    return {Kind::invalid, {}, {ErrorArg(std::move(text))}};
}

ExtensionLoadError ExtensionLoadError::noConfig() {
    return {Kind::noConfig, {}, {}};
}

std::string ExtensionLoadError::description() const {
    switch (kind) {
    case Kind::invalid: {
        // An empty key marks a finished text. It is returned without passing through the
        // formatter, so a percent sign or brace in it stays as it is; a missing or non-text
        // argument gives an empty message.
        if (key.empty()) {
            const std::string* text = args.empty() ? nullptr : std::get_if<std::string>(&args.front());
            return text ? *text : std::string();
        }
        std::vector<FormatArg> shownArgs;
        for (const ErrorArg& arg : args)
            shownArgs.push_back(shown(arg));
        return localised(key, shownArgs);
    }
    case Kind::noConfig:
        return L10n::t("error.extension.noConfig");
    }
    return {};
}

} // namespace velmo
