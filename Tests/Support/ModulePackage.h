#pragma once

// A package folder built by a test, with a manual host over it whose effect requests start on the
// host queue.

#include "Base/Files.h"
#include "Support/EngineTesting.h"
#include "Support/TemporaryFolder.h"

#include <filesystem>
#include <string>

namespace velmo {

// The folder comes first, so that it is there when the host is made and outlives it.
struct PackageFolder {
    TemporaryFolder folder;
};

struct ModulePackage : PackageFolder, ManualHost {
    ModulePackage() : ManualHost({folder.path() / "package", "com.example.modules", {}, true}) {
        std::filesystem::create_directories(root());
    }

    std::filesystem::path root() const { return folder.path() / "package"; }

    // Writes a file of the package (folders made as needed).
    void write(const std::string& path, std::string_view bytes) const {
        const auto file = root() / path;
        std::filesystem::create_directories(file.parent_path());
        if (!Files::writeAtomically(file, bytes)) std::abort();
    }

    // Evaluates on the host queue; the completion value as text, or the failure's description (in
    // place of the manual host's value).
    std::string evaluate(const std::string& source) {
        auto result = ManualHost::evaluate(source);
        if (!result) return "error: " + result.error().description();
        if (!*result) return "<none>";
        if (const std::string* text = (*result)->stringPayload()) return *text;
        return "<not a text>";
    }
};

} // namespace velmo
