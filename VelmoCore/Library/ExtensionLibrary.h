#pragma once

// The installed-extension library over one "Extensions" folder: loading every package (with the
// load cache, so unchanged folders keep their reading and their live JavaScript host), and the
// installer that stages packages in a private folder, commits them into the root only by moves
// that never replace anything (with backups and rollback), recovers what an interrupted commit
// left behind, removes extensions and clears old staging folders.
//
// Thread contract: a library is a value whose copies share one load cache; loads may run on any
// thread and overlap (the cache and the two process-wide sets each have their own lock). The
// installing operations are synchronous and meant for one thread at a time (the main thread); the
// recovery stays away from a commit of the same process through the in-flight set. None of the
// operations throws: failures are values.

#include "Base/Expected.h"
#include "Base/Files.h"
#include "Base/Mutex.h"
#include "Base/Time.h"
#include "Extension/ExtensionLoadError.h"
#include "Extension/ExtensionPackage.h"
#include "Library/LoadCache.h"
#include "Library/LoadedExtension.h"
#include "Library/ZipArchive.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace velmo {

class DefaultsStore;
class JSRuntime;
class VelmoLog;

// A package ready to be committed: read from its folder inside a private staging folder, with
// what it would replace as the library stood when it was staged.
struct StagedInstall {
    ExtensionPackage package; // its directory is the staged package folder
    // The names of the installed packages with the same identifier, in folder order.
    std::vector<std::string> replaces;
    // Lower-cased entitlements none of the replaced packages has, in ascending text order; empty for
    // a new extension.
    std::vector<std::string> addedEntitlements;

    // The package's install summary, then one "install.summary.replaces" text per replaced name and
    // the "install.summary.newEntitlements" text when entitlements are added.
    std::string installSummary() const;

private:
    friend class ExtensionLibrary;
    StagedInstall(ExtensionPackage package, std::filesystem::path stagingRoot)
        : package(std::move(package)), stagingRoot_(std::move(stagingRoot)) {}
    std::filesystem::path stagingRoot_;
};

// What removing an extension folder leaves for the caller to do in the keychain vault.
struct RemovedExtension {
    std::string identifier;
    // The accounts of the package's secret options, in declared order.
    std::vector<std::string> secretKeychainAccounts;
    // Every account of this extension begins with it ("ext/" + escaped identifier + "/"); the caller
    // deletes all accounts under it, so that no secret is orphaned even when the configuration
    // could not be read to name its options.
    std::string secretAccountPrefix;
    friend bool operator==(const RemovedExtension&, const RemovedExtension&) = default;
};

// A process-wide set of texts with its own lock. Only membership changes under the lock.
class LockedTextSet {
public:
    // True when the text was not in the set.
    bool insert(const std::string& text) EXCLUDES(lock_);
    void erase(const std::string& text) EXCLUDES(lock_);
    bool contains(const std::string& text) const EXCLUDES(lock_);

private:
    mutable Mutex lock_;
    std::set<std::string, std::less<>> texts_ GUARDED_BY(lock_);
};

// The superseded folder pairs already logged in this process.
LockedTextSet& loggedSupersededSet();
// The operation identifiers of the commits running in this process; the recovery leaves their
// folders alone.
LockedTextSet& inFlightSet();

class ExtensionLibrary {
public:
    using CloudCheck = std::function<bool(const std::filesystem::path&)>;
    using DownloadRequest = std::function<void(const std::filesystem::path&)>;
    using PackageResult = Expected<ExtensionPackage, ExtensionLoadError>;

    // `stagingParent` is the private folder staging happens in (defaultStagingParent in the
    // application); `hostID` absent means defaultHostID of the standard user defaults. `runtime`
    // evaluates modules and makes the hosts of JavaScript packages; without one such packages do
    // not load.
    ExtensionLibrary(std::filesystem::path root, std::filesystem::path stagingParent,
                     std::optional<std::string> hostID, std::shared_ptr<const JSRuntime> runtime);

    // The user default that keeps this machine's host identifier.
    static constexpr const char* hostIDKey = "ZubExtensionLibraryHostID";
    // The stored identifier when it reads as a UUID (exactly as stored), else a new one, stored.
    static std::string defaultHostID(DefaultsStore& defaults);
    static std::string defaultHostID();
    // "velmo-install-<uid>" in the system temporary folder ($TMPDIR, else /tmp): made 0700 on
    // first use, and refused (staging fails) when it is a link, not a folder, or not this user's.
    static std::filesystem::path defaultStagingParent();

