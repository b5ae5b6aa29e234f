#include "Library/LoadCache.h"

#include "JS/JSHost.h"
#include "Settings/AppLanguage.h"
#include "Settings/Localizer.h"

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
    }
    std::vector<std::shared_ptr<JSHost>> hosts;
    for (const auto& [path, entry] : old)
        if (auto host = entry.host()) hosts.push_back(std::move(host));
    return hosts;
}

namespace FolderSignature {

std::string of(const fs::path& folder) {
    std::vector<std::string> lines;
    struct stat own {};
    if (::stat(folder.c_str(), &own) == 0) {
        lines.push_back("root:" + std::to_string(static_cast<unsigned long long>(own.st_dev)) + "/" +
                        std::to_string(static_cast<unsigned long long>(own.st_ino)));
    }
    const std::string base = folder.lexically_normal().string();
    std::error_code error;
    fs::recursive_directory_iterator walk(folder, fs::directory_options::skip_permission_denied, error);
    for (auto end = fs::recursive_directory_iterator(); !error && walk != end; walk.increment(error)) {
        const fs::path& item = walk->path();
        if (item.filename().string().starts_with('.')) {
            walk.disable_recursion_pending();
            continue;
        }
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
    std::sort(lines.begin(), lines.end());
    std::string text;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0) text += '\n';
        text += lines[i];
    }
    return text;
}

std::string entry(const fs::path& folder, const std::vector<std::string>& preferredLanguages) {
    std::string text = of(folder);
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
