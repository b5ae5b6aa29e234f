#include "Selection/SelectionContext.h"

#include <gtest/gtest.h>

namespace velmo {
namespace {

TEST(SelectionContextTest, DetectsOnceWhenMade) {
    SelectionContext context(" a ", std::nullopt, std::nullopt, std::nullopt, false, false, {});
    EXPECT_TRUE(context.hasText());
    EXPECT_EQ(context.text, " a ");
    EXPECT_EQ(context.detected, TextDetector::detect("a"));
}

} // namespace
} // namespace velmo
