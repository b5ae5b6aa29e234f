/*
 * Logs each requested path under the lock before answering with the current failure, so a refused
 * download is recorded too and setting a failure affects later requests only.
 */
#include "Platform/Sim/SimCloudDrive.h"

namespace velmo {

namespace Platform {

std::optional<std::string> SimCloudDrive::startDownloading(const std::filesystem::path& item) {
    MutexLock guard(lock_);
    requests_.push_back(item);
    return failure_;
}

void SimCloudDrive::setFailure(std::optional<std::string> failure) {
    MutexLock guard(lock_);
    failure_ = std::move(failure);
}

std::vector<std::filesystem::path> SimCloudDrive::requests() const {
    MutexLock guard(lock_);
    return requests_;
}

} // namespace Platform

} // namespace velmo
