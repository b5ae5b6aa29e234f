#pragma once

// Reads settings.json into a VelmoSettings record and writes records back atomically, keeping the
// user's file safe: a file that does not decode is moved (or copied) aside before anything else is
// written; a file that exists but cannot be read, a corrupt file that could not be set aside, and a
// file the cloud drive has not downloaded yet are never overwritten. It also tells its own writes from
// changes made elsewhere. It does not merge (SettingsMerge does).
//
// Thread contract: a store (and each copy) is used from one thread at a time; copies share the two
// refusal flags and the save stamp, which are safe from any thread. `pendingCheck` and
// `requestDownload` must be callable from any thread.

#include "Base/Expected.h"
#include "Base/Files.h"
#include "Base/Format.h"
#include "Base/Mutex.h"
#include "Base/Time.h"
#include "Settings/VelmoSettings.h"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace velmo {

// Why a save wrote nothing. No text of its own: callers show a generic failure.
enum class SettingsStoreError {
    pendingCloudDownload,     // the file is a cloud-drive placeholder not yet on this device
    corruptOriginalPreserved, // a corrupt file could be neither moved nor copied aside
    unreadableOriginal,       // the file exists but the last attempt to read it failed
};

// A save fails with the store's refusal, or with the file system's error (making the folder,
// writing the file).
using SettingsSaveError = std::variant<SettingsStoreError, FileError>;

class SettingsStore {
public:
    struct Failed {
        // The localised message's key and its arguments, made into text when shown.
        std::string key;
        std::vector<FormatArg> args;
        // The file was read but does not decode.
        bool undecodable = false;
        std::string message() const;
    };
    struct Loaded {
        VelmoSettings settings;
    };
    struct Pending {};
    using ExternalLoad = std::variant<Failed, Loaded, Pending>;

    struct LoadResult {
        VelmoSettings settings;
        bool pending = false;
    };

    using PendingCheck = std::function<bool(const std::filesystem::path&)>;
    using DownloadRequest = std::function<void(const std::filesystem::path&)>;
    // Keeps the file at the first path under the second (moved, else copied); false when neither
    // worked.
    using SetAsideFile = std::function<bool(const std::filesystem::path&, const std::filesystem::path&)>;

    // `clock` names the corrupt files; it must outlive the store and its copies.
    explicit SettingsStore(std::filesystem::path url, const Time::Clock& clock = Time::systemClock());

    // settings.json of the local data root.
    static std::filesystem::path defaultURL();

    // True while a placeholder ("." + name + ".icloud") stands beside the file in its folder.
    static bool defaultPendingCheck(const std::filesystem::path& url);
    static bool defaultSetAsideFile(const std::filesystem::path& file, const std::filesystem::path& aside);

    const std::filesystem::path& url() const { return url_; }
    PendingCheck pendingCheck;
    DownloadRequest requestDownload;
    SetAsideFile setAsideFile;
    bool isPending() const { return pendingCheck(url_); }

    // Never fails. A missing file gives the default record. A file that cannot be read gives the
    // default record and blocks saving until a later read succeeds; one that does not decode is
    // set aside as "settings.corrupt-<yyyyMMdd-HHmmss>[-n].json" and gives the default record.
    VelmoSettings load();
    // While the file is not downloaded: asks for it and answers the default record, pending.
    LoadResult loadRequestingDownload();
    // The file as it is now, to pick up a change made elsewhere; never sets anything aside.
    ExternalLoad loadExternal();
    // Sets an undecodable file that someone else wrote aside under the corrupt-file name before
    // it is written over; when it can be neither moved nor copied, saving is refused from then on
    // (corruptOriginalPreserved).
    void setAsideUndecodable();

    // Writes the record exactly as given (dropping secrets is the caller's duty).
    Expected<void, SettingsSaveError> save(const VelmoSettings& settings);

    // True when the file still holds what this store (or a copy) last saved.
    bool isOwnWrite() const;
    // The file's modification time right after the last own save, in nanoseconds since 1970.
    std::optional<std::int64_t> lastSavedModificationDate() const;

    // The settings file's text form: pretty, keys sorted, "/" escaped.
    static std::string encode(const VelmoSettings& settings);

private:
    struct Flags {
        std::atomic<bool> corrupt{false};    // never cleared once set
        std::atomic<bool> unreadable{false}; // cleared by the next read that succeeds
    };
    // What the last successful save wrote; both parts change together.
    struct SaveStamp {
        mutable Mutex lock;
        std::optional<std::int64_t> date GUARDED_BY(lock);
        std::optional<std::string> bytes GUARDED_BY(lock);
    };

    // The file's bytes, or nothing: a missing file is not an error, any other failure blocks saving.
    Expected<std::optional<std::string>, FileError> readFile();
    void setAside();

    std::filesystem::path url_;
    const Time::Clock* clock_;
    std::shared_ptr<Flags> flags_;
    std::shared_ptr<SaveStamp> stamp_;
};

} // namespace velmo
