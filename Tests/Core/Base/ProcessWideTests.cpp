#include "Base/ProcessWide.h"

#include <gtest/gtest.h>
#include <optional>
#include <string>

namespace velmo {

namespace {

TEST(ProcessWideTest, OverridesReplaceTheValueAndNestedOnesUnwindInOrder) {
    ProcessWide<std::string> box("initial");
    EXPECT_EQ(box.get(), "initial");
    {
        ProcessWideOverride outer(box, "outer");
        EXPECT_EQ(box.get(), "outer");
        {
            ProcessWideOverride inner(box, "inner");
            EXPECT_EQ(box.get(), "inner");
        }
        EXPECT_EQ(box.get(), "outer");
    }
    EXPECT_EQ(box.get(), "initial");
}

// Boxes whose empty value means "the real one" (the drive root, the injected environment): putting
// nothing in place over a test's value is an override like any other, and gives the value back.
TEST(ProcessWideTest, WithoutAnInitialValueTheDefaultIsEmptyAndAnEmptyOverrideRestoresToo) {
    ProcessWide<std::optional<std::string>> box;
    EXPECT_EQ(box.get(), std::nullopt);
    {
        ProcessWideOverride set(box, "set");
        {
            ProcessWideOverride cleared(box, std::nullopt);
            EXPECT_EQ(box.get(), std::nullopt);
        }
        EXPECT_EQ(box.get(), "set");
    }
    EXPECT_EQ(box.get(), std::nullopt);
}

} // namespace

} // namespace velmo
