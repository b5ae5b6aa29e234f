/*
 * Checks that edits recorded against byte offsets of the untouched text are joined into the right
 * result, and that clashing ranges are found. Each test records its edits first and then asks for
 * the result or the overlap.
 */
#include "JS/Transform/ScriptEdits.h"

#include <functional>
#include <gtest/gtest.h>

namespace velmo {

namespace {

TEST(ScriptEditsTest, AppliesEditsAgainstTheOriginalOffsets) {
    const struct {
        const char* name;
        std::function<void(ScriptEdits&)> record;
        const char* expected;
    } cases[] = {
        {"nothing", [](ScriptEdits&) {}, "abcdef"},
        {"insertions at one offset keep their order",
         [](ScriptEdits& e) {
             e.insert("1", 2);
             e.insert("2", 2);
         },
         "ab12cdef"},
        {"insertion before a replacement at the same start",
         [](ScriptEdits& e) {
             // Recorded first, yet the insertion at the same offset comes out before it.
             e.replace(0, 3, "X");
             e.insert("I", 0);
         },
         "IXdef"},
        {"recorded out of order",
         [](ScriptEdits& e) {
             e.replace(4, 6, "");
             e.replace(0, 1, "A");
         },
         "Abcd"},
        {"insertion at the end", [](ScriptEdits& e) { e.insert("!", 6); }, "abcdef!"},
    };
    for (const auto& c : cases) {
        ScriptEdits edits;
        c.record(edits);
        EXPECT_FALSE(edits.hasOverlap()) << c.name;
        EXPECT_EQ(edits.apply("abcdef"), c.expected) << c.name;
    }
}

TEST(ScriptEditsTest, FindsTheFirstOverlap) {
    ScriptEdits touching;
    touching.replace(0, 3, "x");
    touching.replace(3, 6, "y");
    touching.insert("z", 6);
    // A range leaves out its end, so 0 to 3 and 3 to 6 only touch.
    EXPECT_EQ(touching.firstOverlap(), std::nullopt);

    ScriptEdits inside;
    inside.replace(2, 5, "x");
    inside.insert("y", 3);
    EXPECT_EQ(inside.firstOverlap(), 3);

    ScriptEdits nested;
    nested.replace(0, 10, "x");
    nested.replace(2, 4, "y");
    nested.replace(6, 8, "z");
    // Both inner ranges clash with the outer one; the lower start is reported.
    EXPECT_EQ(nested.firstOverlap(), 2);
}

TEST(ScriptEditsTest, BlankingKeepsLengthAndLineBreaks) {
    const std::string text = "a:\n\r\xC3\xA9;b";
    ScriptEdits edits;
    // Covers the bytes 1 to 5: the two bytes of the accented letter become two spaces.
    edits.blank(1, 6, text);
    EXPECT_EQ(edits.apply(text), "a \n\r  ;b");

    ScriptEdits none;
    // An empty and a reversed range record nothing.
    none.blank(3, 3, text);
    none.blank(4, 2, text);
    EXPECT_TRUE(none.isEmpty());
}

TEST(ScriptEditsTest, RepairsInvalidUTF8InTheResult) {
    ScriptEdits edits;
    // Removes half of a two-byte letter; the lone second byte becomes U+FFFD.
    edits.replace(0, 1, "");
    EXPECT_EQ(edits.apply("\xC3\xA9x"), "\xEF\xBF\xBDx");
}

} // namespace

} // namespace velmo
