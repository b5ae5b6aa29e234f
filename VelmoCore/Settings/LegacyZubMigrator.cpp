/*
 * Carries the settings and data folders of the older program over to the current names, with
 * `runAtLaunch` as the sequence that ties the steps together. Settings are copied key by key and
 * guarded by a stored flag, while folders are moved whole and guarded by whether the new folder
 * exists, so running it at each launch is harmless. The folder steps give their result as an
 * Outcome, which `runAtLaunch` turns into log lines. The settings come first because one of them
 * decides whether the cloud folder is handled at all.
 */
#include "Settings/LegacyZubMigrator.h"

#include "Base/Environment.h"
#include "Base/Files.h"
#include "Settings/VelmoPaths.h"

#include <system_error>

namespace velmo {

namespace LegacyZubMigrator {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view logSource = "migrate";
constexpr const char* legacySnapshotName = ".zub-before-icloud";
constexpr const char* syncKey = "zub.syncToICloud";

// Uses the overload with an error code, so a path that cannot be examined does not throw; the code
// itself is dropped.
bool itemExists(const fs::path& item) {
    std::error_code ignored;
    return fs::exists(item, ignored);
}

// `noOld` stays silent, so a launch with nothing to move adds no line to the log.
void logOutcome(VelmoLog& log, const std::string& label, const Outcome& outcome) {
    switch (outcome.kind) {
    case Outcome::Kind::moved:
        log.write(label + ": Zub → Velmo 폴더로 옮겼습니다", logSource);
        break;
    case Outcome::Kind::noOld:
        break;
    case Outcome::Kind::bothExist:
        log.write(label + ": Zub과 Velmo 폴더가 모두 있어 그대로 둡니다", logSource);
        break;
    case Outcome::Kind::skipped:
        log.write(label + ": iCloud Drive가 없어 건너뜁니다", logSource);
        break;
    case Outcome::Kind::failed:
        log.write(label + ": 폴더 이전 실패 — " + outcome.failure, logSource);
        break;
    }
}

} // namespace

// Gives the keys actually copied. If the old domain holds a and b of the listed keys and the
// current one already holds b, only a is copied and returned.
std::vector<std::string> migrateDefaults(const std::string& legacySuite, DefaultsStore& target,
                                         const std::optional<std::string>& targetDomain, VelmoLog& log) {
    std::vector<std::string> copied;
    // Without a target domain the flag stays unset, so a later launch that has one can still copy.
    if (!targetDomain || target.flag(defaultsFlagKey)) return copied;
    if (auto old = target.persistentDomain(legacySuite)) {
        auto current = target.persistentDomain(*targetDomain).value_or(JSONValue::Object{});
        for (const char* key : defaultsKeys) {
            auto value = old->find(key);
            if (value == old->end() || current.count(key)) continue;
            if (auto stored = target.set(key, value->second); !stored) {
                log.write(std::string("옛 설정을 가져오지 못했습니다(") + key +
                              "): " + stored.error().description,
                          logSource);
                continue;
            }
            copied.emplace_back(key);
        }
    }
    // Set even when the old domain does not exist, so later launches skip the lookup.
    if (auto stored = target.set(defaultsFlagKey, JSONValue(true)); !stored) {
        // Harmless to repeat: the copy never overwrites a key the current domain holds.
        log.write("옛 설정 이전 표시를 저장하지 못했습니다: " + stored.error().description, logSource);
    }
    return copied;
}

// Never merges: the move happens only when the old folder exists and the new one does not. Even an
// empty new folder gives `bothExist` and leaves the old data in place, so this must run before
// anything creates the new folder.
Outcome moveFolder(const fs::path& oldFolder, const fs::path& newFolder) {
    bool oldExists = itemExists(oldFolder);
    if (itemExists(newFolder))
        return Outcome::of(oldExists ? Outcome::Kind::bothExist : Outcome::Kind::noOld);
    if (!oldExists) return Outcome::of(Outcome::Kind::noOld);
    if (auto moved = Files::moveItem(oldFolder, newFolder); !moved) {
        return Outcome::failedWith(moved.error().description);
    }
    return Outcome::of(Outcome::Kind::moved);
}

// The snapshot folder lies inside the moved folder and is renamed only after a move made just now.
// Its own rename does not affect the outcome.
Outcome migrateLocal(const fs::path& appSupport) {
    auto outcome = moveFolder(appSupport / legacyFolderName, appSupport / newFolderName);
    if (outcome.kind == Outcome::Kind::moved) {
        auto root = appSupport / newFolderName;
        auto oldSnapshots = root / legacySnapshotName;
        auto snapshots = VelmoPaths::preCloudDriveBackupURL(root);
        // Quietly left as it is on failure: the old snapshots are only a safety copy.
        if (itemExists(oldSnapshots) && !itemExists(snapshots))
            static_cast<void>(Files::moveItem(oldSnapshots, snapshots));
    }
    return outcome;
}

Outcome migrateCloudDrive(const fs::path& driveRoot) {
    std::error_code ignored;
    // Without this check a missing drive would come out as `noOld`, which is not logged, instead
    // of `skipped`, which is.
    if (!fs::is_directory(driveRoot, ignored)) return Outcome::of(Outcome::Kind::skipped);
    return moveFolder(driveRoot / legacyFolderName, driveRoot / newFolderName);
}

void runAtLaunch(bool oldAppRunning, const std::optional<fs::path>& appSupport, const fs::path& driveRoot,
                 const std::string& legacySuite, DefaultsStore& target,
                 const std::optional<std::string>& targetDomain, VelmoLog& log) {
    // Runs even while the old program is open, since it only reads the old domain and writes to
    // the current one.
    auto copied = migrateDefaults(legacySuite, target, targetDomain, log);
    if (!copied.empty()) {
        log.write("옛 설정(dev.local.zub)에서 " + std::to_string(copied.size()) + "개 키를 가져왔습니다",
                  logSource);
    }
    if (oldAppRunning) {
        // Moving folders under a running copy would pull its data away while it writes; the move
        // happens at a later launch.
        log.write("옛 Zub이 실행 중이라 폴더 이전을 건너뜁니다 — Zub을 종료한 뒤 Velmo을 다시 실행하세요",
                  logSource);
        return;
    }
    // Without a folder from the caller, the data folder follows the XDG convention: XDG_DATA_HOME,
    // with .local/share as the fallback.
    auto dataFolder = appSupport ? *appSupport : Environment::xdgFolder("XDG_DATA_HOME", ".local/share");
    logOutcome(log, "local", migrateLocal(dataFolder));
    // Read after the copy above, so a switch copied from the old domain counts.
    if (target.flag(syncKey)) logOutcome(log, "iCloud", migrateCloudDrive(driveRoot));
}

} // namespace LegacyZubMigrator

} // namespace velmo
