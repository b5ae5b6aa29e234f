#pragma once

// User defaults: named domains of key/value pairs. Stored as one JSON file per domain under
// $XDG_CONFIG_HOME/velmo/, or held in memory for tests.

#include "Base/Expected.h"
#include "Base/Files.h"
#include "Base/JSONValue.h"
#include "Base/Mutex.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace velmo {

class DefaultsStore {
public:
    virtual ~DefaultsStore() = default;

    virtual std::optional<JSONValue> value(const std::string& key) const = 0;
    // A change that could not be stored gives the store's error and leaves the stored values as
    // they were.
    virtual Expected<void, FileError> set(const std::string& key, JSONValue value) = 0;
    virtual Expected<void, FileError> remove(const std::string& key) = 0;
    // A whole domain by name (the store's own domain included), or nothing when it does not exist.
    virtual std::optional<JSONValue::Object> persistentDomain(const std::string& name) const = 0;

    // Typed readings: nothing when absent or of another type.
    std::optional<bool> boolValue(const std::string& key) const;
    std::optional<std::string> stringValue(const std::string& key) const;
    std::optional<std::vector<std::string>> stringList(const std::string& key) const;
    // The boolean of a key, false when absent or not a boolean.
    bool flag(const std::string& key) const { return boolValue(key).value_or(false); }
};

// In-memory domains; the store's own domain is `domain`. Changes never fail. Safe from any
// thread; domains_ guarded by lock_.
class MemoryDefaults : public DefaultsStore {
public:
    explicit MemoryDefaults(std::string domain = "velmo");
    std::optional<JSONValue> value(const std::string& key) const override;
    Expected<void, FileError> set(const std::string& key, JSONValue value) override;
    Expected<void, FileError> remove(const std::string& key) override;
    std::optional<JSONValue::Object> persistentDomain(const std::string& name) const override;
    void setPersistentDomain(const std::string& name, JSONValue::Object values);

private:
    mutable Mutex lock_;
    const std::string domain_;
    std::map<std::string, JSONValue::Object> domains_ GUARDED_BY(lock_);
};

// Domains as JSON files "<name>.json" in a folder; every write is atomic. Each access looks at the
// file and reads it again when it changed, so changes made through another store or process are
// seen at once. A change fails with the file's error, or with EINVAL when the store's domain names
// no file. Safe from any thread: one process-wide lock keeps each read-modify-write of a file whole.
class FileDefaults : public DefaultsStore {
public:
    FileDefaults(std::filesystem::path folder, std::string domain);
    // The standard user defaults: domain "velmo" in $XDG_CONFIG_HOME/velmo (default ~/.config).
    static FileDefaults& standard();

    std::optional<JSONValue> value(const std::string& key) const override;
    Expected<void, FileError> set(const std::string& key, JSONValue value) override;
    Expected<void, FileError> remove(const std::string& key) override;
    std::optional<JSONValue::Object> persistentDomain(const std::string& name) const override;

private:
    std::filesystem::path folder_;
    std::string domain_;
};

} // namespace velmo
