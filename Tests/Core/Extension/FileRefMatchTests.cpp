/*
 * Checks how a file reference is matched against full paths: which component is its file name, how
 * many trailing components it shares with a path, and which paths are picked for it. The picking
 * tests build on the scoring ones, because a path's score decides first and folder, text order and
 * limit come after it. Each table entry is independent, and a failure prints the input or case
 * name.
 */
#include "Extension/FileRefMatch.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace velmo {

namespace {

TEST(FileRefMatch, FileNameIsTheLastComponent) {
    // Trailing and doubled slashes are skipped, so "a/b/" gives "b", but a reference of slashes
    // alone comes back whole.
    const std::vector<std::pair<std::string, std::string>> cases{
        {"a/b/c.txt", "c.txt"}, {"c.txt", "c.txt"}, {"a/b/", "b"}, {"//a//b", "b"}, {"", ""}, {"///", "///"},
    };
    for (const auto& [ref, name] : cases)
        EXPECT_EQ(FileRefMatch::fileName(ref), name) << ref;
}

TEST(FileRefMatch, ScoreCountsSharedTrailingComponentsIgnoringCase) {
    struct Case {
        std::string path;
        std::string ref;
        int score;
    };
    // Counting runs from the last component and stops at the first mismatch, so "Docs/other.txt"
    // scores 0 although the path has a Docs folder. Empty components do not count: "/x/a//b/"
    // against "/a/b" gives 2. The "ß" literal is split because the hex escape would otherwise
    // swallow the "e" after it.
    const std::vector<Case> cases{
        {"/a/src/Docs/Notes.txt", "Docs/notes.txt", 2},
        {"/a/src/Docs/Notes.txt", "notes.txt", 1},
        {"/a/src/Docs/Notes.txt", "Docs/other.txt", 0},
        {"/a/b", "x/a/b", 2}, // the path runs out first
        {"x/READ.ME", "read.me", 1},
        {"/x/a//b/", "/a/b", 2},
        {"/a/b", "", 0},
        {"/a/b", "//", 0},
        {"/x/Stra\xC3\x9F"
         "e.txt",
         "STRASSE.TXT", 0},                                      // full lower-casing keeps "ß"
        {"/x/\xC3\x89t\xC3\xA9.md", "e\xCC\x81t\xC3\xA9.MD", 1}, // canonically equal names
        {"/x/\xC3\x84/f", "\xC3\xA4/F", 2},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FileRefMatch::score(c.path, c.ref), c.score) << c.path << " | " << c.ref;
}

TEST(FileRefMatch, BestKeepsTheTopScoresAwayFromBuildAndHiddenFolders) {
    struct Case {
        std::string name;
        std::vector<std::string> paths;
        std::string ref;
        std::size_t limit;
        std::vector<std::string> best;
    };
    // In the last case, "e" with a combining accent sorts as the composed letter, after "f". Its
    // path then ties with the composed one up to "/y" against "/x", comes fourth, and falls to the
    // limit of 3.
    const std::vector<Case> cases{
        {"ties come back sorted, lower scores never",
         {"/z/src/a.c", "/b/src/a.c", "/c/lib/a.c", "/y/src/A.C"},
         "src/a.c",
         10,
         {"/b/src/a.c", "/y/src/A.C", "/z/src/a.c"}},
        {"nothing shares the file name", {"/a/b.c", "/a/c.c"}, "x.c", 10, {}},
        {"no paths", {}, "x.c", 10, {}},
        {"an empty reference matches nothing", {"/a/b.c"}, "", 10, {}},
        {"only dependency copies: kept",
         {"/p/node_modules/x/i.js", "/q/node_modules/i.js"},
         "i.js",
         10,
         {"/p/node_modules/x/i.js", "/q/node_modules/i.js"}},
        {"one clean path wins over equally good copies",
         {"/p/node_modules/i.js", "/p/.git/i.js", "/p/.build/i.js", "/p/DerivedData/i.js", "/p/build/i.js",
          "/p/src/i.js", "/p/.hidden.js/../i.js"},
         "i.js",
         10,
         {"/p/src/i.js"}},
        {"a better copy still beats a clean worse path",
         {"/p/node_modules/lib/i.js", "/p/src/i.js"},
         "lib/i.js",
         10,
         {"/p/node_modules/lib/i.js"}},
        {"the test is exact and case-sensitive",
         {"/p/Build/i.js", "/p/builds/i.js", "/p/.cache/i.js", "/p/NODE_MODULES/i.js"},
         "i.js",
         10,
         {"/p/Build/i.js", "/p/NODE_MODULES/i.js", "/p/builds/i.js"}},
        {"limit zero", {"/a/x.c"}, "x.c", 0, {}},
        {"sorted by code point of the composed text",
         {"/\xC3\xA9/x.c", "/e\xCC\x81/y/x.c", "/f/x.c", "/E/x.c"},
         "x.c",
         3,
         {"/E/x.c", "/f/x.c", "/\xC3\xA9/x.c"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FileRefMatch::best(c.paths, c.ref, c.limit), c.best) << c.name;
}

TEST(FileRefMatch, BestCutsManyTiesAtTheLimitInTextOrder) {
    std::vector<std::string> paths;
    // Added in descending order, so the ascending result must come from sorting. Starting at 100
    // keeps three digits, which makes text order equal number order.
    for (int i = 24; i >= 0; --i)
        paths.push_back("/p" + std::to_string(100 + i) + "/notes.txt");
    std::vector<std::string> expected;
    for (int i = 0; i < 10; ++i)
        expected.push_back("/p" + std::to_string(100 + i) + "/notes.txt");
    EXPECT_EQ(FileRefMatch::best(paths, "Notes.TXT", 10), expected);
}

} // namespace

} // namespace velmo
