#pragma once

// The JavaScript runtime the program runs on: hosts over the engine, and the script checks of the
// source transforms.
//
// Thread contract: stateless; safe from any thread.

#include "Extension/JSHost.h"

namespace velmo {

class EngineRuntime : public JSRuntime {
public:
    // An EngineHost on its own serial queue.
    std::shared_ptr<JSHost> makeHost(const std::filesystem::path& directory, const std::string& identifier,
                                     const std::vector<std::string>& entitlements) const override;
    Expected<std::string, ExtensionLoadError> stripTypeScript(std::string_view text) const override;
    Expected<bool, ExtensionLoadError> isModule(std::string_view text) const override;
};

} // namespace velmo
