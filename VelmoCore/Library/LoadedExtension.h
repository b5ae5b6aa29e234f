#pragma once

// The outcome of loading one extension folder, or one cloud placeholder of such a folder.

#include "Base/Expected.h"
#include "Extension/ExtensionLoadError.h"
#include "Extension/ExtensionPackage.h"

#include <cstdint>
#include <filesystem>
#include <utility>

namespace velmo {

struct LoadedExtension {
    LoadedExtension(std::filesystem::path directory, Expected<ExtensionPackage, ExtensionLoadError> result,
                    std::int64_t discardCountAtLoad, bool isSyncing)
        : directory(std::move(directory)), result(std::move(result)), discardCountAtLoad(discardCountAtLoad),
          isSyncing(isSyncing) {}

    // The extension folder; for a placeholder the folder it stands for.
    std::filesystem::path directory;
    Expected<ExtensionPackage, ExtensionLoadError> result;
    // The discard count of the package's host when the result was made (0 without a host), for
    // JSHost::isHealthy.
    std::int64_t discardCountAtLoad = 0;
    // The content is still downloading (or the library was closed during the load).
    bool isSyncing = false;

    const ExtensionPackage* package() const { return result.has_value() ? &result.value() : nullptr; }
};

} // namespace velmo
