/*
 * Reads the intent list strictly into entries and keeps the catalogue built from them: a fixed
 * built-in list plus entries added at run time. A document passes from loadResource through decode
 * to fromJSON, and a failure at any step drops the whole list. Catalog loads that list on the
 * first call that needs it and then reads it without a lock, while the registered entries and
 * their change count are touched only under lock_. The free functions at the end forward to one
 * shared instance.
 */
#include "Sense/Classifier/SenseIntentCatalog.h"

#include "Base/Files.h"
#include "Base/JSON.h"
#include "Base/Resources.h"
#include "Base/Text.h"
#include "Base/VelmoLog.h"

#include <algorithm>

namespace velmo {

namespace {

// A required text member.
std::optional<std::string> requiredText(const JSONValue& object, const std::string& name) {
    const JSONValue* member = object.member(name);
    // A missing member and one of another type are refused alike; an empty text passes.
    if (!member || !member->stringPayload()) return std::nullopt;
    return *member->stringPayload();
}

// An optional member: absent or null gives none, a value of the wrong type spoils the entry.
template <typename T, typename Read>
bool optionalMember(const JSONValue& object, const std::string& name, std::optional<T>& out, Read read) {
    const JSONValue* member = object.member(name);
    if (!member || member->isNull()) return true;
    // The reader returns a pointer to the payload, null when the type differs, so T must be the
    // payload's own type.
    const T* value = read(*member);
    if (!value) return false;
    out = *value;
    return true;
}

// Plain range checks keep the result independent of the locale and accept negative char values,
// which std::islower does not.
bool isASCIILower(char c) {
    return c >= 'a' && c <= 'z';
}
bool isASCIIAlnum(char c) {
    return isASCIILower(c) || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

} // namespace

std::optional<SenseIntentInfo> SenseIntentInfo::fromJSON(const JSONValue& object) {
    if (!object.objectPayload()) return std::nullopt;
    auto id = requiredText(object, "id");
    auto ko = requiredText(object, "ko");
    auto en = requiredText(object, "en");
    auto group = requiredText(object, "group");
    if (!id || !ko || !en || !group) return std::nullopt;
    // Aggregate initialisation goes by position, so the values must stay in the struct's member
    // order; the three optional members start empty and are filled below.
    SenseIntentInfo info{*id, *ko, *en, *group, std::nullopt, std::nullopt, std::nullopt};
    auto text = [](const JSONValue& v) { return v.stringPayload(); };
    auto flag = [](const JSONValue& v) { return v.boolPayload(); };
    if (!optionalMember(object, "symbol", info.symbol, text)) return std::nullopt;
    if (!optionalMember(object, "hidden", info.hidden, flag)) return std::nullopt;
    if (!optionalMember(object, "source", info.source, text)) return std::nullopt;
    return info;
}

bool operator==(const SenseIntentInfo& a, const SenseIntentInfo& b) {
    // Looser than the id lookups below: "é" as one code point equals "e" plus a combining accent
    // here, but not in info() or registerIntents(), which compare bytes. An absent hidden flag
    // differs from false.
    return Text::canonicallyEqual(a.id, b.id) && Text::canonicallyEqual(a.ko, b.ko) &&
           Text::canonicallyEqual(a.en, b.en) && Text::canonicallyEqual(a.group, b.group) &&
           Text::canonicallyEqualOptional(a.symbol, b.symbol) && a.hidden == b.hidden &&
           Text::canonicallyEqualOptional(a.source, b.source);
}

namespace SenseIntentCatalog {

std::optional<std::vector<SenseIntentInfo>> decode(const JSONValue& document) {
    const JSONValue::Array* elements = document.arrayPayload();
    // An empty array is a valid, empty list, which callers can tell from the failure result.
    if (!elements) return std::nullopt;
    std::vector<SenseIntentInfo> result;
    result.reserve(elements->size());
    for (const JSONValue& element : *elements) {
        auto info = SenseIntentInfo::fromJSON(element);
        if (!info) return std::nullopt;
        result.push_back(std::move(*info));
    }
    return result;
}

std::optional<std::vector<SenseIntentInfo>> loadResource() {
    auto file = Resources::coreFile("sense-intents.json");
    if (!file) return std::nullopt;
    auto text = Files::readAll(*file);
    if (!text) return std::nullopt;
    auto document = JSON::read(*text);
    if (!document) return std::nullopt;
    return decode(*document);
}

bool isValidID(std::string_view id) {
    // The length test comes first because front() needs a non-empty text. "wifi2" passes; "w",
    // "2wifi" and "my_intent" do not.
    if (id.size() < 2 || id.size() > 40 || !isASCIILower(id.front())) return false;
    return std::all_of(id.begin() + 1, id.end(), isASCIIAlnum);
}

Catalog::Catalog(Loader loader, LogSink log) : loader_(std::move(loader)), log_(std::move(log)) {}

const std::vector<SenseIntentInfo>& Catalog::bundledIntents() {
    // Concurrent first callers wait here until the one load ends. A loader that throws leaves the
    // flag unset, so the next call tries again; one that returns nothing does not get a second
    // try.
    std::call_once(loaded_, [this] {
        auto list = loader_ ? loader_() : std::nullopt;
        if (list) {
            bundled_ = std::move(*list);
        } else if (log_) {
            log_("sense-intents.json을 읽지 못함", "SenseIntent");
        }
    });
    // The reference stays good as long as the Catalog lives, since nothing alters bundled_ after
    // the load.
    return bundled_;
}

std::vector<SenseIntentInfo> Catalog::all() {
    // Fetched before the lock is taken, so a first call does not read the file while holding
    // lock_.
    std::vector<SenseIntentInfo> result = bundledIntents();
    MutexLock guard(lock_);
    result.insert(result.end(), registered_.begin(), registered_.end());
    return result;
}

std::optional<SenseIntentInfo> Catalog::info(std::string_view id) {
    for (const auto& entry : bundledIntents()) {
        if (entry.id == id) return entry;
    }
    // Built-in hits return before this point without locking. A registered entry is handed out as
    // a copy, since another thread may erase the original once the lock is released.
    MutexLock guard(lock_);
    for (const auto& entry : registered_) {
        if (entry.id == id) return entry;
    }
    return std::nullopt;
}

std::size_t Catalog::registerIntents(const std::vector<SenseIntentInfo>& entries) {
    const auto& builtIn = bundledIntents();
    auto holds = [](const std::vector<SenseIntentInfo>& list, const std::string& id) {
        return std::any_of(list.begin(), list.end(), [&](const SenseIntentInfo& e) { return e.id == id; });
    };
    std::size_t added = 0;
    MutexLock guard(lock_);
    for (const auto& entry : entries) {
        // registered_ grows inside the loop, so a repeated id within one call is caught by the
        // same test as an older one.
        if (!isValidID(entry.id) || holds(builtIn, entry.id) || holds(registered_, entry.id)) continue;
        registered_.push_back(entry);
        ++added;
    }
    // One step per call, not per entry: adding two entries raises the count by 1, and a call that
    // adds none leaves it alone.
    if (added > 0) ++generation_;
    return added;
}

bool Catalog::unregister(std::string_view id) {
    MutexLock guard(lock_);
    // Stopping at the first hit is enough, because registerIntents keeps ids unique.
    auto found = std::find_if(registered_.begin(), registered_.end(),
                              [&](const SenseIntentInfo& e) { return e.id == id; });
    if (found == registered_.end()) return false;
    registered_.erase(found);
    ++generation_;
    return true;
}

std::uint64_t Catalog::generation() {
    MutexLock guard(lock_);
    return generation_;
}

Catalog& shared() {
    // A function-local static is built on the first call, once even when threads race for it; the
    // file itself is read later, by the first lookup.
    static Catalog catalog(loadResource, [](std::string_view message, std::string_view source) {
        VelmoLog::shared().write(message, source);
    });
    return catalog;
}

const std::vector<SenseIntentInfo>& bundledIntents() {
    return shared().bundledIntents();
}
std::vector<SenseIntentInfo> all() {
    return shared().all();
}
std::optional<SenseIntentInfo> info(std::string_view id) {
    return shared().info(id);
}
std::size_t registerIntents(const std::vector<SenseIntentInfo>& entries) {
    return shared().registerIntents(entries);
}
bool unregister(std::string_view id) {
    return shared().unregister(id);
}
std::uint64_t generation() {
    return shared().generation();
}

} // namespace SenseIntentCatalog

} // namespace velmo
