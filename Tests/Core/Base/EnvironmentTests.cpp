/*
 * Fixes HOME by a scoped override and checks which tildes are replaced. A named user's folder does
 * not come from HOME, and an unknown user leaves the text as it was.
 */
#include "Base/Environment.h"

#include <gtest/gtest.h>

namespace velmo {

TEST(Environment, TildeExpandsToAHomeFolderOnlyAtTheStart) {
    Environment::ScopedOverride home(Environment::Variables{{"HOME", "/home/someone"}});
    EXPECT_EQ(Environment::expandingTilde("~"), "/home/someone");
    EXPECT_EQ(Environment::expandingTilde("~/Desktop"), "/home/someone/Desktop");
    EXPECT_EQ(Environment::expandingTilde("a/~/b"), "a/~/b");
    EXPECT_EQ(Environment::expandingTilde("~root/x"), "/root/x");
    EXPECT_EQ(Environment::expandingTilde("~velmo-no-such-user/x"), "~velmo-no-such-user/x");
}

} // namespace velmo
