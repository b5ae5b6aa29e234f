#pragma once

// What the extension library remembers between loads: per extension folder, the outcome of the
// last read and the signature it was read under, so that an unchanged folder is neither read nor
// evaluated again and keeps its live JavaScript host. Kept in memory only; signatures are compared
// only with signatures of the same process.
//
// Thread contract: safe from any thread. lock_ guards the entries and the closed mark; it is never
// held during file work or while a host's own state lock is taken.

#include "Base/Mutex.h"
#include "Library/LoadedExtension.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace velmo {

class JSHost;

class LoadCache {
public:
    // The same result a load hands out, so that a reused entry is shared rather than copied.
    using Result = LoadedExtension::Result;

    struct Entry {
        // Notes the discard count of the package's host (0 for an error or a package without one).
        Entry(std::string signature, Result result);

        std::string signature;
        // Shared by the copies of the entry that loads hand around; never changed once made.
        std::shared_ptr<const Result> result;
        std::int64_t discardCount = 0;

        // True for an error, a package without a host, or a host that is still healthy since the
        // entry was made (not poisoned, not retired, not torn down meanwhile).
        bool isReusable() const;
        // The package's host, if any.
        std::shared_ptr<JSHost> host() const;
    };

    // The identifier a read without modules gave for a folder (nothing when it did not read), and
    // the signature of the folder and languages it was read under. The duplicate check of every
    // load uses it, so an unchanged folder's configuration is not parsed again just to learn its
    // identifier.
    struct Identity {
        std::string signature;
        std::optional<std::string> identifier;
    };

    // By folder path.
    using Entries = std::unordered_map<std::string, Entry>;
    using Identities = std::unordered_map<std::string, Identity>;

    // The entry stored under the folder path, or nothing.
    std::optional<Entry> entry(const std::string& path) const EXCLUDES(lock_);
    bool isClosed() const EXCLUDES(lock_);
    // What a read of the folder under exactly `signature` found: its identifier, or an empty one
    // when it did not read; nothing when no such read is known.
    std::optional<std::optional<std::string>> knownIdentifier(const std::string& path,
                                                              std::string_view signature) const
        EXCLUDES(lock_);
    // Stores the identities of one duplicate check as a whole (nothing once closed).
    void replaceIdentities(Identities identities) EXCLUDES(lock_);

    // Stores the entries a finished load used or made, as a whole, and gives the hosts that no
    // stored entry holds any more (compared by identity). A closed cache stores nothing and gives
    // back every host of `entries`.
    std::vector<std::shared_ptr<JSHost>> replaceEntries(Entries entries) EXCLUDES(lock_);
    // Closes the cache for good and gives the hosts of every entry it held.
    std::vector<std::shared_ptr<JSHost>> close() EXCLUDES(lock_);

private:
    mutable Mutex lock_;
    Entries entries_ GUARDED_BY(lock_);
    Identities identities_ GUARDED_BY(lock_);
    bool closed_ GUARDED_BY(lock_) = false;
};

namespace FolderSignature {

// The folder's fingerprint: a "root:<device>/<node>" line for the folder itself, then one line
// "<relative path>:<modification time>:<size>" for every item below it (hidden items and what lies
// below them skipped, links not followed, unreadable items passed over), all lines in byte order
// and joined with line feeds. Any change of a name, a time, a size or the folder's identity on
// disk changes it.
std::string of(const std::filesystem::path& folder);

// What one walk of a folder tells a load: what of it is not downloaded yet (exactly what
// CloudFiles::pendingItems gives with the same test) and, when everything is there, its fingerprint
// (exactly what `of` gives). One walk instead of two, since a load asks both of every folder.
struct Scan {
    std::vector<std::filesystem::path> pending;
    std::string fingerprint; // empty while something is pending
};
// The scans of the folders, in their order. Folders are walked side by side on several threads
// (a walk is nearly all file-system calls), so `isDataless` must be safe from any thread.
std::vector<Scan> scanAll(const std::vector<std::filesystem::path>& folders,
                          const std::function<bool(const std::filesystem::path&)>& isDataless);

// The signature a cached read is valid under is the folder's fingerprint followed by this text of
// the interface language, the load's preferred extension languages and the intent catalogue's
// generation (a package keeps only the intents the catalogue knows when it is read); the same for
// every folder of one load.
std::string entrySuffix(const std::vector<std::string>& preferredLanguages);

} // namespace FolderSignature

} // namespace velmo
