#include "Store/StoreIndex.h"

#include "Base/JSON.h"

#include <chrono>

namespace velmo {

std::string StoreIndex::cacheBytes() const {
    JSONValue::Array list;
    list.reserve(entries.size());
    for (const auto& entry : entries)
        list.push_back(entry.toJSON());
    JSONValue::Object object;
    object.emplace("fetchedAt", Time::iso8601(fetchedAt));
    object.emplace("entries", std::move(list));
    return JSON::write(object);
}

std::optional<StoreIndex> StoreIndex::fromCacheBytes(std::string_view bytes) {
    const auto json = JSON::read(bytes);
    if (!json || !json->objectPayload()) return std::nullopt;
    const auto* fetchedAt = json->member("fetchedAt");
    const auto* entries = json->member("entries");
    if (!fetchedAt || !fetchedAt->stringPayload() || !entries || !entries->arrayPayload())
        return std::nullopt;
    // Only the form the cache is written in (UTC, "Z", whole seconds): a fraction or an offset
    // makes the file no cache, so that it is fetched again instead of trusted.
    const auto& dateText = *fetchedAt->stringPayload();
    const auto date = Time::parseISO8601(dateText);
    if (!date || Time::iso8601(*date) != dateText) return std::nullopt;
    StoreIndex index;
    index.fetchedAt = std::chrono::time_point_cast<std::chrono::seconds>(*date);
    for (const auto& element : *entries->arrayPayload()) {
        auto entry = StoreEntry::fromJSON(element);
        if (!entry) return std::nullopt;
        index.entries.push_back(std::move(*entry));
    }
    return index;
}

} // namespace velmo
