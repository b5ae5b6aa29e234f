#pragma once

#include "CloudDrive.h"

namespace Platform {

// Linux has no iCloud Drive client: a download can never be started, and the request says so.
class LinuxCloudDrive : public CloudDrive {
public:
    std::optional<std::string> startDownloading(const std::filesystem::path& item) override;
};

}  // namespace Platform
