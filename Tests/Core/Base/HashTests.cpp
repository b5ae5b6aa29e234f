#include "Base/Hash.h"

#include <gtest/gtest.h>

namespace velmo {

namespace {

// The published test values of FNV-1a.
TEST(HashTest, PublishedFNV1aValues) {
    static_assert(Hash::fnv1a32("") == 0x811C9DC5u);
    EXPECT_EQ(Hash::fnv1a32("a"), 0xE40C292Cu);
    EXPECT_EQ(Hash::fnv1a32("foobar"), 0xBF9CF968u);
    EXPECT_EQ(Hash::fnv1a64(""), 0xCBF29CE484222325u);
    EXPECT_EQ(Hash::fnv1a64("a"), 0xAF63DC4C8601EC8Cu);
    EXPECT_EQ(Hash::fnv1a64("foobar"), 0x85944171F73967E8u);
    // Bytes above 0x7F hash as unsigned values.
    EXPECT_NE(Hash::fnv1a64("\xC3\xA9"), Hash::fnv1a64("e\xCC\x81"));
}

} // namespace

} // namespace velmo
