/*
 * Keeps the outcome of the last load per folder path and computes the signatures that tell whether
 * an outcome still holds. A load scans its folders, appends the suffix common to the whole load to
 * each fingerprint, and compares the result with the stored signature. When it is done it replaces
 * the stored entries as a whole and receives the JavaScript hosts that fell out of use. Closing is
 * one-way: from then on nothing is stored, and hosts go back to the caller. The lock covers only
 * the map operations; the folder walks run without it.
 */
#include "Library/LoadCache.h"

#include "Base/Descriptor.h"
#include "Base/Parallel.h"
#include "Base/Text.h"
#include "Extension/JSHost.h"
#include "Locale/AppLanguage.h"
#include "Locale/Localizer.h"
#include "Sense/Classifier/SenseIntentCatalog.h"
#include "Sync/CloudFiles.h"

#include <algorithm>
#include <dirent.h>
#include <fcntl.h>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace velmo {

namespace fs = std::filesystem;

LoadCache::Entry::Entry(std::string signature, Result result)
    : signature(std::move(signature)), result(std::make_shared<const Result>(std::move(result))) {
    // host() reads the member, which is already set here; the parameter of the same name has been
    // moved from.
    if (auto held = host()) discardCount = held->discardCount();
}

std::shared_ptr<JSHost> LoadCache::Entry::host() const {
    return result->has_value() ? result->value().jsHost : nullptr;
}

bool LoadCache::Entry::isReusable() const {
    // The count noted at construction travels with every copy of the entry, so all copies judge
    // the host from the same moment.
    auto held = host();
    return !held || held->isHealthy(discardCount);
}

// Gives a copy, which stays usable after the lock is released and the map replaced; the result
// behind it is shared, not copied.
std::optional<LoadCache::Entry> LoadCache::entry(const std::string& path) const {
    MutexLock guard(lock_);
    auto found = entries_.find(path);
    if (found == entries_.end()) return std::nullopt;
    return found->second;
}

bool LoadCache::isClosed() const {
    MutexLock guard(lock_);
    return closed_;
}

std::optional<std::optional<std::string>> LoadCache::knownIdentifier(const std::string& path,
                                                                     std::string_view signature) const {
    MutexLock guard(lock_);
    auto found = identities_.find(path);
    if (found == identities_.end() || found->second.signature != signature) return std::nullopt;
    // Wrapped once more on return: a folder known not to read gives a filled outer optional with
    // an empty inner one, which a caller must tell apart from "not known".
    return found->second.identifier;
}

void LoadCache::replaceIdentities(Identities identities) {
    MutexLock guard(lock_);
    if (!closed_) identities_ = std::move(identities);
}

std::vector<std::shared_ptr<JSHost>> LoadCache::replaceEntries(Entries entries) {
    // Collected before `entries` is moved into the cache, since afterwards it can no longer be
    // read here.
    std::set<const JSHost*> kept;
    for (const auto& [path, entry] : entries)
        if (auto host = entry.host()) kept.insert(host.get());
    // Declared outside the locked block, so the replaced entries, and any result they were the
    // last to hold, are destroyed after the lock is released.
    Entries old;
    bool wasClosed = false;
    {
        MutexLock guard(lock_);
        wasClosed = closed_;
        if (!wasClosed) {
            old = std::move(entries_);
            entries_ = std::move(entries);
        }
    }
    // Closed: nothing was stored, and every host the load made or reused goes back.
    if (wasClosed) std::swap(old, entries);
    std::vector<std::shared_ptr<JSHost>> dropped;
    for (const auto& [path, entry] : old) {
        auto host = entry.host();
        // On a closed cache `old` holds the caller's own entries, whose hosts are all in `kept`;
        // without the wasClosed test none would be given back.
        if (host && (wasClosed || !kept.contains(host.get()))) dropped.push_back(std::move(host));
    }
    return dropped;
}

