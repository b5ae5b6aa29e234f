#pragma once

// Files of a data root kept in iCloud Drive that are not on this machine yet: placeholder names
// ("." + name + ".icloud") and download requests.

#include "CloudDrive.h"
#include "Settings/VelmoLog.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace velmo {

namespace CloudFiles {

// The name a placeholder stands for: ".settings.json.icloud" gives "settings.json". Nothing for a
// name that is no placeholder, or whose target would be empty or ".".
std::optional<std::string> placeholderTarget(std::string_view name);

// Asks the drive to download the item (for a placeholder, the file it stands for in the same
// folder). A refusal is logged (to the shared log unless another is given) and otherwise ignored:
// callers look again later.
void requestDownload(const std::filesystem::path& item, Platform::CloudDrive& drive,
                     VelmoLog& log = VelmoLog::shared());
// The same through the process's drive.
void requestDownload(const std::filesystem::path& item);

// The drive the application uses, set once at start; until then (or after setting nothing) every
// request is refused as unavailable.
void setCloudDrive(std::shared_ptr<Platform::CloudDrive> drive);

} // namespace CloudFiles

} // namespace velmo
