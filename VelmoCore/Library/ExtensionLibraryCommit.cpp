// The commit: the staged package enters the root under a hidden commit name, the installed folders
// of the same identifier move to hidden backup names, one final move installs the package and the
// backups go last. Every step is a move that never replaces anything, so an interruption leaves
// only names the recovery understands, and a failure moves the backups back.

#include "Base/UUID.h"
#include "Library/ExtensionLibrary.h"
#include "Library/PlatformError.h"
#include "Settings/VelmoPaths.h"

#include <chrono>

namespace velmo {

namespace fs = std::filesystem;

namespace {

// Keeps the operation in the in-flight set from before the first move until the commit returns.
class InFlightOperation {
public:
    explicit InFlightOperation(std::string operation) : operation_(std::move(operation)) {
        inFlightSet().insert(operation_);
    }
    ~InFlightOperation() { inFlightSet().erase(operation_); }
    InFlightOperation(const InFlightOperation&) = delete;
    InFlightOperation& operator=(const InFlightOperation&) = delete;
    const std::string& operation() const { return operation_; }

private:
    std::string operation_;
};

bool itemExists(const fs::path& path) {
    std::error_code ignored;
    return fs::exists(fs::symlink_status(path, ignored));
}

// The installed name of a staged folder: its name without the package extension and without any
// leading "." (an installed package must never be hidden).
std::string committedBase(const fs::path& staged) {
    std::string name = staged.filename().string();
    if (hasPackageExtension(name)) {
        name.resize(name.size() - packageExtension.size());
    } else {
        name = staged.stem().string();
    }
    std::size_t visible = name.find_first_not_of('.');
    return visible == std::string::npos ? std::string("Extension") : name.substr(visible);
}

} // namespace

fs::path ExtensionLibrary::freeName(const fs::path& folder, const std::string& base) {
    fs::path candidate = folder / (base + ".zozuvidozi");
    for (int n = 2; itemExists(candidate); ++n)
        candidate = folder / (base + "-" + std::to_string(n) + ".zozuvidozi");
    return candidate;
}

void ExtensionLibrary::rollBack(const std::vector<std::pair<fs::path, fs::path>>& moved,
                                const fs::path& commitFolder) const {
    // A backup that cannot go back keeps its hidden name; the next recovery restores it.
    for (const auto& [original, backup] : moved)
        (void)Files::moveItem(backup, original);
    std::error_code ignored;
    fs::remove_all(commitFolder, ignored);
}

Expected<fs::path, ExtensionLoadError> ExtensionLibrary::commit(const StagedInstall& install) const {
    const fs::path staged = install.package.directory;
    if (!itemExists(staged)) return unexpected(ExtensionLoadError::invalid("error.install.stagingGone"));
    if (auto cloud = checkCloudState(); !cloud) return unexpected(cloud.error());
    if (auto made = VelmoPaths::ensureDirectory(root_); !made)
        return unexpected(LibraryErrors::platform(made.error()));

    InFlightOperation operation(LibraryUUID::make());
    const auto milliseconds =
        std::chrono::duration_cast<std::chrono::milliseconds>(clock->now().time_since_epoch()).count();
    const std::string tag = std::to_string(milliseconds) + "-" + hostID_ + "-" + operation.operation();
    const fs::path commitFolder = root_ / (".zub-commit-" + tag);

    if (auto moved = Files::moveItem(staged, commitFolder); !moved)
        return unexpected(
            ExtensionLoadError::invalid("error.install.moveFailed", {moved.error().description}));

    std::vector<std::pair<fs::path, fs::path>> moved;
    for (const auto& [folder, package] : installedPackages()) {
        if (!package || package->identifier != install.package.identifier) continue;
        const fs::path backup = root_ / (".zub-backup-" + tag + "--" + folder.filename().string());
        if (auto done = Files::moveItem(folder, backup); !done) {
            rollBack(moved, commitFolder);
            return unexpected(
                ExtensionLoadError::invalid("error.install.moveExistingFailed", {done.error().description}));
        }
        moved.emplace_back(folder, backup);
    }

    const fs::path final = freeName(root_, committedBase(staged));
    std::optional<ExtensionLoadError> failure;
    if (debugForceFinalRenameFailure) {
        failure = ExtensionLoadError::invalid("error.install.testForcedRename");
    } else if (auto renamed = Files::moveItem(commitFolder, final); !renamed) {
        failure = ExtensionLoadError::invalid("error.install.renameFailed", {renamed.error().description});
    }
    if (failure) {
        if (debugKeepBackupsOnFailure)
            return unexpected(ExtensionLoadError::invalid("error.install.testSkipRollback"));
        rollBack(moved, commitFolder);
        return unexpected(*failure);
    }
    std::error_code ignored;
    for (const auto& [original, backup] : moved)
        fs::remove_all(backup, ignored); // a backup left behind is deleted by the next recovery
    fs::remove_all(install.stagingRoot_, ignored);
    return final;
}

} // namespace velmo
