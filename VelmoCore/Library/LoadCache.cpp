#include "Library/LoadCache.h"

#include "JS/JSHost.h"
#include "Settings/AppLanguage.h"
#include "Settings/Localizer.h"
#include "Sync/CloudFiles.h"

#include <algorithm>
#include <set>
#include <sys/stat.h>

namespace velmo {

namespace fs = std::filesystem;

LoadCache::Entry::Entry(std::string signature, Result result)
    : signature(std::move(signature)), result(std::move(result)) {
    if (auto held = host()) discardCount = held->discardCount();
}

std::shared_ptr<JSHost> LoadCache::Entry::host() const {
    return result.has_value() ? result.value().jsHost : nullptr;
}

bool LoadCache::Entry::isReusable() const {
    auto held = host();
    return !held || held->isHealthy(discardCount);
}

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

std::optional<LoadCache::Identity> LoadCache::identity(const std::string& path) const {
    MutexLock guard(lock_);
    auto found = identities_.find(path);
    if (found == identities_.end()) return std::nullopt;
    return found->second;
}

void LoadCache::replaceIdentities(std::map<std::string, Identity> identities) {
    MutexLock guard(lock_);
    if (!closed_) identities_ = std::move(identities);
}

std::vector<std::shared_ptr<JSHost>> LoadCache::replaceEntries(std::map<std::string, Entry> entries) {
    std::map<std::string, Entry> old;
    bool wasClosed = false;
    {
        MutexLock guard(lock_);
        wasClosed = closed_;
        if (!wasClosed) {
            old = std::move(entries_);
            entries_ = entries;
        }
    }
    std::vector<std::shared_ptr<JSHost>> dropped;
    if (wasClosed) {
        for (const auto& [path, entry] : entries)
            if (auto host = entry.host()) dropped.push_back(std::move(host));
        return dropped;
    }
    std::set<const JSHost*> kept;
    for (const auto& [path, entry] : entries)
        if (auto host = entry.host()) kept.insert(host.get());
    for (const auto& [path, entry] : old) {
        auto host = entry.host();
        if (host && !kept.contains(host.get())) dropped.push_back(std::move(host));
    }
    return dropped;
}

std::vector<std::shared_ptr<JSHost>> LoadCache::close() {
    std::map<std::string, Entry> old;
    {
        MutexLock guard(lock_);
        closed_ = true;
        old = std::move(entries_);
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

// The fingerprint walk; with a dataless test it also descends into hidden folders to find what is
// pending there, and gives no fingerprint once something is.
Scan walk(const fs::path& folder, const std::function<bool(const fs::path&)>* isDataless) {
    Scan result;
    if (isDataless && (*isDataless)(folder)) {
        result.pending.push_back(folder);
        return result;
    }
    std::vector<std::string> lines;
    struct stat own {};
    if (::stat(folder.c_str(), &own) == 0) {
        lines.push_back("root:" + std::to_string(static_cast<unsigned long long>(own.st_dev)) + "/" +
                        std::to_string(static_cast<unsigned long long>(own.st_ino)));
    }
    const std::string base = folder.lexically_normal().string();
    // Depth of the hidden folder being walked for pending items only; -1 outside one.
    int hiddenDepth = -1;
    std::error_code error;
    fs::recursive_directory_iterator items(folder, fs::directory_options::skip_permission_denied, error);
    for (auto end = fs::recursive_directory_iterator(); !error && items != end; items.increment(error)) {
        const fs::path& item = items->path();
        const std::string name = item.filename().string();
        if (hiddenDepth >= 0 && items.depth() <= hiddenDepth) hiddenDepth = -1;
        if (isDataless) {
            if (CloudFiles::placeholderTarget(name)) {
                result.pending.push_back(item);
            } else if ((*isDataless)(item)) {
                result.pending.push_back(item);
                items.disable_recursion_pending();
                continue;
            }
        }
        if (hiddenDepth >= 0) continue;
        if (name.starts_with('.')) {
            if (isDataless) {
                hiddenDepth = items.depth();
            } else {
                items.disable_recursion_pending();
            }
            continue;
        }
        if (!result.pending.empty()) continue;
        std::string relative = item.lexically_normal().string();
        relative = relative.starts_with(base) ? relative.substr(base.size()) : relative;
        if (!relative.starts_with('/')) relative.insert(relative.begin(), '/');
        struct stat status {};
        std::string time = "0.0";
        std::string size = "-1";
        // Whole nanoseconds tell every two stored times apart, which a double of seconds would not.
        if (::lstat(item.c_str(), &status) == 0) {
            time = std::to_string(static_cast<long long>(status.st_mtim.tv_sec)) + "." +
                   std::to_string(static_cast<long long>(status.st_mtim.tv_nsec));
            size = std::to_string(static_cast<long long>(status.st_size));
        }
        lines.push_back(relative + ":" + time + ":" + size);
    }
    if (!result.pending.empty()) return result;
    std::sort(lines.begin(), lines.end());
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0) result.fingerprint += '\n';
        result.fingerprint += lines[i];
    }
    return result;
}

} // namespace

std::string of(const fs::path& folder) {
    return walk(folder, nullptr).fingerprint;
}

Scan scan(const fs::path& folder, const std::function<bool(const fs::path&)>& isDataless) {
    return walk(folder, &isDataless);
}

std::string entry(const fs::path& folder, const std::vector<std::string>& preferredLanguages) {
    return entry(of(folder), preferredLanguages);
}

std::string entry(std::string folderSignature, const std::vector<std::string>& preferredLanguages) {
    std::string text = std::move(folderSignature);
    text += '|';
    text += rawValue(Localizer::shared().language());
    text += '|';
    for (std::size_t i = 0; i < preferredLanguages.size(); ++i) {
        if (i > 0) text += ',';
        text += preferredLanguages[i];
    }
    return text;
}

} // namespace FolderSignature

} // namespace velmo
