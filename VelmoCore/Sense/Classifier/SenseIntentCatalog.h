#pragma once

// The catalogue of sense intents: the built-in intents shipped in "sense-intents.json" plus the
// intents the user adds at run time. Any thread may use it.

#include "Base/JSONValue.h"
#include "Base/Mutex.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmo {

// One catalogue entry.
struct SenseIntentInfo {
    std::string id;
    std::string ko;                    // Korean display name
    std::string en;                    // English name, also the intent's English description
    std::string group;                 // carried and stored, not interpreted here
    std::optional<std::string> symbol; // overrides the intent's built-in circle symbol
    std::optional<bool> hidden;        // true keeps the intent out of the circles
    std::optional<std::string> source; // where the entry comes from (the case store's business)

    // One element of the intent list file: "id", "ko", "en" and "group" must be texts; "symbol",
    // "source" (texts) and "hidden" (a flag) may be absent or null. Other members are ignored.
    static std::optional<SenseIntentInfo> fromJSON(const JSONValue& object);

    // Memberwise; texts compare by canonical equivalence.
    friend bool operator==(const SenseIntentInfo& a, const SenseIntentInfo& b);
};

namespace SenseIntentCatalog {

// The whole intent list file: an array of entries. One malformed element spoils the whole list.
std::optional<std::vector<SenseIntentInfo>> decode(const JSONValue& document);
// Reads "sense-intents.json" from the core resource bundle; nothing when any step fails.
std::optional<std::vector<SenseIntentInfo>> loadResource();

// "^[a-z][A-Za-z0-9]{1,39}$" over the whole identifier: 2 to 40 ASCII letters and digits, the
// first a lower-case letter.
bool isValidID(std::string_view id);

// The catalogue's state. The free functions below use one process-wide instance; tests make
// their own with a chosen loader and log. Safe from any thread: the built-in list is loaded once
// (loaded_) and never changes afterwards; registered_ is guarded by lock_.
class Catalog {
public:
    using Loader = std::function<std::optional<std::vector<SenseIntentInfo>>()>;
    using LogSink = std::function<void(std::string_view message, std::string_view source)>;

    Catalog(Loader loader, LogSink log);
    Catalog(const Catalog&) = delete;
    Catalog& operator=(const Catalog&) = delete;

    // Loaded on first use; a failed load leaves it empty for good and is logged once.
    const std::vector<SenseIntentInfo>& bundledIntents();
    // The built-in list followed by the registered intents, in registration order.
    std::vector<SenseIntentInfo> all();
    // The built-in entry with exactly this id, else the registered one, else nothing.
    std::optional<SenseIntentInfo> info(std::string_view id);
    // Adds the entries whose ids are valid, not built in and not registered yet (also not
    // earlier in the same call); returns how many were added.
    std::size_t registerIntents(const std::vector<SenseIntentInfo>& entries);
    // Removes the registered entry with this id; built-in entries are never removed.
    bool unregister(std::string_view id);
    // Counts the changes of the registered list: what was read against the catalogue under one
    // count still holds while the count stays.
    std::uint64_t generation();

private:
    Loader loader_;
    LogSink log_;
    std::once_flag loaded_;
    std::vector<SenseIntentInfo> bundled_;
    Mutex lock_;
    std::vector<SenseIntentInfo> registered_ GUARDED_BY(lock_);
    std::uint64_t generation_ GUARDED_BY(lock_) = 0;
};

// The process-wide catalogue, reading the resource file and logging to the program log.
Catalog& shared();

const std::vector<SenseIntentInfo>& bundledIntents();
std::vector<SenseIntentInfo> all();
std::optional<SenseIntentInfo> info(std::string_view id);
std::size_t registerIntents(const std::vector<SenseIntentInfo>& entries);
bool unregister(std::string_view id);
std::uint64_t generation();

} // namespace SenseIntentCatalog

} // namespace velmo
