#pragma once

// The cloud drive that may hold the data root: asking it to bring a file that is not on this
// device yet.

#include <filesystem>
#include <optional>
#include <string>

namespace velmo {

namespace Platform {

class CloudDrive {
public:
    virtual ~CloudDrive() = default;
    // Asks the drive to download the item. Gives the failure's description, or nothing when the
    // request was accepted.
    virtual std::optional<std::string> startDownloading(const std::filesystem::path& item) = 0;
};

} // namespace Platform

} // namespace velmo
