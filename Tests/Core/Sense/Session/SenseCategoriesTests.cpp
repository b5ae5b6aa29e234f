#include "Sense/Session/SenseCategories.h"

#include <gtest/gtest.h>

namespace velmo {
namespace {

TEST(SenseCategories, KeysInTheirFixedOrderAndSetMatchesList) {
    std::vector<std::string> order;
    for (const auto& category : SenseCategories::all)
        order.emplace_back(category.key);
    EXPECT_EQ(order, (std::vector<std::string>{"calendar", "math", "language", "writing", "dictionary",
                                               "search", "maps", "developer", "notes", "social", "shopping",
                                               "privacy", "contacts", "media", "other"}));
    EXPECT_EQ(SenseCategories::keys().size(), 15u);
    EXPECT_TRUE(SenseCategories::keys().count("math"));
    EXPECT_FALSE(SenseCategories::keys().count("Math"));
    EXPECT_EQ(SenseCategories::all.back().description, "Anything else");
}

} // namespace
} // namespace velmo
