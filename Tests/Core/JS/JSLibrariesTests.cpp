/*
 * Checks the table of bundled script libraries: the names it lists, that each name leads to source
 * text, and that lookup accepts no other spelling.
 */
#include "JS/Transform/JSLibraries.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace velmo {

namespace {

TEST(JSLibrariesTest, NamesAreTheFiveModulesInCodePointOrder) {
    const auto& names = JSLibraries::names();
    EXPECT_EQ(names,
              (std::vector<std::string>{"axios", "entities", "oauth-1.0a", "rot13-cipher", "valibot"}));
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
}

TEST(JSLibrariesTest, EveryNameHasASourceFromTheBundle) {
    for (const auto& name : JSLibraries::names()) {
        SCOPED_TRACE(name);
        auto source = JSLibraries::source(name);
        ASSERT_TRUE(source.has_value());
        EXPECT_FALSE(source->empty());
    }
}

TEST(JSLibrariesTest, LookupIsByExactName) {
    // Other case, outer spaces, a prefix, a file ending, a shortened name, a path below a module
    // and empty text must all miss.
    for (const char* other : {"Entities", "ROT13-CIPHER", "entities ", " valibot", "lib:entities",
                              "entities.js", "oauth", "oauth-1.0", "", "axios/index"}) {
        SCOPED_TRACE(other);
        EXPECT_FALSE(JSLibraries::source(other).has_value());
    }
}

} // namespace

} // namespace velmo