    // The nine lower-case file extensions that can be offered for install.
    static const std::set<std::string, std::less<>>& installableExtensions();

    using ZipLimits = velmo::ZipLimits;

    // Settable; read by the operations below. Both debug switches exist for tests of the commit.
    ZipLimits zipLimits;
    bool debugForceFinalRenameFailure = false;
    bool debugKeepBackupsOnFailure = false;
    // True when the item's content is not on the disk; safe from any thread. CloudFiles::isDataless
    // by default.
    CloudCheck cloudCheck;
    // Asks for the item's download; safe from any thread. CloudFiles::requestDownload by default.
    DownloadRequest requestDownload;
    // Where the library's own lines go (the shared log by default).
    VelmoLog* log;
    // The time of commit tags.
    const Time::Clock* clock;

    const std::filesystem::path& root() const { return root_; }
    const std::filesystem::path& stagingParent() const { return stagingParent_; }
    const std::string& hostID() const { return hostID_; }

    // --- Loading ---------------------------------------------------------------------------------
    // True when the root's parent (the data root) or the root is not downloaded; with `request`
    // the first such folder is asked for.
    bool isRootPending(bool request) const;
    // The "*.zozuvidozi" items of the root that are not hidden and not conflict copies of another
    // item, in file-browser order. Empty while the root is pending.
    std::vector<std::filesystem::path> extensionFolders() const;
    // For folders whose identifier a newer folder also holds: loser path to winner folder name.
    std::map<std::string, std::string> supersededFolders() const;
    // One entry per extension folder and per root placeholder of one, in file-browser order of
    // folder names. Empty after retireAll, while the root is pending, or when it cannot be listed.
    std::vector<LoadedExtension> loadAll(const std::vector<std::string>& preferredLanguages) const;
    // Closes the shared cache and retires every host it held; later loads give nothing.
    void retireAll() const;
    // Equal for two load results with the same folders, outcomes and folder signatures under the
    // same language settings and intent catalogue.
    static std::string stateSignature(const std::vector<LoadedExtension>& loaded);
    // Every extension folder with its package read without modules, or nothing when it is pending
    // or cannot be read. The cache is not used.
    std::vector<std::pair<std::filesystem::path, std::optional<ExtensionPackage>>> installedPackages() const;

    // --- Staging -------------------------------------------------------------------------------
    // Copies or unpacks the offered package folder or snippet file into a new staging folder,
    // checks and reads it. Every failure after the staging folder was made removes it.
    Expected<StagedInstall, ExtensionLoadError> stage(const std::filesystem::path& item) const;
    // The same for a snippet text. No length limit is applied here.
    Expected<StagedInstall, ExtensionLoadError> stageSnippet(std::string_view text) const;
    // Removes the install's staging folder; never fails.
    void discard(const StagedInstall& install) const;
    // Fails with "sync.extensionsStillDownloading" (downloads requested) while the root, an
    // extension folder or a root placeholder of one is not on the disk.
    Expected<void, ExtensionLoadError> checkCloudState() const;
    // A safe folder name: every scalar but letters, digits, "." and "-" becomes "-", then "." and
    // "-" are trimmed at both ends; "Extension" when nothing is left.
    static std::string folderName(std::string_view text);

    // --- Commit --------------------------------------------------------------------------------
    // Moves the staged package into the root, replacing the installed folders of the same
    // identifier through hidden backups; on failure the replaced folders are moved back. Gives the
    // installed folder.
    Expected<std::filesystem::path, ExtensionLoadError> commit(const StagedInstall& install) const;

    // --- Recovery, removal and clean-up ---------------------------------------------------------
    // Finishes or undoes interrupted commits; one report line per action, for the log.
    std::vector<std::string> recoverLeftovers(double olderThanSeconds, Time::SystemTime now) const;
    // Removes an extension folder directly in the root.
    Expected<RemovedExtension, ExtensionLoadError> remove(const std::filesystem::path& folder) const;
    // Removes ".zub-install-" and ".zub-store-" items of the folder last modified before
    // now - olderThanSeconds. Never fails; failed deletions are logged.
    static void cleanupStaleStaging(const std::filesystem::path& folder, double olderThanSeconds,
                                    Time::SystemTime now, VelmoLog* log = nullptr);

