#pragma once

// The catalogue as the store client hands it on: when it was received and its entries; also the
// form of the cache file. A load result keeps the last good catalogue next to a failure. Plain
// values: safe to copy between threads.

#include "Base/Time.h"
#include "Store/StoreEntry.h"
#include "Store/StoreError.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmo {

struct StoreIndex {
    Time::SystemTime fetchedAt;
    std::vector<StoreEntry> entries;

    friend bool operator==(const StoreIndex&, const StoreIndex&) = default;

    // The cache file: {"fetchedAt": ISO 8601 with whole seconds, "entries": [cache form...]},
    // written compactly.
    std::string cacheBytes() const;
    // Nothing for anything that does not decode as that object with every entry readable, and
    // for a date in another form than the one written (a fraction of a second, an offset).
    static std::optional<StoreIndex> fromCacheBytes(std::string_view bytes);
};

// One of: a fresh index; a cached index (fresh enough); a cached index and the failure of the
// request; no index and the failure. Neither is only a caller's starting value.
struct StoreLoad {
    std::optional<StoreIndex> index;
    std::optional<StoreError> error;

    friend bool operator==(const StoreLoad&, const StoreLoad&) = default;
};

} // namespace velmo
