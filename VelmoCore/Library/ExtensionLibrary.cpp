/*
 * Turns the packages under one root folder into loaded extensions and tells which folders lose to
 * another one with the same identifier. loadAll lists the root, scans the folders, works out the
 * losers and passes each folder to loadFolder, which stops early for a pending or superseded one,
 * answers from the cache when the signature still matches, and otherwise reads the package with
 * its modules. The cache in cache_ carries readings from one load to the next, and the hosts it
 * hands back when its entries are replaced are retired here. Once retireAll has closed it, loadAll
 * gives an empty list.
 */
#include "Library/ExtensionLibrary.h"

#include "Base/Defaults.h"
#include "Base/Text.h"
#include "Base/UUID.h"
#include "Base/VelmoLog.h"
#include "Extension/ConfigLoader.h"
#include "Extension/JSHost.h"
#include "Locale/AppLanguage.h"
#include "Locale/Localizer.h"
#include "Sense/Classifier/SenseIntentCatalog.h"
#include "Sync/CloudFiles.h"

#include <algorithm>
#include <unistd.h>

namespace velmo {

namespace fs = std::filesystem;

namespace {

// The names of the direct children, hidden ones included; nothing when the folder cannot be listed.
std::vector<std::string> childNames(const fs::path& folder) {
    auto listed = Files::names(folder);
    return listed ? std::move(*listed) : std::vector<std::string>{};
}

// The last part of a path, without making a path of it (a path's parts are costly to build).
std::string_view leafName(const fs::path& item) {
    // A view into the path's own text, so the item must outlive the answer. Without a slash rfind
    // gives npos, and npos + 1 wraps to 0, which keeps the whole text.
    const std::string_view text = item.native();
    return text.substr(text.rfind('/') + 1);
}

// The newest modification time of anything inside the folder (hidden items and what lies below
// them skipped), or nothing.
std::optional<std::int64_t> latestModification(const fs::path& folder) {
    // Stays empty when the folder cannot be opened or holds nothing visible with a readable time.
    // The folder's own time is not looked at.
    std::optional<std::int64_t> latest;
    std::error_code error;
    fs::recursive_directory_iterator walk(folder, fs::directory_options::skip_permission_denied, error);
    for (auto end = fs::recursive_directory_iterator(); !error && walk != end; walk.increment(error)) {
        if (walk->path().filename().string().starts_with('.')) {
            // Skipping the hidden item alone would still let the walk descend into it.
            walk.disable_recursion_pending();
            continue;
        }
        if (auto time = Files::modificationTime(walk->path()))
            latest = std::max(latest.value_or(*time), *time);
    }
    return latest;
}

} // namespace

// --- Process-wide sets ----------------------------------------------------------------------------

bool LockedTextSet::insert(const std::string& text) {
    MutexLock guard(lock_);
    // Testing and adding happen under one lock, so of two threads inserting the same text just one
    // gets true.
    return texts_.insert(text).second;
}

void LockedTextSet::erase(const std::string& text) {
    MutexLock guard(lock_);
    texts_.erase(text);
}

bool LockedTextSet::contains(const std::string& text) const {
    MutexLock guard(lock_);
    return texts_.contains(text);
}

LockedTextSet& loggedSupersededSet() {
    static LockedTextSet set;
    return set;
}

LockedTextSet& inFlightSet() {
    static LockedTextSet set;
    return set;
}

// --- The library value ----------------------------------------------------------------------------

ExtensionLibrary::ExtensionLibrary(fs::path root, fs::path stagingParent, std::optional<std::string> hostID,
                                   std::shared_ptr<const JSRuntime> runtime)
    : cloudCheck([](const fs::path& item) { return CloudFiles::isDataless(item); }),
      requestDownload([](const fs::path& item) { CloudFiles::requestDownload(item); }),
      log(&VelmoLog::shared()), clock(&Time::systemClock()), root_(std::move(root)),
      stagingParent_(std::move(stagingParent)), cache_(std::make_shared<LoadCache>()),
      hostID_(hostID ? std::move(*hostID) : defaultHostID()), runtime_(std::move(runtime)) {}

std::string ExtensionLibrary::defaultHostID(DefaultsStore& defaults) {
    // A stored value that is not a valid UUID counts as absent and is overwritten below.
    if (auto stored = defaults.stringValue(hostIDKey); stored && LibraryUUID::isValid(*stored))
        return *stored;
    std::string made = LibraryUUID::make();
    // Not stored means only that the next library makes another one; the identifier still serves.
    (void)defaults.set(hostIDKey, JSONValue(made));
    return made;
}

std::string ExtensionLibrary::defaultHostID() {
    return defaultHostID(FileDefaults::standard());
}

fs::path ExtensionLibrary::defaultStagingParent() {
    // The user id in the name keeps users who share one temporary folder apart.
    return Files::systemTemporaryFolder() /
           ("velmo-install-" + std::to_string(static_cast<unsigned long>(::getuid())));
}

const std::set<std::string, std::less<>>& ExtensionLibrary::installableExtensions() {
    // Lookups compare exactly, so a caller has to lower-case an extension before asking. The
    // transparent std::less<> allows a lookup by string_view without making a string.
    static const std::set<std::string, std::less<>> extensions{
        "zozuvidozi", "vizivaruzov", "yaml", "yml", "zoravevodu", "applescript", "txt", "js", "ts"};
    return extensions;
}

bool hasDynamicEntitlement(const ExtensionPackage& package) {
    return std::any_of(
        package.entitlements.begin(), package.entitlements.end(),
        [](const std::string& entitlement) { return Text::lowercased(entitlement) == "dynamic"; });
}

bool hasPackageExtension(std::string_view name) {
    // The length test must come first: for a shorter name the subtraction would wrap around and
    // substr would throw. With the 11-character extension, "A.Zozuvidozi" (12 characters) is cut
    // at position 1 and matches; a name that is nothing but the extension passes too.
    return name.size() >= packageExtension.size() &&
           Text::asciiLowercased(name.substr(name.size() - packageExtension.size())) == packageExtension;
}

ExtensionLibrary::PackageResult ExtensionLibrary::readPackage(const fs::path& folder,
                                                              const std::vector<std::string>& languages,
                                                              bool evaluateModules) const {
    auto package = ConfigLoader::load(folder, languages, evaluateModules, runtime_.get());
    // A read without modules is a listing: its host never ran anything and nothing would retire it.
    if (package && !evaluateModules) package->jsHost.reset();
    return package;
}

std::vector<fs::path> ExtensionLibrary::pendingIn(const fs::path& folder) const {
    return CloudFiles::pendingItems(folder, cloudCheck);
}

// --- Loading --------------------------------------------------------------------------------------

bool ExtensionLibrary::isRootPending(bool request) const {
    // The parent comes first because the root cannot be judged while the folder holding it is not
    // there. The loop ends at the first pending folder, so a single call requests at most one
    // download.
    for (const fs::path& candidate : {root_.parent_path(), root_}) {
        if (!cloudCheck(candidate)) continue;
        if (request) requestDownload(candidate);
        return true;
    }
    return false;
}

std::vector<fs::path> ExtensionLibrary::extensionFolders() const {
    // Passes false, so merely listing the folders never starts a download.
    if (isRootPending(false)) return {};
    return extensionFoldersIn(childNames(root_));
}

std::vector<fs::path> ExtensionLibrary::extensionFoldersIn(const std::vector<std::string>& names) const {
    // These views point into names, which must stay unchanged until the paths are built at the
    // end.
    std::vector<std::string_view> kept;
    for (const std::string& name : names) {
        if (name.starts_with('.') || !hasPackageExtension(name)) continue;
        // binary_search needs names in ascending byte order. A conflict copy is dropped only while
        // the item it copies is in the same listing; when that item is gone, the copy stays and is
        // treated as an ordinary extension.
        if (auto original = CloudFiles::conflictOriginal(name);
            original && std::binary_search(names.begin(), names.end(), *original)) {
            CloudFiles::logConflictOnce(name, *log);
            continue;
        }
        kept.push_back(name);
    }
    Text::sortInFileBrowserOrder(kept, [](std::string_view name) { return name; });
    std::vector<fs::path> folders;
    folders.reserve(kept.size());
    for (std::string_view name : kept)
        folders.push_back(root_ / name);
    return folders;
}

std::map<std::string, std::string> ExtensionLibrary::supersededFolders() const {
    const auto folders = extensionFolders();
    return supersededFolders(folders, FolderSignature::scanAll(folders, cloudCheck));
}

std::map<std::string, std::string>
ExtensionLibrary::supersededFolders(const std::vector<fs::path>& folders,
                                    const std::vector<FolderSignature::Scan>& scans) const {
    // Taken from the localizer, not from the languages given to loadAll. They become part of the
    // signature, for example "|ko|en" after the fingerprint, so a change of language makes the
    // stored identities stale.
    const auto languages = Localizer::shared().extensionLanguages();
    std::string languageKey;
    for (const std::string& language : languages)
        languageKey += "|" + language;
    LoadCache::Identities identities;
    identities.reserve(folders.size());
    // The identifier of every folder that read, with the folder's index.
    std::vector<std::pair<std::string_view, std::size_t>> identified;
    identified.reserve(folders.size());
    for (std::size_t index = 0; index < folders.size(); ++index) {
        const fs::path& folder = folders[index];
        // Scans are matched to folders by index alone, so both lists must have the same length and
        // order.
        const FolderSignature::Scan& scan = scans[index];
        // A pending folder takes no part in the duplicate check: it can neither win nor lose until
        // its content is on the disk.
        if (!scan.pending.empty()) continue;
        std::string signature = scan.fingerprint + languageKey;
        std::optional<std::string> identifier;
        if (auto known = cache_->knownIdentifier(folder.native(), signature)) {
            identifier = std::move(*known);
        } else if (auto package = readPackage(folder, languages, false)) {
            identifier = package->identifier;
        }
        // Elements of the map stay where they are, so the view of its identifier holds.
        const auto& stored =
            identities
                .insert_or_assign(folder.native(),
                                  LoadCache::Identity{std::move(signature), std::move(identifier)})
                .first->second;
        // A folder that could not be read is stored above without an identifier and joins no group
        // here.
        if (stored.identifier) identified.emplace_back(*stored.identifier, index);
    }
    // Brings equal identifiers next to each other; being stable, it keeps folder order among them.
    std::stable_sort(identified.begin(), identified.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<std::vector<fs::path>> groups;
    // Each round covers one run of equal identifiers. For a, b, b, c the runs are [0,1), [1,3) and
    // [3,4), and only the middle one, with two members, becomes a group.
    for (std::size_t start = 0, end = 0; start < identified.size(); start = end) {
        for (end = start + 1; end < identified.size() && identified[end].first == identified[start].first;
             ++end) {
        }
        if (end - start < 2) continue;
        auto& group = groups.emplace_back();
        for (std::size_t i = start; i < end; ++i)
            group.push_back(folders[identified[i].second]);
    }
    // The views in identified point into these identities, so grouping has to be finished before
    // they are moved away. The groups hold copies of the paths and are not affected.
    cache_->replaceIdentities(std::move(identities));

    struct Member {
        fs::path folder;
        std::optional<std::int64_t> latest; // nothing is the distant past
    };
    std::map<std::string, std::string> superseded;
    for (const auto& group : groups) {
        std::vector<Member> members;
        // The whole tree is walked for its newest time, a cost paid only by folders that share an
        // identifier.
        for (const fs::path& folder : group)
            members.push_back({folder, latestModification(folder)});
        std::stable_sort(members.begin(), members.end(), [](const Member& a, const Member& b) {
            // Newest first. An empty optional compares less than any value, so a folder without a
            // time goes last.
            if (a.latest != b.latest) return a.latest > b.latest;
            // On equal times the greater name in byte order wins: "a.zozuvidozi" beats
            // "a-2.zozuvidozi", because "." (46) is greater than "-" (45). This keeps the choice
            // the same from load to load.
            return a.folder.filename().string() > b.folder.filename().string();
        });
        const std::string winner = members.front().folder.filename().string();
        for (std::size_t i = 1; i < members.size(); ++i)
            superseded[members[i].folder.string()] = winner;
    }
    return superseded;
}

void ExtensionLibrary::logSuperseded(const fs::path& loser, const std::string& winner) const {
    // The key joins the loser's path and the winner's name, so repeated loads stay quiet while a
    // change of winner is logged again.
    if (!loggedSupersededSet().insert(loser.string() + "|" + winner)) return;
    log->write("같은 식별자의 확장이 여럿입니다. " + winner + "만 사용하고 " + loser.filename().string() +
                   "은(는) 쓰지 않습니다",
               "Extensions");
}

LoadedExtension
ExtensionLibrary::loadFolder(fs::path folder, const std::map<std::string, std::string>& superseded,
                             const FolderSignature::Scan& scan, const std::vector<std::string>& languages,
                             std::string_view signatureSuffix, LoadCache::Entries& used) const {
    // Comes before the cache and the reading, so a partly downloaded package is never evaluated.
    // Neither this exit nor the next adds to used, so the folder has no entry in what loadAll
    // hands to the cache.
    if (!scan.pending.empty()) {
        for (const fs::path& item : scan.pending)
            requestDownload(item);
        return LoadedExtension(std::move(folder), unexpected(ExtensionLoadError::invalid("sync.downloading")),
                               0, true);
    }
    // A reference into folder, valid only until folder is moved from; the code after each move
    // goes through loaded.directory instead.
    const std::string& path = folder.native();
    if (auto winner = superseded.find(path); winner != superseded.end()) {
        logSuperseded(folder, winner->second);
        return LoadedExtension(
            std::move(folder),
            unexpected(ExtensionLoadError::invalid("error.extension.supersededBy", {winner->second})), 0,
            false);
    }
    std::string signature = scan.fingerprint;
    signature += signatureSuffix;
    // The folder's path moves into what is answered; the entry is kept under the path it holds.
    if (auto cached = cache_->entry(path); cached && cached->signature == signature && cached->isReusable()) {
        // The result is copied out first, because the next line moves the entry away.
        LoadedExtension loaded(std::move(folder), cached->result, cached->discardCount, false);
        used.insert_or_assign(loaded.directory.native(), std::move(*cached));
        return loaded;
    }
    // Reached when the cache is closed while a load is under way. Stopping here keeps a new
    // package, and the host it may bring, from being made after retireAll.
    if (cache_->isClosed()) {
        return LoadedExtension(std::move(folder),
                               unexpected(ExtensionLoadError::invalid("error.extension.libraryClosed")), 0,
                               true);
    }
    LoadCache::Entry entry(std::move(signature), readPackage(folder, languages, true));
    LoadedExtension loaded(std::move(folder), entry.result, entry.discardCount, false);
    used.insert_or_assign(loaded.directory.native(), std::move(entry));
    return loaded;
}

std::vector<LoadedExtension>
ExtensionLibrary::loadAll(const std::vector<std::string>& preferredLanguages) const {
    if (cache_->isClosed()) return {};
    if (isRootPending(true)) return {};
    // One walk of each folder tells both what is pending and its fingerprint.
    // The root is listed once for the folders and the placeholders alike.
    const auto listing = childNames(root_);
    // The folders are moved out one by one in the loop below, so the scans and the superseded map
    // are made before it. The map is keyed by path text and does not depend on them afterwards.
    auto folders = extensionFoldersIn(listing);
    const auto scans = FolderSignature::scanAll(folders, cloudCheck);
    const auto superseded = supersededFolders(folders, scans);
    std::vector<LoadedExtension> loaded;
    loaded.reserve(folders.size());
    LoadCache::Entries used;
    used.reserve(folders.size());
    const std::string signatureSuffix = FolderSignature::entrySuffix(preferredLanguages);
    for (std::size_t index = 0; index < folders.size(); ++index)
        loaded.push_back(loadFolder(std::move(folders[index]), superseded, scans[index], preferredLanguages,
                                    signatureSuffix, used));
    // Runs after the last folder is loaded, when used holds every entry this load reused or made.
    for (const auto& host : cache_->replaceEntries(std::move(used)))
        host->retire();

    const std::size_t folderCount = loaded.size();
    for (const std::string& name : listing) {
        // A placeholder stands for an item under another name. The filters apply to that target
        // name, and the entry carries it too, while the download is requested for the placeholder
        // itself.
        auto target = CloudFiles::placeholderTarget(name);
        if (!target || target->starts_with('.') || !hasPackageExtension(*target)) continue;
        requestDownload(root_ / name);
        loaded.emplace_back(root_ / *target, unexpected(ExtensionLoadError::invalid("sync.downloading")), 0,
                            true);
    }
    // The folders came in order already; only placeholders need sorting in.
    if (loaded.size() == folderCount) return loaded;
    Text::sortInFileBrowserOrder(loaded,
                                 [](const LoadedExtension& entry) { return leafName(entry.directory); });
    return loaded;
}

void ExtensionLibrary::retireAll() const {
    // Library copies share this cache, so closing it through one of them closes it for all.
    for (const auto& host : cache_->close())
        host->retire();
}

std::string ExtensionLibrary::stateSignature(const std::vector<LoadedExtension>& loaded) {
    auto& localizer = Localizer::shared();
    // The first line reads like "en:en,de:3": language, extension languages, intent catalogue
    // generation. One line per entry follows, made of path, folder state and outcome, separated by
    // "|".
    std::string text(rawValue(localizer.language()));
    text += ':';
    const auto languages = localizer.extensionLanguages();
    for (std::size_t i = 0; i < languages.size(); ++i) {
        if (i > 0) text += ',';
        text += languages[i];
    }
    text += ':';
    text += std::to_string(SenseIntentCatalog::generation());
    text += '\n';
    for (std::size_t i = 0; i < loaded.size(); ++i) {
        const LoadedExtension& entry = loaded[i];
        if (i > 0) text += '\n';
        text += entry.directory.string();
        text += '|';
        // The folder is scanned again at this moment, so a change made since the load shows up in
        // the text. A syncing entry gets a fixed word and is not scanned.
        text += entry.isSyncing ? std::string("sync") : FolderSignature::of(entry.directory);
        text += '|';
        text += entry.package() ? "ok:" + entry.package()->identifier
                                : "fail:" + entry.result().error().description();
    }
    return text;
}

std::vector<std::pair<fs::path, std::optional<ExtensionPackage>>>
ExtensionLibrary::installedPackages() const {
    std::vector<std::pair<fs::path, std::optional<ExtensionPackage>>> installed;
    const auto languages = Localizer::shared().extensionLanguages();
    for (const fs::path& folder : extensionFolders()) {
        // Keeps the read below away from content that is not on the disk. The folder is still
        // listed, and the caller cannot tell it from one whose reading failed.
        if (!pendingIn(folder).empty()) {
            installed.emplace_back(folder, std::nullopt);
            continue;
        }
        auto package = readPackage(folder, languages, false);
        installed.emplace_back(folder,
                               package ? std::optional<ExtensionPackage>(std::move(*package)) : std::nullopt);
    }
    return installed;
}

} // namespace velmo
