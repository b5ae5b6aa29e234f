#include "Linux/LinuxCloudDrive.h"

namespace Platform {

std::optional<std::string> LinuxCloudDrive::startDownloading(const std::filesystem::path& item) {
    return "no iCloud Drive client on this system: " + item.string();
}

}  // namespace Platform
