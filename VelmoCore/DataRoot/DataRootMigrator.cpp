/*
 * Moves settings and extension packages between a local and a cloud data root, stopping at the
 * first failure and handing it back as a MigrationError. Both directions first insist that the
 * cloud root is fully on the disk and that its settings file can be read. Enabling fills the cloud
 * root while the local settings and packages stay in place; the caller then runs finishEnable,
 * which moves them into a snapshot. Disabling takes its snapshot before it writes, because it
 * fills the local root anew. Packages go through copyExtensions, and settings through
 * SettingsStore and SettingsMerge.
 */
#include "DataRoot/DataRootMigrator.h"

#include "Base/Text.h"
#include "Base/UUID.h"
#include "Library/ExtensionLibrary.h"
#include "Locale/L10n.h"
#include "Settings/SettingsMerge.h"
#include "Settings/VelmoPaths.h"

#include <cstdio>
#include <system_error>
#include <utility>

namespace velmo {

namespace DataRootMigrator {

namespace fs = std::filesystem;

MigrationError MigrationError::notDownloaded(std::int64_t count) {
    MigrationError error;
    error.kind = Kind::notDownloaded;
    error.count = count;
    return error;
}

// The kind keeps its default, copyFailed, and the key stays empty; that empty key is what makes
// reason() return the argument as finished text instead of looking it up.
MigrationError MigrationError::copyFailed(std::string text) {
    MigrationError error;
    error.reasonArgs.emplace_back(std::move(text));
    return error;
}

MigrationError MigrationError::copyFailedWith(std::string key, std::vector<FormatArg> args) {
    MigrationError error;
    error.reasonKey = std::move(key);
    error.reasonArgs = std::move(args);
    return error;
}

std::string MigrationError::reason() const {
    if (!reasonKey.empty()) return L10n::f(reasonKey, reasonArgs);
    // With no key, only a string in first place counts as the reason; an empty list or an argument
    // of another type gives an empty text.
    if (const auto* text = reasonArgs.empty() ? nullptr : std::get_if<std::string>(&reasonArgs.front()))
        return *text;
    return {};
}

std::string MigrationError::description() const {
    if (kind == Kind::notDownloaded) return L10n::f("error.migrate.notDownloaded", {count});
    return L10n::f("error.migrate.copyFailed", {reason()});
}

MigrationError saveFailure(const SettingsSaveError& error) {
    if (const auto* file = std::get_if<FileError>(&error))
        return MigrationError::copyFailed(file->description);
    switch (std::get<SettingsStoreError>(error)) {
    case SettingsStoreError::pendingCloudDownload:
        return MigrationError::copyFailedWith("error.settings.pendingDownload", {});
    case SettingsStoreError::corruptOriginalPreserved:
        return MigrationError::copyFailedWith("error.settings.corruptPreserved", {});
    case SettingsStoreError::unreadableOriginal:
        return MigrationError::copyFailedWith("error.settings.unreadable", {});
    }
    // A value that matches none of the cases still becomes a copy failure, with an empty reason.
    return MigrationError::copyFailed({});
}

namespace {

bool itemExists(const fs::path& item) {
    std::error_code error;
    // symlink_status does not follow links, so a dangling link counts as an item that is there. A
    // lookup that fails counts as absent.
    return fs::exists(fs::symlink_status(item, error));
}

// Refuses a settings file of the other root that cannot be taken over: anything but a readable
// regular file (a folder synced under the name, a file this user may not read). Nothing is written
// before this check passes.
Result<> requireReadableSettings(const fs::path& file) {
    std::error_code error;
    // A missing file fails here too, so callers ask itemExists first and skip this check when the
    // cloud root has no settings.
    if (!fs::is_regular_file(file, error))
        return unexpected(MigrationError::copyFailedWith("error.settings.readFailed", {}));
    // The bytes are dropped; reading them is the test, since the file type says nothing about
    // permission to read.
    if (auto bytes = Files::readAll(file); !bytes)
        return unexpected(MigrationError::copyFailed(bytes.error().description));
    return {};
}

std::vector<ExtensionPackage> readablePackages(const fs::path& extensions, const Context& context) {
    ExtensionLibrary library(extensions, Files::systemTemporaryFolder(), context.hostID, nullptr);
    library.log = context.log;
    library.clock = context.clock;
    std::vector<ExtensionPackage> packages;
    // Packages that could not be loaded come as empty entries and are passed over.
    for (auto& [folder, package] : library.installedPackages())
        if (package) packages.push_back(std::move(*package));
    return packages;
}

std::int64_t nowMilliseconds(const Context& context) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(context.clock->now().time_since_epoch())
        .count();
}

} // namespace

bool hasData(const fs::path& root, const DatalessTest& isDataless, const DownloadRequest& requestDownload) {
    const fs::path extensions = VelmoPaths::extensionsURL(root);
    // A dataless folder may hide its contents, so it counts as data without being listed. The root
    // is tested before "Extensions", and the search ends at the first such folder, so one download
    // at most is requested.
    for (const fs::path& folder : {root, extensions}) {
        if (!isDataless(folder)) continue;
        requestDownload(folder);
        return true;
    }
    std::error_code error;
    if (fs::exists(VelmoPaths::settingsURL(root), error) || fs::exists(root / ".settings.json.icloud", error))
        return true;
    auto names = Files::names(extensions);
    // A folder that is missing or cannot be listed counts as holding no packages.
    if (!names) return false;
    for (const std::string& name : *names) {
        const std::string lower = Text::asciiLowercased(name);
        if (!name.starts_with('.')) {
            if (lower.ends_with(".zozuvidozi")) return true;
            continue;
        }
        // Only hidden names get this far. ".Foo.zozuvidozi.icloud" stands for "Foo.zozuvidozi" and
        // counts as data; a placeholder whose target is itself hidden does not.
        if (!lower.ends_with(".zozuvidozi.icloud")) continue;
        auto target = CloudFiles::placeholderTarget(name);
        if (target && !target->starts_with('.')) return true;
    }
    return false;
}

Result<> requireDownloaded(const fs::path& root, const DatalessTest& isDataless) {
    const auto pending = CloudFiles::pendingItems(root, isDataless);
    if (pending.empty()) return {};
    // Every pending item is requested before the call fails, so one refusal starts all the
    // downloads a later attempt needs.
    for (const fs::path& item : pending)
        CloudFiles::requestDownload(item);
    return unexpected(MigrationError::notDownloaded(static_cast<std::int64_t>(pending.size())));
}

Result<> saveLocalOnly(const VelmoSettings& part, const fs::path& local) {
    SettingsStore store(local / localOnlySettingsName);
    // The stored part is loaded before saving so that its entries enter the merge; saving the new
    // part alone would drop them.
    const VelmoSettings kept = store.load();
    if (auto saved = store.save(SettingsMerge::merge(part, kept)); !saved)
        return unexpected(saveFailure(saved.error()));
    return {};
}

Result<> enable(const fs::path& local, const fs::path& cloud, Mode mode, const DatalessTest& isDataless,
                const Context& context) {
    if (auto ready = requireDownloaded(cloud, isDataless); !ready) return ready;
    const fs::path cloudExtensions = VelmoPaths::extensionsURL(cloud);
    // A link (or a file) where the cloud root's "Extensions" folder belongs would take every package
    // somewhere else: it is refused before anything is written, and the copies are made through the
    // folder opened here.
    auto openCloudExtensions = [&] { return Files::openFolderBeneath(cloud, cloudExtensions.filename()); };
    auto refused = [&](const FileError& error) {
        return unexpected(
            MigrationError::copyFailed(cloudExtensions.filename().string() + ": " + error.description));
    };
    // An existing item is opened before ensureDirectory runs, so a link under this name is refused
    // before anything is created. The folder is opened again below because it may only just have
    // been made, and that second descriptor is the one the copies go through.
    if (itemExists(cloudExtensions))
        if (auto opened = openCloudExtensions(); !opened) return refused(opened.error());
    if (auto made = VelmoPaths::ensureDirectory(cloudExtensions); !made)
        return unexpected(MigrationError::copyFailed(made.error().description));
    auto destination = openCloudExtensions();
    if (!destination) return refused(destination.error());
    // In this mode the work ends with a checked "Extensions" folder; packages and settings of both
    // roots are left alone.
    if (mode == Mode::useCloud) return {};

    if (auto copied =
            copyExtensions(VelmoPaths::extensionsURL(local), cloudExtensions, *destination, context);
        !copied)
        return copied;
    // Checked a second time because the cloud root can change while packages are being copied, and
    // the steps below read its packages and settings.
    if (auto ready = requireDownloaded(cloud, isDataless); !ready) return ready;

    // Read after the copy, so the list covers the packages the cloud root already had as well as
    // those just brought in. Their identifiers steer the split of the settings, and the packages
    // themselves steer the removal of secrets.
    const std::vector<ExtensionPackage> packages = readablePackages(cloudExtensions, context);
    std::set<std::string> known;
    for (const ExtensionPackage& package : packages)
        known.insert(package.identifier);

    const fs::path cloudSettingsFile = VelmoPaths::settingsURL(cloud);
    const bool cloudHasSettings = itemExists(cloudSettingsFile);
    if (cloudHasSettings)
        if (auto readable = requireReadableSettings(cloudSettingsFile); !readable) return readable;

    SettingsStore localStore(VelmoPaths::settingsURL(local), *context.clock);
    const auto split = SettingsMerge::splitLocalOnly(localStore.load(), known);
    // The device-only part is stored before the cloud file is written, so a failure here leaves
    // the cloud settings as they were.
    if (auto saved = saveLocalOnly(split.localOnly, local); !saved) return saved;

    SettingsStore cloudStore(cloudSettingsFile, *context.clock);
    const VelmoSettings merged =
        cloudHasSettings ? SettingsMerge::merge(cloudStore.load(), split.upload) : split.upload;
    // Secrets are removed from the merged result, not just from the local half, so those already
    // in the cloud settings pass through the same removal.
    if (auto saved = cloudStore.save(merged.removingSecrets(packages)); !saved)
        return unexpected(saveFailure(saved.error()));
    return {};
}

void finishEnable(const fs::path& local, const Context& context) {
    (void)takeSnapshot(local, "enable", nowMilliseconds(context), context);
}

Result<> disable(const fs::path& cloud, const fs::path& local, const DatalessTest& isDataless,
                 const Context& context) {
    if (auto ready = requireDownloaded(cloud, isDataless); !ready) return ready;
    const fs::path cloudSettingsFile = VelmoPaths::settingsURL(cloud);
    const bool cloudHasSettings = itemExists(cloudSettingsFile);
    // Checked before the local data goes into its snapshot, so that a settings file that cannot be
    // carried back leaves the local root untouched.
    if (cloudHasSettings)
        if (auto readable = requireReadableSettings(cloudSettingsFile); !readable) return readable;

    // From here on the local root is written to, so without a complete snapshot the switch stops.
    if (!takeSnapshot(local, "disable", nowMilliseconds(context), context))
        return unexpected(MigrationError::copyFailedWith("error.migrate.snapshotFailed", {}));

    const fs::path localExtensions = VelmoPaths::extensionsURL(local);
    std::error_code error;
    // The snapshot has moved "Extensions" away, so the folder is normally made anew; one that
    // already exists is no error.
    fs::create_directories(localExtensions, error);
    if (error) return unexpected(MigrationError::copyFailed(error.message()));

    if (cloudHasSettings) {
        const fs::path localSettingsFile = VelmoPaths::settingsURL(local);
        // The copy is made under a unique hidden name in the same folder, so the final rename
        // stays on one file system and "settings.json" never appears half written.
        const fs::path temporary = local / (".settings-" + LibraryUUID::make() + ".tmp");
        if (!fs::copy_file(cloudSettingsFile, temporary, fs::copy_options::none, error))
            return unexpected(MigrationError::copyFailed(error.message()));
        // After the snapshot this name is normally free; if a file stands there all the same,
        // rename replaces it in one step.
        if (itemExists(localSettingsFile)) {
            if (std::rename(temporary.c_str(), localSettingsFile.c_str()) != 0)
                return unexpected(MigrationError::copyFailed(std::generic_category().message(errno)));
        } else if (auto moved = Files::moveItem(temporary, localSettingsFile); !moved) {
            return unexpected(MigrationError::copyFailed(moved.error().description));
        }
        // Snapshots take only "Extensions" and "settings.json", so this file is still in place.
        // Its entries were split off when the cloud settings were written and have to be merged
        // back in.
        const fs::path localOnlyFile = local / localOnlySettingsName;
        if (itemExists(localOnlyFile)) {
            SettingsStore localStore(localSettingsFile, *context.clock);
            SettingsStore localOnlyStore(localOnlyFile, *context.clock);
            const VelmoSettings merged = SettingsMerge::merge(localStore.load(), localOnlyStore.load());
            if (auto saved = localStore.save(merged); !saved) return unexpected(saveFailure(saved.error()));
        }
    }
    // Packages come last, and their result is the result of the whole switch; by then the settings
    // are already in place.
    return copyExtensions(VelmoPaths::extensionsURL(cloud), localExtensions, context);
}

} // namespace DataRootMigrator

} // namespace velmo
