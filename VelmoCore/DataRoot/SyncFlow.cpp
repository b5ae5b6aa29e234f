/*
 * Moves the data root between the local and the cloud folder as chains of queued tasks. Each
 * switch hops from the work queue, where DataRootMigrator touches files, to the main queue, where
 * flags are stored and the owner is told. Two flags carry the progress across launches: sync on,
 * and finish pending. enable sets pending first and clears it last, and recoverOnLaunch reads both
 * to decide whether the last step still has to run. The callbacks share one constant State, so
 * they don't depend on the SyncFlow object staying alive.
 */
#include "DataRoot/SyncFlow.h"

#include <system_error>
#include <utility>

namespace velmo {

namespace fs = std::filesystem;

namespace {

// Used here only as names in the log text; the writing itself goes through the DevicePrefs
// setters.
constexpr const char* flowSyncKey = "zub.syncToICloud";
constexpr const char* flowPendingKey = "zub.syncPendingFinishEnable";

// The path with "." and ".." resolved and no trailing separator, links left as they are.
fs::path standardisedRoot(const fs::path& path) {
    fs::path normal = path.lexically_normal();
    // "/a/b/../c/" normalises to "/a/c/", whose file name is empty, so its parent "/a/c" is taken.
    // A bare "/" has no relative part and stays as it is.
    if (!normal.has_filename() && normal.has_relative_path()) normal = normal.parent_path();
    return normal;
}

} // namespace

SyncFlow::SyncFlow(fs::path local, fs::path cloud, DevicePrefs prefs,
                   DataRootMigrator::DatalessTest isDataless, TaskQueue& work, TaskQueue& main,
                   DataRootMigrator::Context context)
    : state_(std::make_shared<const State>(State{std::move(local), std::move(cloud), prefs,
                                                 std::move(isDataless), &work, &main, std::move(context)})) {}

bool SyncFlow::store(const State& state, Expected<void, FileError> written, const char* key) {
    // The write has already happened when this runs, because the setter is evaluated as the
    // argument.
    if (written) return true;
    state.context.log->write(std::string("Cannot store ") + key + ": " + written.error().description,
                             "iCloud");
    return false;
}

void SyncFlow::enable(DataRootMigrator::Mode mode, SwitchRoot switchRoot, Done done) const {
    auto state = state_;
    state->work->async([state, mode, switchRoot = std::move(switchRoot), done = std::move(done)] {
        auto prepared =
            DataRootMigrator::enable(state->local, state->cloud, mode, state->isDataless, state->context);
        state->main->async([state, prepared, switchRoot, done] {
            if (!prepared) {
                done(prepared);
                return;
            }
            // The shared State is constant, so the setters are called on a copy.
            DevicePrefs prefs = state->prefs;
            // Must come before sync is recorded as on: a stop between the two writes in the other
            // order would leave sync on with nothing telling the next launch to finish.
            store(*state, prefs.setPendingFinishEnable(true), flowPendingKey);
            switchRoot(state->cloud);
            // Unless sync is recorded as on, the next launch starts on the local root: its data
            // must stay there.
            if (!store(*state, prefs.setSyncEnabled(true), flowSyncKey)) {
                // The pending flag stays set here; recoverOnLaunch clears it once it reads sync as
                // off.
                done({});
                return;
            }
            state->work->async([state, done] {
                DataRootMigrator::finishEnable(state->local, state->context);
                state->main->async([state, done] {
                    DevicePrefs finished = state->prefs;
                    // Cleared only after finishEnable has returned, so a quit during the file work
                    // leaves the flag for recoverOnLaunch.
                    store(*state, finished.setPendingFinishEnable(false), flowPendingKey);
                    done({});
                });
            });
        });
    });
}

void SyncFlow::disable(SwitchRoot switchRoot, Done done) const {
    auto state = state_;
    state->work->async([state, switchRoot = std::move(switchRoot), done = std::move(done)] {
        auto carried =
            DataRootMigrator::disable(state->cloud, state->local, state->isDataless, state->context);
        state->main->async([state, carried, switchRoot, done] {
            if (!carried) {
                done(carried);
                return;
            }
            DevicePrefs prefs = state->prefs;
            // Sync goes off first: if the program stops before the next write, recoverOnLaunch
            // finds sync off and drops the leftover pending flag instead of finishing an enable.
            store(*state, prefs.setSyncEnabled(false), flowSyncKey);
            store(*state, prefs.setPendingFinishEnable(false), flowPendingKey);
            switchRoot(state->local);
            done({});
        });
    });
}

void SyncFlow::disableWithoutCloud(SwitchRoot switchRoot, RestoreDone done) const {
    auto state = state_;
    state->work->async([state, switchRoot = std::move(switchRoot), done = std::move(done)] {
        auto restored = DataRootMigrator::restoreLatestSnapshot(state->local, state->context);
        state->main->async([state, restored, switchRoot, done] {
            // Tests the operation's outcome, not the optional name inside it.
            if (!restored) {
                done(restored);
                return;
            }
            DevicePrefs prefs = state->prefs;
            store(*state, prefs.setSyncEnabled(false), flowSyncKey);
            store(*state, prefs.setPendingFinishEnable(false), flowPendingKey);
            switchRoot(state->local);
            done(restored);
        });
    });
}

void SyncFlow::recoverOnLaunch(fs::path activeRoot, std::function<void()> done) const {
    auto state = state_;
    DevicePrefs prefs = state->prefs;
    if (!prefs.syncEnabled()) {
        // An enable that stopped before sync was recorded as on: its cloud folder is not used.
        store(*state, prefs.setPendingFinishEnable(false), flowPendingKey);
        // Posted rather than called directly, so the callback arrives through the main queue on
        // this path too.
        state->main->async(std::move(done));
        return;
    }
    // finishEnable takes the data out of the local root, so it must not run while that root is the
    // active one. The comparison is by spelling: "/c/x/" equals "/c/./x", but a link and its
    // target differ.
    if (!prefs.pendingFinishEnable() || standardisedRoot(activeRoot) != standardisedRoot(state->cloud)) {
        state->main->async(std::move(done));
        return;
    }
    state->work->async([state, done = std::move(done)] {
        if (!DataRootMigrator::hasData(state->local)) {
            state->main->async(done);
            return;
        }
        DataRootMigrator::finishEnable(state->local, state->context);
        state->main->async([state, done] {
            DevicePrefs finished = state->prefs;
            store(*state, finished.setPendingFinishEnable(false), flowPendingKey);
            done();
        });
    });
}

std::optional<std::string> SyncFlow::restorableSnapshotName() const {
    auto snapshot = DataRootMigrator::latestSnapshot(state_->local);
    if (!snapshot) return std::nullopt;
    return snapshot->filename().string();
}

bool SyncFlow::cloudFolderMissing() const {
    std::error_code error;
    // With an error code passed, exists answers false when the lookup fails, so such a path is
    // reported as missing too.
    return !fs::exists(state_->cloud, error);
}

} // namespace velmo
