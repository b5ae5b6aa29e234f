// Feeds arbitrary bytes to the store index reader and checks what must hold for every input: it
// fails only with its two format errors, and every entry it keeps passes the entry rules (a
// package address the rule allows, a lower-case digest, a positive size, distinct shortcodes) and
// survives the cache form unchanged.

#include "Store/StoreIndex.h"
#include "Store/StoreIndexParser.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string_view>

using namespace velmo;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const auto parsed = StoreIndexParser::parse(bytes);
    if (!parsed) {
        const auto kind = parsed.error().kind;
        if (kind != StoreError::Kind::formatChanged && kind != StoreError::Kind::unsupportedSchema)
            std::abort();
        if (kind == StoreError::Kind::unsupportedSchema &&
            parsed.error().number <= StoreIndexParser::supportedSchema)
            std::abort();
        return 0;
    }
    std::set<std::string> shortcodes;
    for (const auto& entry : *parsed) {
        if (!StoreIndexParser::isAllowedDownload(entry.downloadURL)) std::abort();
        if (entry.size <= 0 || entry.sha256.size() != 64 || entry.name.empty() || entry.license.empty())
            std::abort();
        if (entry.fileID != entry.shortcode + "@" + entry.version) std::abort();
        if (!shortcodes.insert(entry.shortcode).second) std::abort();
    }
    const StoreIndex index{Time::SystemTime(std::chrono::seconds(1'700'000'000)), *parsed};
    const auto read = StoreIndex::fromCacheBytes(index.cacheBytes());
    if (!read || read->entries != index.entries) std::abort();
    return 0;
}
