/*
 * Checks how an installed extension folder becomes editable text again, when saving must make a
 * copy, and how two versions are compared line by line. Folder cases are written to a temporary
 * folder and read back through ExtensionEditSource, where an empty optional means that the folder
 * cannot be edited as one snippet. The diff cases compare the full list of lines, so both the
 * choice of kept lines and the order of removed and added ones are fixed.
 */
#include "Base/Files.h"
#include "Maker/ExtensionEditing.h"
#include "Support/TemporaryFolder.h"

#include <gtest/gtest.h>

namespace velmo {

namespace {

namespace fs = std::filesystem;
using Lines = std::vector<LineDiff::Line>;

// ASSERT_TRUE returns from this helper alone; the calling test goes on and then fails on its own
// comparison.
void write(const fs::path& file, const std::string& text) {
    ASSERT_TRUE(Files::writeAtomically(file, text).has_value()) << file;
}

TEST(ExtensionEditSourceTest, FolderToSnippet) {
    struct Case {
        std::string name;
        std::vector<std::pair<std::string, std::string>> files;
        std::optional<std::string> snippet;
    };
    // Exactly one visible file may exist, as a snippet has no room for an icon or a second file.
    // YAML is trimmed and gets the header if it lacks one. JavaScript loses its byte order mark
    // and carriage returns but keeps its final line break. The byte \xff never occurs in UTF-8, so
    // that file is not text.
    const std::vector<Case> cases = {
        {"yaml without header, hidden file ignored",
         {{".DS_Store", "x"}, {"Config.yaml", "\n name: A\nurl: https://x.org/***\n\n"}},
         "#durador\nname: A\nurl: https://x.org/***"},
        {"yaml with header", {{"config.yml", "#durador\nname: A\n"}}, "#durador\nname: A"},
        {"two visible files", {{"Config.yaml", "name: A\n"}, {"icon.png", "png"}}, std::nullopt},
        {"json configuration", {{"Config.json", "{\"name\": \"A\"}"}}, std::nullopt},
        {"javascript",
         {{"Config.js", "\xEF\xBB\xBF// #durador\r\n// name: A\r\nlet a;\r\n"}},
         "// #durador\n// name: A\nlet a;\n"},
        {"javascript that is no snippet", {{"Config.ts", "export default {};\n"}}, std::nullopt},
        {"shell script", {{"Config", "#!/bin/sh\n# #durador\n# name: A\nls\n"}}, std::nullopt},
        {"not text", {{"Config.yaml", "name: \xff\n"}}, std::nullopt},
        {"empty", {}, std::nullopt},
    };
    for (const auto& c : cases) {
        // A new folder for each case keeps files of an earlier row from counting as a second
        // visible file.
        TemporaryFolder folder;
        for (const auto& [name, text] : c.files)
            write(folder.path() / name, text);
        EXPECT_EQ(ExtensionEditSource::snippet(folder.path()), c.snippet) << c.name;
    }
    TemporaryFolder nested;
    // The name fits, but it belongs to a directory, which must give no snippet, just like a path
    // that does not exist.
    fs::create_directory(nested.path() / "Config.yaml");
    EXPECT_EQ(ExtensionEditSource::snippet(nested.path()), std::nullopt);
    EXPECT_EQ(ExtensionEditSource::snippet(nested.path() / "missing"), std::nullopt);
}

// Saving in place needs both an identifier with the app's own prefix and its absence from the
// given list. The first line fails the second condition, the next one the first.
TEST(ExtensionEditSourceTest, SavesAsCopy) {
    EXPECT_TRUE(ExtensionEditSource::savesAsCopy("kr.velmo.made.x-000000", {"kr.velmo.made.x-000000"}));
    EXPECT_TRUE(ExtensionEditSource::savesAsCopy("com.durador.timer", {}));
    EXPECT_FALSE(ExtensionEditSource::savesAsCopy("kr.velmo.made.x-000000", {"kr.velmo.made.y-000000"}));
}

TEST(LineDiffTest, Differences) {
    using Kind = LineDiff::Kind;
    struct Case {
        std::string oldText;
        std::string newText;
        Lines lines;
    };
    // Where a line is replaced, the removed one comes before the added one. An empty text counts
    // as one empty line, so "" against "a" shows a removal too. When either line could be kept, as
    // in "a\nb" against "b\na", the old first line is dropped and "b" stays. The last row shows
    // that U+2028, form feed and vertical tab end a line as well.
    const std::vector<Case> cases = {
        {"a\nb", "a\nb", {{Kind::same, "a"}, {Kind::same, "b"}}},
        {"a\nb\nc",
         "a\nx\nc",
         {{Kind::same, "a"}, {Kind::removed, "b"}, {Kind::added, "x"}, {Kind::same, "c"}}},
        {"a\r\nb", "a\nb", {{Kind::same, "a"}, {Kind::same, "b"}}},
        {"", "a", {{Kind::removed, ""}, {Kind::added, "a"}}},
        {"a\nb", "b\na", {{Kind::removed, "a"}, {Kind::same, "b"}, {Kind::added, "a"}}},
        {"x\ny\nz",
         "y\nz\nw",
         {{Kind::removed, "x"}, {Kind::same, "y"}, {Kind::same, "z"}, {Kind::added, "w"}}},
        {"a\u2028b", "a\fb\vc", {{Kind::same, "a"}, {Kind::same, "b"}, {Kind::added, "c"}}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LineDiff::lines(c.oldText, c.newText), c.lines) << c.oldText << " -> " << c.newText;
}

// Above a size limit the lines are no longer matched one by one. A common beginning is still
// recognised, so "same" stays.
TEST(LineDiffTest, TextsTooLargeToCompareAreReplacedWhole) {
    std::string oldText;
    std::string newText;
    for (int i = 0; i < 2100; ++i) {
        oldText += "o" + std::to_string(i) + "\n";
        newText += "n" + std::to_string(i) + "\n";
    }
    const auto lines = LineDiff::lines("same\n" + oldText, "same\n" + newText);
    // Each text has 2100 numbered lines plus the empty one after its last break, 2101 in all. That
    // empty line is equal on both sides, yet it is counted as removed and as added.
    ASSERT_EQ(lines.size(), 1u + 2101u + 2101u);
    EXPECT_EQ(lines.front(), (LineDiff::Line{LineDiff::Kind::same, "same"}));
    EXPECT_EQ(lines[1], (LineDiff::Line{LineDiff::Kind::removed, "o0"}));
    EXPECT_EQ(lines.back(), (LineDiff::Line{LineDiff::Kind::added, ""}));
}

} // namespace

} // namespace velmo
