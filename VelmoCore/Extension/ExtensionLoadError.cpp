#include "Extension/ExtensionLoadError.h"

#include "Locale/L10n.h"

#include <utility>

namespace velmo {

ExtensionLoadError ExtensionLoadError::invalid(std::string key, std::vector<FormatArg> args) {
    return {Kind::invalid, std::move(key), std::move(args)};
}

ExtensionLoadError ExtensionLoadError::invalidText(std::string text) {
    return {Kind::invalid, {}, {FormatArg(std::move(text))}};
}

ExtensionLoadError ExtensionLoadError::noConfig() {
    return {Kind::noConfig, {}, {}};
}

std::string ExtensionLoadError::description() const {
    switch (kind) {
    case Kind::invalid:
        if (key.empty()) {
            const std::string* text = args.empty() ? nullptr : std::get_if<std::string>(&args.front());
            return text ? *text : std::string();
        }
        // A key without arguments is its text as written; only a key with arguments is a format.
        return args.empty() ? L10n::t(key) : L10n::f(key, args);
    case Kind::noConfig:
        return L10n::t("error.extension.noConfig");
    }
    return {};
}

} // namespace velmo
