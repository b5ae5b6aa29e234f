#pragma once

// The file work of moving the data root between this machine's folder and the folder on the
// cloud drive: refusing a cloud root that is not completely on the disk (and asking for what is
// missing), copying extension packages across without overwriting anything and checking that each
// arrived, carrying the settings across with this machine's own part kept in a device-local file of
// the local root and secrets left out of what goes to the cloud, and moving the local data into
// dated snapshots before the local root is emptied or overwritten.
//
// No state between calls: every operation is synchronous, blocking and meant for a background
// thread, one switch at a time (the sync flow's duty). Nothing but `MigrationError` comes out; an
// error means the switch must not happen. Log lines go to the context's log with the source
// "iCloud".

#include "Base/Expected.h"
#include "Base/Files.h"
#include "Base/Format.h"
#include "Base/Time.h"
#include "Base/VelmoLog.h"
#include "Settings/SettingsStore.h"
#include "Settings/VelmoSettings.h"
#include "Sync/CloudFiles.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace velmo {

namespace DataRootMigrator {

enum class Mode {
    merge,    // the local extensions and settings are merged into the cloud root
    useCloud, // the cloud root is used as it is; nothing local is carried over
};

struct MigrationError {
    enum class Kind { notDownloaded, copyFailed };
    Kind kind = Kind::copyFailed;
    // notDownloaded: how many items of the cloud root are not on the disk yet.
    std::int64_t count = 0;
    // copyFailed: what failed and why, as a localisation key with its arguments, or (key empty) as
    // the plain text in the one argument.
    std::string reasonKey;
    std::vector<FormatArg> reasonArgs;

    static MigrationError notDownloaded(std::int64_t count);
    static MigrationError copyFailed(std::string text);
    static MigrationError copyFailedWith(std::string key, std::vector<FormatArg> args);

    // The reason of a copy failure in the interface language.
    std::string reason() const;
    // The text shown to the user: "error.migrate.notDownloaded" with the count, or
    // "error.migrate.copyFailed" with the reason.
    std::string description() const;

