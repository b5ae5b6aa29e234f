#pragma once

// Where the program keeps its files. The data root (settings.json and Extensions) is either the
// local one in the user's data folder or the synced one in the cloud drive; the learning file, the case
// database and the store index cache always stay on this machine.
//
// Locations are plain paths: a folder and a file differ only in how they are used, so a folder is
// returned without a trailing slash.

#include "Base/Expected.h"
#include "Base/Files.h"
#include "Base/ProcessWide.h"

#include <filesystem>
#include <optional>

namespace velmo {

namespace VelmoPaths {

// $XDG_DATA_HOME/Velmo (default ~/.local/share/Velmo).
std::filesystem::path defaultDataRoot();
// The override when set, else ~/Library/Mobile Documents/com~apple~CloudDocs.
std::filesystem::path cloudDriveRoot();
// The cloud drive's root for the whole process, in place of the real one; nothing by default.
ProcessWide<std::optional<std::filesystem::path>>& cloudDriveRootOverride();
std::filesystem::path cloudDriveDataRoot();
bool isCloudDriveAvailable();
// Inside the cloud drive's root, or inside any container folder under a "Mobile Documents" folder.
bool isInsideCloudDrive(const std::filesystem::path& location);

std::filesystem::path extensionsURL(const std::filesystem::path& root);
std::filesystem::path settingsURL(const std::filesystem::path& root);
std::filesystem::path preCloudDriveBackupURL(const std::filesystem::path& root);

std::filesystem::path senseLearningURL();
// The case store's own default location (`SenseStore::defaultURL`).
std::filesystem::path senseDBURL();
// $XDG_CACHE_HOME/Velmo/store-index.json (default ~/.cache).
std::filesystem::path storeCacheURL();
// $XDG_CACHE_HOME/Velmo/iconify: downloaded Iconify icons, one "<set>--<name>.svg" each.
std::filesystem::path iconifyCacheFolder();

// Makes sure the folder exists. Outside the cloud drive every missing level is made. Inside, the
// container folder is never made: a missing one fails with ENOENT, the container's path and the
// localised "error.cloudDrive.unavailable" text; below an existing container each missing level is made
// on its own. Other failures carry the system's error.
Expected<void, FileError> ensureDirectory(const std::filesystem::path& folder);

} // namespace VelmoPaths

} // namespace velmo
