/*
 * Hands each request straight on: hosts come from EngineHost::make, type stripping from TSStripper
 * and the module check from ModuleTransform. Results and errors pass through unchanged, and
 * nothing is kept between calls.
 */
#include "JS/Engine/EngineRuntime.h"

#include "JS/Engine/EngineHost.h"
#include "JS/Transform/ModuleTransform.h"
#include "JS/Transform/TSStripper.h"

namespace velmo {

std::shared_ptr<JSHost> EngineRuntime::makeHost(const std::filesystem::path& directory,
                                                const std::string& identifier,
                                                const std::vector<std::string>& entitlements) const {
    return EngineHost::make(directory, identifier, entitlements);
}

Expected<std::string, ExtensionLoadError> EngineRuntime::stripTypeScript(std::string_view text) const {
    return TSStripper::strip(text);
}

Expected<bool, ExtensionLoadError> EngineRuntime::isModule(std::string_view text) const {
    return ModuleTransform::isModule(text);
}

} // namespace velmo
