#include "Base/Defaults.h"

#include "Base/Environment.h"
#include "Base/Files.h"
#include "Base/JSON.h"

#include <cerrno>
#include <ctime>
#include <map>
#include <sstream>
#include <sys/stat.h>
#include <system_error>

namespace velmo {

// --- Typed readings ------------------------------------------------------------------------------

std::optional<bool> DefaultsStore::boolValue(const std::string& key) const {
    auto stored = value(key);
    if (!stored || !stored->boolPayload()) return std::nullopt;
    return *stored->boolPayload();
}

std::optional<std::string> DefaultsStore::stringValue(const std::string& key) const {
    auto stored = value(key);
    if (!stored || !stored->stringPayload()) return std::nullopt;
    return *stored->stringPayload();
}

std::optional<std::vector<std::string>> DefaultsStore::stringList(const std::string& key) const {
    auto stored = value(key);
    if (!stored || !stored->arrayPayload()) return std::nullopt;
    std::vector<std::string> texts;
    for (const auto& element : *stored->arrayPayload()) {
        if (!element.stringPayload()) return std::nullopt;
        texts.push_back(*element.stringPayload());
    }
    return texts;
}

// --- MemoryDefaults ------------------------------------------------------------------------------

MemoryDefaults::MemoryDefaults(std::string domain) : domain_(std::move(domain)) {}

std::optional<JSONValue> MemoryDefaults::value(const std::string& key) const {
    MutexLock guard(lock_);
    auto domain = domains_.find(domain_);
    if (domain == domains_.end()) return std::nullopt;
    auto found = domain->second.find(key);
    if (found == domain->second.end()) return std::nullopt;
    return found->second;
}

Expected<void, FileError> MemoryDefaults::set(const std::string& key, JSONValue value) {
    MutexLock guard(lock_);
    domains_[domain_][key] = std::move(value);
    return {};
}

Expected<void, FileError> MemoryDefaults::remove(const std::string& key) {
    MutexLock guard(lock_);
    auto domain = domains_.find(domain_);
    if (domain != domains_.end()) domain->second.erase(key);
    return {};
}

std::optional<JSONValue::Object> MemoryDefaults::persistentDomain(const std::string& name) const {
    MutexLock guard(lock_);
    auto domain = domains_.find(name);
    if (domain == domains_.end()) return std::nullopt;
    return domain->second;
}

void MemoryDefaults::setPersistentDomain(const std::string& name, JSONValue::Object values) {
    MutexLock guard(lock_);
    domains_[name] = std::move(values);
}

// --- FileDefaults --------------------------------------------------------------------------------

namespace {

// One lock for every file store of the process: two stores on the same folder (the standard one
// and one opened by name) must not interleave their read-modify-write of a file. It guards the
// files and what was read from them.
Mutex fileLock;

// A domain name becomes a file name: one that could leave the folder names no domain.
std::optional<std::filesystem::path> domainFile(const std::filesystem::path& folder,
                                                const std::string& name) {
    if (name.empty() || name.find('/') != std::string::npos || name.find('\0') != std::string::npos) {
        return std::nullopt;
    }
    return folder / (name + ".json");
}

// Nothing when the file does not exist; a file that cannot be read as one JSON object reads as an
// empty domain, so a damaged file never stops the program (the next write replaces it).
std::optional<JSONValue::Object> parseDomain(const std::filesystem::path& file) {
    auto bytes = Files::readAll(file);
    if (!bytes) {
        if (bytes.error().code == ENOENT || bytes.error().code == ENOTDIR) return std::nullopt;
        return JSONValue::Object{};
    }
    auto parsed = JSON::read(*bytes);
    if (!parsed || !parsed->objectPayload()) return JSONValue::Object{};
    return std::move(*parsed->objectPayload());
}

// What identifies one state of a file: any write through a new file (a rename over it) changes its
// inode, any write in place its size or its times, unless the write falls into the same tick of the
// clock that stamps files as the stamp already there.
struct FileState {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};
    timespec changed{};

    bool operator==(const FileState& other) const {
        return device == other.device && inode == other.inode && size == other.size &&
               modified.tv_sec == other.modified.tv_sec && modified.tv_nsec == other.modified.tv_nsec &&
               changed.tv_sec == other.changed.tv_sec && changed.tv_nsec == other.changed.tv_nsec;
    }
};

std::optional<FileState> fileState(const std::filesystem::path& file) {
    struct stat status {};
    if (::stat(file.c_str(), &status) != 0) return std::nullopt;
    return FileState{status.st_dev, status.st_ino, status.st_size, status.st_mtim, status.st_ctim};
}

bool before(const timespec& a, const timespec& b) {
    return a.tv_sec < b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec < b.tv_nsec);
}

