/*
 * Pins down how install mode words are read from text and JSON, and the arithmetic that turns a
 * drag offset into slide progress and decides when the slide is finished.
 */
#include "Base/JSON.h"
#include "Settings/SnippetInstallMode.h"

#include <gtest/gtest.h>

namespace velmo {

namespace {

TEST(SnippetInstallModeTest, RawValuesReadBackAndNothingElseReads) {
    for (SnippetInstallMode mode : allSnippetInstallModes) {
        EXPECT_EQ(snippetInstallModeFromRaw(rawValue(mode)), mode) << rawValue(mode);
        EXPECT_EQ(snippetInstallModeFromJSON(JSONValue(std::string(rawValue(mode)))), mode);
    }
    EXPECT_EQ(rawValue(SnippetInstallMode::ghost), "ghost");
    EXPECT_EQ(rawValue(SnippetInstallMode::card), "card");
    EXPECT_EQ(rawValue(SnippetInstallMode::off), "off");
    for (const char* text : {"Ghost", "", " off", "none"}) {
        EXPECT_EQ(snippetInstallModeFromRaw(text), std::nullopt) << text;
    }
    // Valid JSON of another type is refused even when a right word sits inside it, as in ["card"].
    for (const char* json : {"1", "true", "null", "[\"card\"]", "{\"card\":1}"}) {
        EXPECT_EQ(snippetInstallModeFromJSON(*JSON::read(json)), std::nullopt) << json;
    }
}

TEST(SlideToInstallTest, ProgressIsClampedShareOfTheFreeTrack) {
    struct Case {
        double offset, track, handle, progress;
    };
    // The share is offset / (track - handle), so 80 / (200 - 40) gives 0.5 and 200 / 160 is cut to
    // 1. A track no longer than the handle gives 0, with no division by zero.
    const Case cases[] = {
        {0, 200, 40, 0},  {80, 200, 40, 0.5}, {200, 200, 40, 1},
        {-5, 200, 40, 0}, {10, 40, 40, 0},    {10, 30, 40, 0},
    };
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(SlideToInstall::progress(c.offset, c.track, c.handle), c.progress)
            << c.offset << " " << c.track << " " << c.handle;
    }
    EXPECT_TRUE(SlideToInstall::completes(0.92));
    EXPECT_FALSE(SlideToInstall::completes(0.9199));
    EXPECT_TRUE(SlideToInstall::completes(1));
}

} // namespace

} // namespace velmo
