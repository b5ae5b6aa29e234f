#pragma once

// The outcome of loading one extension folder, or one cloud placeholder of such a folder.

#include "Base/Expected.h"
#include "Extension/ExtensionLoadError.h"
#include "Extension/ExtensionPackage.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <utility>

namespace velmo {

struct LoadedExtension {
    using Result = Expected<ExtensionPackage, ExtensionLoadError>;

    LoadedExtension(std::filesystem::path directory, Result result, std::int64_t discardCountAtLoad,
                    bool isSyncing)
        : LoadedExtension(std::move(directory), std::make_shared<const Result>(std::move(result)),
                          discardCountAtLoad, isSyncing) {}
    // A result shared with the load cache, which never changes it: an unchanged folder's package
    // is handed out again without a copy.
    LoadedExtension(std::filesystem::path directory, std::shared_ptr<const Result> result,
                    std::int64_t discardCountAtLoad, bool isSyncing)
        : directory(std::move(directory)), discardCountAtLoad(discardCountAtLoad), isSyncing(isSyncing),
          result_(std::move(result)) {}

    // The extension folder; for a placeholder the folder it stands for.
    std::filesystem::path directory;
    // The discard count of the package's host when the result was made (0 without a host), for
    // JSHost::isHealthy.
    std::int64_t discardCountAtLoad = 0;
    // The content is still downloading (or the library was closed during the load).
    bool isSyncing = false;

    const Result& result() const { return *result_; }
    const ExtensionPackage* package() const { return result_->has_value() ? &result_->value() : nullptr; }

private:
    std::shared_ptr<const Result> result_;
};

} // namespace velmo