    friend bool operator==(const MigrationError&, const MigrationError&) = default;
};

template <typename T = void> using Result = Expected<T, MigrationError>;

// What the operations need from around them; the defaults are the application's.
struct Context {
    VelmoLog* log = &VelmoLog::shared();
    const Time::Clock* clock = &Time::systemClock();
    // The extension library's per-machine identifier (for the names of copies in progress); absent
    // means the one kept in the standard user defaults.
    std::optional<std::string> hostID;
    // Called after each change on disk while a snapshot is taken or a package is copied, so that a
    // test can end the process there and leave on disk what a crash would leave.
    std::function<void()> afterStep;
};

using DatalessTest = CloudFiles::DatalessTest;
using DownloadRequest = std::function<void(const std::filesystem::path&)>;

// The local root's file of the settings that stay on this machine (the settings file's format).
inline constexpr const char* localOnlySettingsName = ".zub-local-only-settings.json";

// Whether the root already holds data: a dataless root or "Extensions" folder (its download is
// requested), a "settings.json" or its placeholder, or one package or placeholder of a package in
// "Extensions".
bool hasData(
    const std::filesystem::path& root, const DatalessTest& isDataless = CloudFiles::isDataless,
    const DownloadRequest& requestDownload = [](const std::filesystem::path& item) {
        CloudFiles::requestDownload(item);
    });

// Prepares the cloud root: refuses it while anything there is not downloaded, makes its
// "Extensions" folder, and for `merge` copies the local packages in, keeps the local settings'
// device-only part in the local device-local file and writes the rest (secrets removed), merged with
// what the cloud root already had, to the cloud "settings.json". The local root is left as it was.
Result<> enable(const std::filesystem::path& local, const std::filesystem::path& cloud, Mode mode,
                const DatalessTest& isDataless, const Context& context = {});
// After the switch to the cloud root: moves the local settings and packages into a snapshot.
// Never fails; what could not be moved stays.
void finishEnable(const std::filesystem::path& local, const Context& context = {});
// Carries the cloud root back: snapshots what the local root holds, copies the cloud settings
// (with the device-local part put back) and packages into the local root.
Result<> disable(const std::filesystem::path& cloud, const std::filesystem::path& local,
                 const DatalessTest& isDataless, const Context& context = {});

// The newest snapshot of the local root: of the "enable-" and "disable-" snapshots when there is
// one, else of the "first-" snapshots; on equal times the first listed. Nothing when there is none.
std::optional<std::filesystem::path> latestSnapshot(const std::filesystem::path& local);
// Restores the newest snapshot into the local root (its packages copied without overwriting, its
// settings and the device-local file merged under the local settings); the snapshot stays as it
// was. Gives the snapshot's name, or nothing when there was none (the settings are still rebuilt).
// A snapshot left half taken is finished first, so it is restored whole; none is restored in part.
Result<std::optional<std::string>> restoreLatestSnapshot(const std::filesystem::path& local,
                                                         const Context& context = {});

// --- The steps, callable on their own -------------------------------------------------------------

// A settings save that failed, as a copy failure.
MigrationError saveFailure(const SettingsSaveError& error);

// Fails with notDownloaded (downloads requested, in order) while anything below the root is pending.
Result<> requireDownloaded(const std::filesystem::path& root, const DatalessTest& isDataless);

// Copies the packages of one "Extensions" folder into another, never overwriting: a package whose
// identifier the destination has is left out, a name that is taken gets "-2", "-3", ... A folder
// that is a link or holds one (or an unreadable item) is left out. Every package meant to arrive
// must read back afterwards. A package that declares no identifier is known by its folder: it is
// left out when an identical copy of it already stands under one of its numbered names, and one
// copied under a numbered name is checked by that folder.
//
// Copies in progress go to hidden ".zub-commit-..." folders that become the package by one rename;
// the ones this machine left behind (a copy cut short by a crash) are removed when the copy starts
// and when it ends.
Result<> copyExtensions(const std::filesystem::path& from, const std::filesystem::path& to,
                        const Context& context = {});
// The same into a destination already open (see `Files::openFolderBeneath`): every copy is made
// through that descriptor and folders this copy made itself, never through a link.
Result<> copyExtensions(const std::filesystem::path& from, const std::filesystem::path& to,
                        const Descriptor& destination, const Context& context = {});

// Copies a folder tree into a new folder `to` (its parent must exist, it must not): folders and
// regular files with their permissions, symbolic links as links (never followed); hidden entries,
// devices, sockets and pipes are left out. The first failure ends the copy. Below `to` nothing is
// reached through a path that a link could redirect.
Expected<void, FileError> copyTree(const std::filesystem::path& from, const std::filesystem::path& to);

// Merges the device-only part into the local root's device-local file; entries kept earlier for
// extensions the new part does not know stay.
Result<> saveLocalOnly(const VelmoSettings& part, const std::filesystem::path& local);

// Moves the local root's "Extensions" and "settings.json" into a new snapshot named after `kind`
// and `nowMs` ("enable" becomes "first" while the snapshot folder is empty); true when the local
// data is safe (also when there was nothing to move), false when a move failed. Prunes after a
// complete snapshot.
//
// A snapshot is whole or absent: the items go into a hidden staging folder ".partial-<name>" that
// takes the snapshot's name by one rename once it holds them all. When a move fails, the items
// already moved go back and no snapshot appears. A staging folder left by a process that ended
// half way is finished first (see `recoverInterruptedSnapshots`).
bool takeSnapshot(const std::filesystem::path& local, const std::string& kind, std::int64_t nowMs,
                  const Context& context = {});
// Finishes the snapshots a process left half taken: the items still in the local root join the
// ones already in the staging folder, which then takes its snapshot's name; an empty staging folder
// with nothing left to move is removed. A staging folder that cannot be finished (an item of the
// same name on both sides) stays hidden, so it is never restored, and is logged.
void recoverInterruptedSnapshots(const std::filesystem::path& local, const Context& context = {});
// Removes "enable-" and "disable-" snapshots more than 30 days older than `nowMs`; failures are
// ignored.
void pruneSnapshots(const std::filesystem::path& snapshotFolder, std::int64_t nowMs);

// The time of a snapshot name for the first of the prefixes it begins with that is followed by a
// whole decimal number; nothing otherwise.
std::optional<std::int64_t> snapshotTime(std::string_view name,
                                         const std::vector<std::string_view>& prefixes);

inline constexpr std::int64_t snapshotKeepMilliseconds = 2'592'000'000;

} // namespace DataRootMigrator

} // namespace velmo
