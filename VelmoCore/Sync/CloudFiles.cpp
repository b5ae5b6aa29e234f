#include "Sync/CloudFiles.h"

#include "Base/Mutex.h"

namespace velmo {

namespace CloudFiles {
namespace {

constexpr std::string_view placeholderSuffix = ".icloud";

// Linux has no iCloud Drive client: unless a drive is named, every request is refused and the
// refusal logged.
class UnavailableCloudDrive : public Platform::CloudDrive {
public:
    std::optional<std::string> startDownloading(const std::filesystem::path&) override {
        return std::string("iCloud Drive is not available");
    }
};

// Safe from any thread; the drive is guarded by lock.
struct DriveBox {
    Mutex lock;
    std::shared_ptr<Platform::CloudDrive> drive GUARDED_BY(lock);
};

DriveBox& driveBox() {
    static DriveBox box;
    return box;
}

std::shared_ptr<Platform::CloudDrive> currentDrive() {
    auto& box = driveBox();
    MutexLock guard(box.lock);
    if (!box.drive) box.drive = std::make_shared<UnavailableCloudDrive>();
    return box.drive;
}

} // namespace

std::optional<std::string> placeholderTarget(std::string_view name) {
    if (name.empty() || name.front() != '.') return std::nullopt;
    if (name.size() < placeholderSuffix.size() ||
        name.substr(name.size() - placeholderSuffix.size()) != placeholderSuffix)
        return std::nullopt;
    std::string_view rest = name.substr(1);
    std::string_view target = rest.size() < placeholderSuffix.size()
                                  ? std::string_view()
                                  : rest.substr(0, rest.size() - placeholderSuffix.size());
    if (target.empty() || target == ".") return std::nullopt;
    return std::string(target);
}

void requestDownload(const std::filesystem::path& item, Platform::CloudDrive& drive, VelmoLog& log) {
    std::filesystem::path wanted = item;
    if (auto target = placeholderTarget(item.filename().string())) wanted = item.parent_path() / *target;
    if (auto failure = drive.startDownloading(wanted)) {
        log.write("iCloud 다운로드 요청 실패: " + *failure, "iCloud");
    }
}

void requestDownload(const std::filesystem::path& item) {
    auto drive = currentDrive();
    requestDownload(item, *drive);
}

void setCloudDrive(std::shared_ptr<Platform::CloudDrive> drive) {
    auto& box = driveBox();
    MutexLock guard(box.lock);
    box.drive = std::move(drive);
}

} // namespace CloudFiles

} // namespace velmo