// The domains read from their files, each with the state its file had: the defaults are asked for
// many times per selection, and a file in the same state is not read again. A state is kept only
// once the clock that stamps files has moved past its last change, so that a change in place
// within that tick, which could leave size and times as they were, is never missed.
struct ReadDomain {
    FileState state;
    JSONValue::Object values;
};
std::map<std::filesystem::path, ReadDomain>& readDomains() REQUIRES(fileLock) {
    // Made on first use, so a store read while the program's globals are made finds it ready.
    static std::map<std::filesystem::path, ReadDomain> domains;
    return domains;
}

// The domain in `file` as it stands, read again only when the file changed; nothing when the file
// does not exist.
const JSONValue::Object* readDomain(const std::filesystem::path& file) REQUIRES(fileLock) {
    const std::optional<FileState> state = fileState(file);
    if (!state) {
        readDomains().erase(file);
        return nullptr;
    }
    if (auto kept = readDomains().find(file); kept != readDomains().end() && kept->second.state == *state)
        return &kept->second.values;
    std::optional<JSONValue::Object> values = parseDomain(file);
    if (!values) {
        readDomains().erase(file);
        return nullptr;
    }
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME_COARSE, &now);
    ReadDomain& kept = readDomains()[file];
    // A state seen within the stamping tick is never matched: the next read reads the file again.
    kept.state = before(state->changed, now) && before(state->modified, now) ? *state : FileState{};
    kept.values = std::move(*values);
    return &kept.values;
}

// The failure of a store whose domain name could not be a file.
Unexpected<FileError> invalidDomain(const std::filesystem::path& folder, const std::string& name) {
    return unexpected(FileError{EINVAL, std::generic_category().message(EINVAL), folder / name});
}

// A failed write leaves the previous file whole.
Expected<void, FileError> writeDomain(const std::filesystem::path& file, const JSONValue::Object& values) {
    std::error_code error;
    std::filesystem::create_directories(file.parent_path(), error);
    if (error) return unexpected(FileError{error.value(), error.message(), file.parent_path()});
    JSON::WriteOptions options;
    options.pretty = true;
    options.sortedKeys = true;
    return Files::writeAtomically(file, JSON::write(JSONValue(values), options));
}

} // namespace

FileDefaults::FileDefaults(std::filesystem::path folder, std::string domain)
    : folder_(std::move(folder)), domain_(std::move(domain)) {}

FileDefaults& FileDefaults::standard() {
    static FileDefaults defaults(Environment::xdgFolder("XDG_CONFIG_HOME", ".config") / "velmo", "velmo");
    return defaults;
}

std::optional<JSONValue> FileDefaults::value(const std::string& key) const {
    MutexLock guard(fileLock);
    auto file = domainFile(folder_, domain_);
    if (!file) return std::nullopt;
    const JSONValue::Object* values = readDomain(*file);
    if (!values) return std::nullopt;
    auto found = values->find(key);
    if (found == values->end()) return std::nullopt;
    return found->second;
}

Expected<void, FileError> FileDefaults::set(const std::string& key, JSONValue value) {
    MutexLock guard(fileLock);
    auto file = domainFile(folder_, domain_);
    if (!file) return invalidDomain(folder_, domain_);
    const JSONValue::Object* stored = readDomain(*file);
    JSONValue::Object values = stored ? *stored : JSONValue::Object{};
    values[key] = std::move(value);
    return writeDomain(*file, values);
}

Expected<void, FileError> FileDefaults::remove(const std::string& key) {
    MutexLock guard(fileLock);
    auto file = domainFile(folder_, domain_);
    if (!file) return invalidDomain(folder_, domain_);
    const JSONValue::Object* stored = readDomain(*file);
    if (!stored || !stored->contains(key)) return {};
    JSONValue::Object values = *stored;
    values.erase(key);
    return writeDomain(*file, values);
}

std::optional<JSONValue::Object> FileDefaults::persistentDomain(const std::string& name) const {
    MutexLock guard(fileLock);
    auto file = domainFile(folder_, name);
    if (!file) return std::nullopt;
    const JSONValue::Object* values = readDomain(*file);
    if (!values) return std::nullopt;
    return *values;
}

} // namespace velmo
