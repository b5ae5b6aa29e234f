#pragma once

// The JavaScript runtime the program runs on: hosts over the engine, and the script checks of the
// source transforms.
//
// Thread contract: immutable after construction; safe from any thread.

#include "Extension/JSHost.h"
#include "Platform/Pasteboard.h"

#include <memory>

namespace velmo {

class EngineRuntime : public JSRuntime {
public:
    // `pasteboard` is what scripts' pasteboard reads and writes reach; it must allow use from the
    // hosts' queues. None: scripts see an empty pasteboard that takes no writes.
    explicit EngineRuntime(std::shared_ptr<Platform::Pasteboard> pasteboard = nullptr)
        : pasteboard_(std::move(pasteboard)) {}

    // An EngineHost on its own serial queue.
    std::shared_ptr<JSHost> makeHost(const std::filesystem::path& directory, const std::string& identifier,
                                     const std::vector<std::string>& entitlements) const override;
    Expected<std::string, ExtensionLoadError> stripTypeScript(std::string_view text) const override;
    Expected<bool, ExtensionLoadError> isModule(std::string_view text) const override;

private:
    std::shared_ptr<Platform::Pasteboard> pasteboard_;
};

} // namespace velmo
