#pragma once

// A package folder built by a test, with a host over it whose queues run when the test says so.

#include "Base/Files.h"
#include "Support/EngineTesting.h"
#include "Support/TemporaryFolder.h"

#include <filesystem>
#include <string>

namespace velmo {

struct ModulePackage {
    TemporaryFolder folder;
    Time::FakeClock clock;
    std::shared_ptr<ManualQueue> queue = std::make_shared<ManualQueue>(clock);
    std::shared_ptr<ManualQueue> timeouts = std::make_shared<ManualQueue>(clock);
    std::shared_ptr<EngineHost> host = EngineHost::make(folder.path() / "package", "com.example.modules", {},
                                                        {queue, timeouts, &clock, queue});
    PrintedTexts printed;

    ModulePackage() {
        std::filesystem::create_directories(folder.path() / "package");
        host->setOnPrint(printed.handler());
    }

    std::filesystem::path root() const { return folder.path() / "package"; }

    // Writes a file of the package (folders made as needed).
    void write(const std::string& path, std::string_view bytes) const {
        const auto file = root() / path;
        std::filesystem::create_directories(file.parent_path());
        if (!Files::writeAtomically(file, bytes)) std::abort();
    }

    // Evaluates on the host queue; the completion value, or the failure's description.
    std::string evaluate(const std::string& source) {
        std::optional<Expected<std::optional<JSONValue>, JSHostError>> result;
        queue->async([&] { result.emplace(host->evaluate(source)); });
        queue->runAll();
        if (!*result) return "error: " + result->error().description();
        if (!**result) return "<none>";
        if (const std::string* text = (**result)->stringPayload()) return *text;
        return "<not a text>";
    }
};

} // namespace velmo
