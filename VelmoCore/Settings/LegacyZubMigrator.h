#pragma once

// The one-time move of the data of the product's earlier name, at launch: the folder "Zub" becomes
// "Velmo" in the data folder and in the cloud drive's root, the snapshot folder inside the local one
// gets its current name, and the preferences the program still uses are copied from the old
// defaults domain. Nothing current is ever overwritten: when the new folder or a key already
// exists, the old one is left alone. Every message goes to the log with the source "migrate".
//
// No state of its own; called on the main thread, so it needs no lock.

#include "Base/Defaults.h"
#include "Base/VelmoLog.h"

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace velmo {

namespace LegacyZubMigrator {

inline constexpr const char* legacyFolderName = "Zub";
inline constexpr const char* newFolderName = "Velmo";
inline constexpr const char* legacyDefaultsDomain = "dev.local.zub";
// Set in the current domain once the preferences were copied (or there was nothing to copy).
inline constexpr const char* defaultsFlagKey = "didMigrateFromZub";
inline constexpr std::array<const char*, 7> defaultsKeys = {
    "ZubExtensionLibraryHostID",
    "zub.syncToICloud",
    "zub.syncPendingFinishEnable",
    "zub.appLanguage",
    "zub.wroteAppleLanguages",
    "zub.preAppleLanguages",
    "AppleLanguages",
};

// The result of one folder move.
struct Outcome {
    enum class Kind {
        failed,    // tried and failed; `failure` holds the system's description
        moved,     // the old folder now has the new name
        noOld,     // no old folder, or only the new one: nothing to do
        bothExist, // both exist: nothing touched
        skipped,   // the cloud drive's root is not an existing folder: nothing tried
    };
    Kind kind = Kind::noOld;
    std::string failure;

    static Outcome failedWith(std::string failure) { return {Kind::failed, std::move(failure)}; }
    static Outcome of(Kind kind) { return {kind, {}}; }
    friend bool operator==(const Outcome&, const Outcome&) = default;
};

// Copies the preferences, then, unless the earlier product is running, moves the local folder (in
// `appSupport`, else the user's data folder) and, when sync is on, the one in `driveRoot`.
void runAtLaunch(bool oldAppRunning, const std::optional<std::filesystem::path>& appSupport,
                 const std::filesystem::path& driveRoot, const std::string& legacySuite,
                 DefaultsStore& target, const std::optional<std::string>& targetDomain,
                 VelmoLog& log = VelmoLog::shared());

// Copies each of defaultsKeys that the domain `legacySuite` (read through `target`, which sees every
// domain of its folder) holds and the current domain lacks, once: afterwards the flag ends the copy for good.
// Nothing at all without a current domain name. Gives the keys copied. A change the store refuses is logged;
// a refused key is not counted.
std::vector<std::string> migrateDefaults(const std::string& legacySuite, DefaultsStore& target,
                                         const std::optional<std::string>& targetDomain,
                                         VelmoLog& log = VelmoLog::shared());

// Moves "Zub" to "Velmo" in `appSupport`; after a move, renames the snapshot folder inside it
// (quietly giving up when that fails).
Outcome migrateLocal(const std::filesystem::path& appSupport);
// Moves "Zub" to "Velmo" in `driveRoot`, or `skipped` when that is not an existing folder.
Outcome migrateCloudDrive(const std::filesystem::path& driveRoot);
// The one folder move behind both; never replaces anything.
Outcome moveFolder(const std::filesystem::path& oldFolder, const std::filesystem::path& newFolder);

} // namespace LegacyZubMigrator

} // namespace velmo
