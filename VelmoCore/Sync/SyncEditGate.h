#pragma once

// Whether the data root may be edited now: not while a switch between the local and the synced
// data root runs (`busy`), and not while the data root should be in the cloud drive but the cloud drive
// is missing (`cloudUnavailable`). Every edit path asks `blockMessage` first and refuses the edit
// with that text when there is one. A plain value; its texts are read in the interface language.

#include <filesystem>
#include <optional>
#include <string>

namespace velmo {

struct SyncEditGate {
    bool busy = false;
    bool cloudUnavailable = false;

    static std::string busyNotice();
    static std::string unavailableNotice();
    static std::string unavailableHint();

    // The text that refuses an edit; nothing while edits are allowed.
    std::optional<std::string> blockMessage() const;

    struct Startup;
    // The data root to use at launch and the gate to start with: the synced root when sync is on
    // and the cloud drive is there; the local root otherwise, with `cloudUnavailable` when sync is on
    // but the cloud drive is missing.
    static Startup startup(bool syncEnabled, bool cloudDriveAvailable, const std::filesystem::path& local,
                           const std::filesystem::path& cloud);

    friend bool operator==(const SyncEditGate&, const SyncEditGate&) = default;
};

struct SyncEditGate::Startup {
    std::filesystem::path root;
    SyncEditGate gate;
};

} // namespace velmo
