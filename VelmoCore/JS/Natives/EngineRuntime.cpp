#include "JS/Natives/EngineRuntime.h"

#include "JS/Engine/EngineHost.h"
#include "JS/Engine/ScriptSyntax.h"
#include "JS/Natives/AllNatives.h"
#include "JS/Transform/ModuleTransform.h"
#include "JS/Transform/TSStripper.h"

namespace velmo {

std::shared_ptr<JSHost> EngineRuntime::makeHost(const std::filesystem::path& directory,
                                                const std::string& identifier,
                                                const std::vector<std::string>& entitlements) const {
    auto host = EngineHost::make(directory, identifier, entitlements, AllNatives::install);
    if (pasteboard_) host->desktop().setPasteboard(pasteboard_);
    return host;
}

Expected<std::string, ExtensionLoadError> EngineRuntime::stripTypeScript(std::string_view text) const {
    auto stripped = TSStripper::strip(text);
    if (!stripped) return stripped;
    // The result is checked in the form it will run in: a module after its rewrite to CommonJS,
    // an action script as it stands. Errors of the module tests are left to the caller's own.
    const auto module = ModuleTransform::isModule(*stripped);
    if (!module) return stripped;
    std::optional<std::int64_t> line;
    if (*module) {
        const auto rewritten = ModuleTransform::toCommonJS(*stripped);
        if (rewritten) line = ScriptSyntax::errorLine(*rewritten, ScriptSyntax::Goal::moduleBody);
    } else {
        line = ScriptSyntax::errorLine(*stripped, ScriptSyntax::Goal::actionScript);
    }
    if (line) return unexpected(ExtensionLoadError::invalid("error.ts.resultUnparseable", {*line}));
    return stripped;
}

Expected<bool, ExtensionLoadError> EngineRuntime::isModule(std::string_view text) const {
    return ModuleTransform::isModule(text);
}

} // namespace velmo
