#pragma once

#include "CloudDrive.h"

#include <mutex>
#include <vector>

namespace velmo {

namespace Platform {

// Records every request; answers with the scripted failure when one is set.
class SimCloudDrive : public CloudDrive {
public:
    std::optional<std::string> startDownloading(const std::filesystem::path& item) override;

    void setFailure(std::optional<std::string> failure);
    std::vector<std::filesystem::path> requests() const;

private:
    mutable std::mutex lock_;
    std::vector<std::filesystem::path> requests_;
    std::optional<std::string> failure_;
};

} // namespace Platform

} // namespace velmo