std::vector<std::shared_ptr<JSHost>> LoadCache::close() {
    Entries old;
    {
        MutexLock guard(lock_);
        closed_ = true;
        old = std::move(entries_);
        // A moved-from map is valid but not promised to be empty. Clearing it makes a second
        // close() give no hosts.
        entries_.clear();
        identities_.clear();
    }
    std::vector<std::shared_ptr<JSHost>> hosts;
    for (const auto& [path, entry] : old)
        if (auto host = entry.host()) hosts.push_back(std::move(host));
    return hosts;
}

namespace FolderSignature {

namespace {

// One folder's items, read with the descriptor calls directly: a load walks every extension folder,
// and the stream interface would allocate a large buffer per folder.
class Walk {
public:
    Walk(const fs::path& folder, const std::function<bool(const fs::path&)>* isDataless)
        : base_(withoutTrailingSeparator(folder.native())), isDataless_(isDataless) {}

    // `parent` is an open descriptor of the folder's parent (or AT_FDCWD), which spares the open
    // the walk down the parent's path.
    Scan run(int parent = AT_FDCWD) {
        // A folder that is itself not downloaded is the only pending item; it is neither opened
        // nor walked.
        if (isDataless_ && (*isDataless_)(fs::path(base_))) {
            result_.pending.emplace_back(base_);
            return std::move(result_);
        }
        // With a parent descriptor only the last component is opened: "/lib/a" becomes "a".
        // Without one the whole path is used.
        const char* name = parent == AT_FDCWD ? base_.c_str() : base_.c_str() + base_.rfind('/') + 1;
        int descriptor = ::openat(parent, name, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        struct stat own {};
        // The identity is read through the descriptor when there is one, so it belongs to the very
        // folder walked. A folder that exists but cannot be opened still gets its root line; one
        // that is missing gives an empty fingerprint with nothing pending.
        if (descriptor >= 0 ? ::fstat(descriptor, &own) == 0 : ::fstatat(parent, name, &own, 0) == 0) {
            lines_.push_back("root:" + std::to_string(static_cast<unsigned long long>(own.st_dev)) + "/" +
                             std::to_string(static_cast<unsigned long long>(own.st_ino)));
        }
        if (descriptor >= 0) folder(descriptor, "", false);
        if (!result_.pending.empty()) return std::move(result_);
        // The system lists a folder in no fixed order, so without sorting an unchanged folder
        // could give different fingerprints. Item lines start with "/", which puts the root line
        // last.
        std::sort(lines_.begin(), lines_.end());
        for (std::size_t i = 0; i < lines_.size(); ++i) {
            if (i > 0) result_.fingerprint += '\n';
            result_.fingerprint += lines_[i];
        }
        return std::move(result_);
    }

private:
    static std::string withoutTrailingSeparator(std::string path) {
        // A lone "/" stays. Elsewhere a trailing separator would leave nothing after the last "/"
        // for run() to open.
        while (path.size() > 1 && path.back() == '/')
            path.pop_back();
        return path;
    }

    // Takes over the descriptor. `relative` is the folder's path below the walked one ("" or
    // "/a/b"); inside a hidden folder only pending items are looked for.
    void folder(int descriptor, const std::string& relative, bool hidden) {
        // Aligned for the 64-bit fields of the records the kernel writes. Each level of recursion
        // has its own buffer, so the name being handled stays valid while a subfolder is walked.
        alignas(8) char buffer[8192];
        for (;;) {
            const ssize_t count = ::getdents64(descriptor, buffer, sizeof buffer);
            if (count <= 0) break;
            for (ssize_t at = 0; at < count;) {
                const auto* entry = reinterpret_cast<const struct dirent64*>(buffer + at);
                at += entry->d_reclen;
                const std::string_view name(entry->d_name);
                if (name == "." || name == "..") continue;
                item(descriptor, relative, name, entry->d_type, hidden);
            }
        }
        ::close(descriptor);
    }

    void item(int parent, const std::string& relative, std::string_view name, unsigned char type,
              bool hidden) {
        std::string path = relative + "/" + std::string(name);
        if (isDataless_) {
            // A placeholder is noted but not left here, whereas an item that is not downloaded
            // ends at once and is never entered.
            if (CloudFiles::placeholderTarget(name)) {
                result_.pending.emplace_back(base_ + path);
            } else if ((*isDataless_)(fs::path(base_ + path))) {
                result_.pending.emplace_back(base_ + path);
                return;
            }
        } else if (hidden || name.starts_with('.')) {
            return; // no pending items wanted: nothing below a hidden name matters
        }
        const bool hiddenHere = hidden || name.starts_with('.');
        struct stat status {};
        const bool known = ::fstatat(parent, std::string(name).c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0;
        // Lines are no longer gathered once something is pending, as run() then gives no
        // fingerprint. An item whose status cannot be read still leaves "<path>:0.0:-1", so its
        // name counts.
        if (!hiddenHere && result_.pending.empty()) {
            // Whole nanoseconds tell every two stored times apart, which a double of seconds would not.
            lines_.push_back(
                path + ":" +
                (known ? std::to_string(static_cast<long long>(status.st_mtim.tv_sec)) + "." +
                             std::to_string(static_cast<long long>(status.st_mtim.tv_nsec))
                       : std::string("0.0")) +
                ":" + (known ? std::to_string(static_cast<long long>(status.st_size)) : std::string("-1")));
        }
        // Some file systems do not report the type in the listing; the status then decides.
        const bool isFolder = type == DT_DIR || (type == DT_UNKNOWN && known && S_ISDIR(status.st_mode));
        if (!isFolder) return;
        // O_NOFOLLOW also refuses a link put in the folder's place since it was listed.
        const int child =
            ::openat(parent, std::string(name).c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (child >= 0) folder(child, path, hiddenHere); // a folder that cannot be opened is passed over
    }

    const std::string base_;
    const std::function<bool(const fs::path&)>* isDataless_;
    std::vector<std::string> lines_;
    Scan result_;
};

// A descriptor of the one folder that holds every one of `folders` (as a load's folders are all
// in the root), or none.
Descriptor commonParent(const std::vector<fs::path>& folders) {
    // "/x/a" and "/x/b" share the prefix "/x/"; adding "/x/a/b" gives none, because a "/" follows
    // the prefix. The walks then open their full paths.
    if (folders.empty()) return {};
    const std::string& first = folders.front().native();
    const std::size_t slash = first.rfind('/');
    if (slash == std::string::npos || slash + 1 == first.size()) return {};
    const std::string_view prefix = std::string_view(first).substr(0, slash + 1);
    const bool common = std::all_of(folders.begin(), folders.end(), [&](const fs::path& folder) {
        const std::string& text = folder.native();
        return text.size() > prefix.size() && text.starts_with(prefix) &&
               text.find('/', prefix.size()) == std::string::npos;
    });
    if (!common) return {};
    return Descriptor(::open(std::string(prefix).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
}

} // namespace

std::string of(const fs::path& folder) {
    return Walk(folder, nullptr).run().fingerprint;
}

std::vector<Scan> scanAll(const std::vector<fs::path>& folders,
                          const std::function<bool(const fs::path&)>& isDataless) {
    std::vector<Scan> scans(folders.size());
    const Descriptor parent = commonParent(folders);
    // Every walk writes only its own slot of a vector sized beforehand, so no lock is needed. The
    // shared parent descriptor only serves to resolve names.
    Parallel::forEachIndex(folders.size(), [&](std::size_t index) {
        scans[index] = Walk(folders[index], &isDataless).run(parent.valid() ? parent.get() : AT_FDCWD);
    });
    return scans;
}

// Languages "en" and "de" with generation 3 give "|<interface language>|en,de|3". Their order
// counts: "de,en" is another signature.
std::string entrySuffix(const std::vector<std::string>& preferredLanguages) {
    std::string text = "|";
    text += rawValue(Localizer::shared().language());
    text += '|';
    text += Text::joined(preferredLanguages, ",");
    text += '|';
    text += std::to_string(SenseIntentCatalog::generation());
    return text;
}

} // namespace FolderSignature

} // namespace velmo
