#include "Base/Time.h"
#include "Store/StoreIndex.h"

#include <chrono>
#include <cstdint>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

namespace velmo {

namespace {

StoreIndex sampleIndex(std::int64_t size) {
    StoreEntry::Fields fields;
    fields.shortcode = "upper";
    fields.name = "Upper";
    fields.version = "1.2";
    fields.downloadURL = "https://store.test/velmo-extensions/dl/upper-1.2.vizivaruzov";
    fields.sha256 = std::string(64, 'a');
    fields.size = size;
    fields.license = "MIT";
    // 2025-03-01T08:15:30Z
    return {Time::SystemTime(std::chrono::seconds(1'740'816'930)), {StoreEntry::make(std::move(fields))}};
}

// The cache holds what the last good index said; a size past the exact range of a double is
// written and read back unrounded.
TEST(StoreIndexCache, RoundTripsLargeSizesExactly) {
    const auto index = sampleIndex(9'007'199'254'740'993);
    const auto bytes = index.cacheBytes();
    EXPECT_NE(bytes.find("\"size\":9007199254740993"), std::string::npos) << bytes;
    EXPECT_NE(bytes.find("\"fetchedAt\":\"2025-03-01T08:15:30Z\""), std::string::npos) << bytes;
    EXPECT_EQ(StoreIndex::fromCacheBytes(bytes), index);
}

// The date is read only in the form it is written: UTC, "Z", whole seconds. Anything else, and a
// size that is no exact 64-bit integer, makes the file no cache.
TEST(StoreIndexCache, OnlyTheWrittenDateFormAndExactSizesRead) {
    const std::string original = sampleIndex(1234).cacheBytes();
    struct Case {
        std::string written;
        std::string replacement;
        bool reads;
    };
    const std::string date = "\"2025-03-01T08:15:30Z\"";
    const std::string size = "\"size\":1234";
    const std::vector<Case> cases{
        {date, "\"2025-03-01T08:15:30Z\"", true},
        {date, "\"2025-03-01T08:15:30.5Z\"", false},
        {date, "\"2025-03-01T08:15:30.000Z\"", false},
        {date, "\"2025-03-01T17:15:30+09:00\"", false},
        {date, "\"2025-03-01T08:15:30\"", false},
        {date, "\"2025-03-01 08:15:30Z\"", false},
        {date, "1740816930", false},
        {size, "\"size\":9007199254740992", true},
        {size, "\"size\":9223372036854775808", false},
        {size, "\"size\":1234.5", false},
        {size, "\"size\":\"1234\"", false},
    };
    for (const auto& c : cases) {
        std::string bytes = original;
        const auto at = bytes.find(c.written);
        ASSERT_NE(at, std::string::npos) << c.written;
        bytes.replace(at, c.written.size(), c.replacement);
        EXPECT_EQ(StoreIndex::fromCacheBytes(bytes).has_value(), c.reads) << c.replacement;
    }
}

} // namespace

} // namespace velmo