    // --- Editing in place -------------------------------------------------------------------------
    // Rewrites an installed extension's folder from a snippet, keeping the folder, its other files
    // (icons, scripts, resources) and its identifier: every "Config" and "Config.*" file (in any
    // letter case) gives way to one configuration file of the snippet's kind. The folder is backed
    // up first, in a private ".velmo-modify-<UUID>" folder of the system temporary folder, and put
    // back exactly as it was on any failure after the backup, including a snippet whose identifier
    // differs ("make.problem.identifierChanged") and, for tests, `failForTesting` (the text
    // "test"). When putting it back fails, the backup is kept, its path logged, and the error is
    // "make.restoreFailed". Uses none of the library's state; callers reload afterwards and never
    // run it beside an install, commit or removal of the same folder.
    Expected<void, ExtensionLoadError> replaceContents(const std::filesystem::path& folder,
                                                       std::string_view snippet, bool failForTesting) const;

private:
    PackageResult readPackage(const std::filesystem::path& folder, const std::vector<std::string>& languages,
                              bool evaluateModules) const;
    std::vector<std::filesystem::path> pendingIn(const std::filesystem::path& folder) const;
    // extensionFolders from the names of the root's children (byte order), listed already.
    std::vector<std::filesystem::path> extensionFoldersIn(const std::vector<std::string>& names) const;
    // The duplicate check over the given folders, from their scans (pending items or fingerprint,
    // in the folders' order), which the same load reuses.
    std::map<std::string, std::string>
    supersededFolders(const std::vector<std::filesystem::path>& folders,
                      const std::vector<FolderSignature::Scan>& scans) const;
    LoadedExtension loadFolder(std::filesystem::path folder,
                               const std::map<std::string, std::string>& superseded,
                               const FolderSignature::Scan& scan, const std::vector<std::string>& languages,
                               std::string_view signatureSuffix, LoadCache::Entries& used) const;
    void logSuperseded(const std::filesystem::path& loser, const std::string& winner) const;

    Expected<std::filesystem::path, ExtensionLoadError> makeStagingFolder() const;
    Expected<StagedInstall, ExtensionLoadError> stageInto(const std::filesystem::path& item,
                                                          const std::filesystem::path& staging) const;
    Expected<StagedInstall, ExtensionLoadError> stageSnippetFile(std::string_view text,
                                                                 const std::filesystem::path& staging,
                                                                 bool typeScriptByDefault) const;
    // The package folder of an unpacked archive: the first "*.zozuvidozi" item at its top level or one
    // level down (not inside "__MACOSX"), else the unpacked folder itself moved to a package name
    // when its top level holds a "Config" file.
    Expected<std::filesystem::path, ExtensionLoadError>
    findPackageFolder(const std::filesystem::path& unzipped, const std::string& baseName,
                      const std::filesystem::path& staging) const;
    Expected<StagedInstall, ExtensionLoadError>
    stagePackageFolder(const std::filesystem::path& package, const std::filesystem::path& staging) const;
    StagedInstall makeStagedInstall(ExtensionPackage package, const std::filesystem::path& staging) const;
    void rollBack(const std::vector<std::pair<std::filesystem::path, std::filesystem::path>>& moved,
                  const std::filesystem::path& commitFolder) const;
    // The root joined with base + ".zozuvidozi", or base + "-n" + ".zozuvidozi" (n = 2, 3, ...) for the
    // first n whose name is free.
    static std::filesystem::path freeName(const std::filesystem::path& folder, const std::string& base);

    std::filesystem::path root_;
    std::filesystem::path stagingParent_;
    std::shared_ptr<LoadCache> cache_;
    std::string hostID_;
    std::shared_ptr<const JSRuntime> runtime_;
};

// True when an entitlement, lower-cased, is exactly "dynamic".
bool hasDynamicEntitlement(const ExtensionPackage& package);

// The extension of a package folder's name.
inline constexpr std::string_view packageExtension = ".zozuvidozi";
// True when the name ends with packageExtension in any ASCII letter case.
bool hasPackageExtension(std::string_view name);

} // namespace velmo
