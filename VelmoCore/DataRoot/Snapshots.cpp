// Snapshots of the local data root: taking one before the local data is emptied or overwritten,
// thinning out old ones, finding the newest and restoring it.

#include "Base/Numbers.h"
#include "DataRoot/DataRootMigrator.h"
#include "Settings/SettingsMerge.h"
#include "Settings/VelmoPaths.h"

#include <system_error>

namespace velmo {

namespace DataRootMigrator {

namespace fs = std::filesystem;

namespace {

bool snapshotItemExists(const fs::path& item) {
    std::error_code error;
    return fs::exists(fs::symlink_status(item, error));
}

std::vector<std::string> listedNames(const fs::path& folder) {
    return Files::names(folder).value_or(std::vector<std::string>{});
}

// The newest of the names that carry a time for the prefixes; the first listed on equal times.
std::optional<std::string> newest(const std::vector<std::string>& names,
                                  const std::vector<std::string_view>& prefixes) {
    std::optional<std::string> best;
    std::int64_t bestTime = 0;
    for (const std::string& name : names) {
        auto time = snapshotTime(name, prefixes);
        if (!time || (best && *time <= bestTime)) continue;
        best = name;
        bestTime = *time;
    }
    return best;
}

// A settings file read without changing it: its record, or the default record when it cannot be read.
VelmoSettings readOnly(const fs::path& file) {
    SettingsStore store(file);
    auto loaded = store.loadExternal();
    if (auto* settings = std::get_if<SettingsStore::Loaded>(&loaded)) return std::move(settings->settings);
    return VelmoSettings{};
}

} // namespace

std::optional<std::int64_t> snapshotTime(std::string_view name,
                                         const std::vector<std::string_view>& prefixes) {
    for (std::string_view prefix : prefixes) {
        if (!name.starts_with(prefix)) continue;
        if (auto time = Numbers::parseDecimalInt64(name.substr(prefix.size()))) return time;
    }
    return std::nullopt;
}

bool takeSnapshot(const fs::path& local, const std::string& kind, std::int64_t nowMs) {
    std::vector<fs::path> items;
    const fs::path extensions = VelmoPaths::extensionsURL(local);
    const fs::path settings = VelmoPaths::settingsURL(local);
    if (snapshotItemExists(extensions)) items.push_back(extensions);
    if (snapshotItemExists(settings)) items.push_back(settings);
    if (items.empty()) return true;
    if (items.size() == 1 && items.front() == extensions) {
        auto names = Files::names(extensions);
        if (!names || names->empty()) return true;
    }

    const fs::path snapshots = VelmoPaths::preICloudBackupURL(local);
    const std::string stamp = Numbers::decimalText(nowMs);
    std::string name = kind + "-" + stamp;
    if (kind == "enable" && listedNames(snapshots).empty()) name = "first-" + stamp;
    const fs::path snapshot = snapshots / name;
    std::error_code error;
    fs::create_directories(snapshot, error);
    if (error) return false;

    bool moved = true;
    for (const fs::path& item : items)
        if (!Files::moveItem(item, snapshot / item.filename())) moved = false;
    if (moved) pruneSnapshots(snapshots, nowMs);
    return moved;
}

void pruneSnapshots(const fs::path& snapshotFolder, std::int64_t nowMs) {
    for (const std::string& name : listedNames(snapshotFolder)) {
        auto time = snapshotTime(name, {"enable-"});
        if (!time) time = snapshotTime(name, {"disable-"});
        if (!time) continue;
        std::int64_t age = 0;
        // An age beyond the 64-bit range is as old (or as new) as can be.
        const bool old =
            __builtin_sub_overflow(nowMs, *time, &age) ? *time < 0 : age > snapshotKeepMilliseconds;
        if (!old) continue;
        std::error_code ignored;
        fs::remove_all(snapshotFolder / name, ignored);
    }
}

std::optional<fs::path> latestSnapshot(const fs::path& local) {
    const fs::path snapshots = VelmoPaths::preICloudBackupURL(local);
    const auto names = listedNames(snapshots);
    auto chosen = newest(names, {"enable-", "disable-"});
    if (!chosen) chosen = newest(names, {"first-"});
    if (!chosen) return std::nullopt;
    return snapshots / *chosen;
}

Result<std::optional<std::string>> restoreLatestSnapshot(const fs::path& local, const Context& context) {
    const auto snapshot = latestSnapshot(local);
    const fs::path localExtensions = VelmoPaths::extensionsURL(local);
    if (auto made = VelmoPaths::ensureDirectory(localExtensions); !made)
        return unexpected(MigrationError::copyFailed(made.error().description));
    if (snapshot) {
        const fs::path snapshotExtensions = VelmoPaths::extensionsURL(*snapshot);
        std::error_code error;
        if (fs::is_directory(snapshotExtensions, error))
            if (auto copied = copyExtensions(snapshotExtensions, localExtensions, context); !copied)
                return unexpected(copied.error());
    }

    SettingsStore localStore(VelmoPaths::settingsURL(local), *context.clock);
    std::optional<VelmoSettings> current;
    if (snapshotItemExists(localStore.url())) current = localStore.load();
    auto lay = [&](const VelmoSettings& under) {
        current = current ? SettingsMerge::merge(*current, under) : under;
    };
    if (snapshot && snapshotItemExists(VelmoPaths::settingsURL(*snapshot)))
        lay(readOnly(VelmoPaths::settingsURL(*snapshot)));
    if (const fs::path localOnly = local / localOnlySettingsName; snapshotItemExists(localOnly))
        lay(readOnly(localOnly));
    if (current)
        if (auto saved = localStore.save(*current); !saved) return unexpected(saveFailure(saved.error()));
    if (!snapshot) return std::optional<std::string>();
    return std::optional<std::string>(snapshot->filename().string());
}

} // namespace DataRootMigrator

} // namespace velmo
