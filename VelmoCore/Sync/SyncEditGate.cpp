#include "Sync/SyncEditGate.h"

#include "Locale/L10n.h"

namespace velmo {

std::string SyncEditGate::busyNotice() {
    return L10n::t("sync.busyNotice");
}

std::string SyncEditGate::unavailableNotice() {
    return L10n::t("sync.unavailableNotice");
}

std::string SyncEditGate::unavailableHint() {
    return L10n::t("sync.unavailableHint");
}

std::optional<std::string> SyncEditGate::blockMessage() const {
    if (busy) return busyNotice();
    if (cloudUnavailable) return unavailableNotice() + ". " + unavailableHint();
    return std::nullopt;
}

SyncEditGate::Startup SyncEditGate::startup(bool syncEnabled, bool cloudDriveAvailable,
                                            const std::filesystem::path& local,
                                            const std::filesystem::path& cloud) {
    if (!syncEnabled) return {local, SyncEditGate{}};
    if (cloudDriveAvailable) return {cloud, SyncEditGate{}};
    return {local, SyncEditGate{.busy = false, .cloudUnavailable = true}};
}

} // namespace velmo
