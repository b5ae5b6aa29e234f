#pragma once

// The order of steps of every switch of the data root between this machine's folder and the
// folder in the cloud drive: the migrator's file work runs on the work queue, and only after it has
// succeeded does the main queue write the device preferences and tell the owner to move onto the
// other root. The preferences are written so that a switch cut short (the program quit or crashed
// in the middle) is finished at the next launch.
//
// A plain value; build one for each switch. The queues and the preferences' store must outlive
// every operation started. Every operation is started on the main queue and answers there; a
// failed operation answers with the migrator's error, unchanged, before any preference is written
// and without calling `switchRoot`. One switch at a time is the caller's duty.

#include "Base/Queue.h"
#include "DataRoot/DataRootMigrator.h"
#include "Sync/DevicePrefs.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace velmo {

class SyncFlow {
public:
    // The owner's move onto the new data root; never fails.
    using SwitchRoot = std::function<void(const std::filesystem::path&)>;
    using Done = std::function<void(DataRootMigrator::Result<>)>;
    using RestoreDone = std::function<void(DataRootMigrator::Result<std::optional<std::string>>)>;

    SyncFlow(std::filesystem::path local, std::filesystem::path cloud, DevicePrefs prefs,
             DataRootMigrator::DatalessTest isDataless, TaskQueue& work, TaskQueue& main,
             DataRootMigrator::Context context = {});

    // Prepares the cloud root, sets the pending flag, switches to the cloud root, records sync as
    // on, moves the local data into a snapshot and clears the pending flag.
    void enable(DataRootMigrator::Mode mode, SwitchRoot switchRoot, Done done) const;
    // Carries the cloud data back, records sync as off and switches to the local root.
    void disable(SwitchRoot switchRoot, Done done) const;
    // Turns sync off while the cloud folder is gone: restores the newest snapshot into the local
    // root, records sync as off and switches to it; answers the restored snapshot's name.
    void disableWithoutCloud(SwitchRoot switchRoot, RestoreDone done) const;
    // Finishes an enable cut short after the switch to the cloud root (the pending flag stays set
    // while the active root is not the cloud root or the local root holds nothing); clears a
    // pending flag left by an enable that never recorded sync as on. Never fails.
    void recoverOnLaunch(std::filesystem::path activeRoot, std::function<void()> done) const;

    // The name of the snapshot that turning sync off without the cloud folder would restore.
    std::optional<std::string> restorableSnapshotName() const;
    // True when nothing exists at the cloud root's path (links followed).
    bool cloudFolderMissing() const;

    const std::filesystem::path& local() const { return state_->local; }
    const std::filesystem::path& cloud() const { return state_->cloud; }

private:
    struct State {
        std::filesystem::path local;
        std::filesystem::path cloud;
        DevicePrefs prefs;
        DataRootMigrator::DatalessTest isDataless;
        TaskQueue* work;
        TaskQueue* main;
        DataRootMigrator::Context context;
    };
    // Writes a preference; a failure is logged, since the switch cannot be undone by then.
    static bool store(const State& state, Expected<void, FileError> written, const char* key);

    std::shared_ptr<const State> state_;
};

} // namespace velmo
