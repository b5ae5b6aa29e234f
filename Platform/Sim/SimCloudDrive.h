#pragma once

#include "Base/Mutex.h"
#include "Platform/CloudDrive.h"

#include <vector>

namespace velmo {

namespace Platform {

// Records every request; answers with the scripted failure when one is set. Safe from any thread;
// the requests and the failure are guarded by lock_.
class SimCloudDrive : public CloudDrive {
public:
    std::optional<std::string> startDownloading(const std::filesystem::path& item) override;

    void setFailure(std::optional<std::string> failure);
    std::vector<std::filesystem::path> requests() const;

private:
    mutable Mutex lock_;
    std::vector<std::filesystem::path> requests_ GUARDED_BY(lock_);
    std::optional<std::string> failure_ GUARDED_BY(lock_);
};

} // namespace Platform

} // namespace velmo
