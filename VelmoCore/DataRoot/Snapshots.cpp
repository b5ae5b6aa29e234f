// Snapshots of the local data root: taking one before the local data is emptied or overwritten,
// thinning out old ones, finding the newest and restoring it.

#include "Base/Numbers.h"
#include "DataRoot/DataRootMigrator.h"
#include "Settings/SettingsMerge.h"
#include "Settings/VelmoPaths.h"

#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <utility>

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

namespace {

constexpr std::string_view stagingPrefix = ".partial-";
constexpr const char* snapshotLogSource = "iCloud";

// The local root's items a snapshot takes, in the order they are moved.
std::vector<fs::path> snapshotItems(const fs::path& local) {
    std::vector<fs::path> items;
    for (const fs::path& item : {VelmoPaths::extensionsURL(local), VelmoPaths::settingsURL(local)})
        if (snapshotItemExists(item)) items.push_back(item);
    return items;
}

// Puts moved items back where they came from; true when all went back.
bool moveBack(const std::vector<std::pair<fs::path, fs::path>>& moved) {
    bool back = true;
    for (const auto& [original, staged] : moved)
        if (!Files::moveItem(staged, original)) back = false;
    return back;
}

void step(const Context& context) {
    if (context.afterStep) context.afterStep();
}

} // namespace

void recoverInterruptedSnapshots(const fs::path& local, const Context& context) {
    const fs::path snapshots = VelmoPaths::preCloudDriveBackupURL(local);
    for (const std::string& name : listedNames(snapshots)) {
        if (!name.starts_with(stagingPrefix)) continue;
        const std::string snapshotName = name.substr(stagingPrefix.size());
        if (!snapshotTime(snapshotName, {"first-", "enable-", "disable-"})) continue;
        const fs::path staging = snapshots / name;
        std::error_code error;
        if (!fs::is_directory(fs::symlink_status(staging, error))) continue;

        // An empty "Extensions" folder made since (a library opened over the root) holds nothing
        // to keep; any other item already staged under the same name, or a snapshot already under
        // the name, cannot be settled here, and nothing more is moved into the staging folder.
        std::vector<fs::path> items;
        bool complete = !snapshotItemExists(snapshots / snapshotName);
        for (const fs::path& item : complete ? snapshotItems(local) : std::vector<fs::path>{}) {
            if (!snapshotItemExists(staging / item.filename()))
                items.push_back(item);
            else if (item != VelmoPaths::extensionsURL(local) || ::rmdir(item.c_str()) != 0)
                complete = false;
        }
        for (const fs::path& item : complete ? items : std::vector<fs::path>{})
            if (!Files::moveItem(item, staging / item.filename())) complete = false;
        if (complete && listedNames(staging).empty()) {
            ::rmdir(staging.c_str());
            continue;
        }
        if (complete && Files::moveItem(staging, snapshots / snapshotName)) {
            context.log->write("끝나지 않은 스냅샷을 마저 만들었습니다: " + snapshotName, snapshotLogSource);
            continue;
        }
        context.log->write("끝나지 않은 스냅샷을 마치지 못해 숨긴 채 둡니다: " + name, snapshotLogSource);
    }
}

bool takeSnapshot(const fs::path& local, const std::string& kind, std::int64_t nowMs,
                  const Context& context) {
    recoverInterruptedSnapshots(local, context);
    const std::vector<fs::path> items = snapshotItems(local);
    const fs::path extensions = VelmoPaths::extensionsURL(local);
    if (items.empty()) return true;
    if (items.size() == 1 && items.front() == extensions) {
        auto names = Files::names(extensions);
        if (!names || names->empty()) return true;
    }

    const fs::path snapshots = VelmoPaths::preCloudDriveBackupURL(local);
    const std::string stamp = Numbers::decimalText(nowMs);
    std::string name = kind + "-" + stamp;
    if (kind == "enable" && listedNames(snapshots).empty()) name = "first-" + stamp;
    const fs::path snapshot = snapshots / name;
    const fs::path staging = snapshots / (std::string(stagingPrefix) + name);
    std::error_code error;
    fs::create_directories(snapshots, error);
    if (error || snapshotItemExists(snapshot) || ::mkdir(staging.c_str(), 0777) != 0) return false;
    step(context);

    // The snapshot appears by one rename once it holds every item, so that no crash can leave a
    // visible snapshot with only some of them.
    std::vector<std::pair<fs::path, fs::path>> moved;
    bool whole = true;
    for (const fs::path& item : items) {
        const fs::path staged = staging / item.filename();
        if (!Files::moveItem(item, staged)) {
            whole = false;
            break;
        }
        moved.emplace_back(item, staged);
        step(context);
    }
    if (whole && Files::moveItem(staging, snapshot)) {
        step(context);
        pruneSnapshots(snapshots, nowMs);
        return true;
    }
    // What cannot go back stays in the staging folder, which the next snapshot or restore finishes.
    if (moveBack(moved)) ::rmdir(staging.c_str());
    return false;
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
    const fs::path snapshots = VelmoPaths::preCloudDriveBackupURL(local);
    const auto names = listedNames(snapshots);
    auto chosen = newest(names, {"enable-", "disable-"});
    if (!chosen) chosen = newest(names, {"first-"});
    if (!chosen) return std::nullopt;
    return snapshots / *chosen;
}

Result<std::optional<std::string>> restoreLatestSnapshot(const fs::path& local, const Context& context) {
    recoverInterruptedSnapshots(local, context);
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
