#include "Extension/ExtensionLoadError.h"

#include "Settings/L10n.h"

namespace velmo {

std::string ExtensionLoadError::description() const {
    switch (kind) {
    case Kind::invalid:
        return message;
    case Kind::noConfig:
        return L10n::t("error.extension.noConfig");
    }
    return message;
}

} // namespace velmo
