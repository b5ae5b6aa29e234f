#include "Actions/FindFile.h"
#include "Platform/Sim/SimFileRevealer.h"
#include "Support/TemporaryFolder.h"

#include <fstream>
#include <gtest/gtest.h>
#include <thread>

namespace velmo {
namespace {

using namespace std::chrono_literals;
using Texts = std::vector<std::string>;

// A private home with the files of each test, a recording revealer and a main queue on a fake
// clock.
class FindFileTests : public ::testing::Test {
protected:
    void SetUp() override {
        finder = std::make_shared<FileFinder>(
            FileFinder::Environment{revealer, [this] { ++beeps; }, queue, {home.path()}});
    }

    std::string add(const std::string& relative) {
        auto path = home.path() / relative;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path) << "x";
        return path.string();
    }

    // Runs the main queue until the search has shown its result (the walk runs on its own thread).
    void waitForResult() {
        for (int i = 0; i < 2000 && revealer.reveals.empty() && beeps == 0; ++i) {
            queue.runAll();
            if (revealer.reveals.empty() && beeps == 0) std::this_thread::sleep_for(2ms);
        }
    }

    TemporaryFolder home;
    Platform::SimFileRevealer revealer;
    int beeps = 0;
    ManualQueue queue;
    std::shared_ptr<FileFinder> finder;
};

TEST_F(FindFileTests, RevealsTheBestMatchesOfTheFileName) {
    auto project = add("Projects/app/README.md");
    auto other = add("Notes/readme.md");
    add(".cache/copy/README.md");
    add("Projects/app/node_modules/lib/README.md");
    add("Projects/app/README.md.bak");

    struct Case {
        std::string ref;
        Texts expected;
    } cases[] = {
        {"README.md", {other, project}}, // any case; hidden and dependency folders set aside
        {"app/README.md", {project}},    // folders of the reference rank, the name alone is searched
        {"/Projects/app/readme.MD", {project}},
    };
    for (const auto& c : cases) {
        revealer.reveals.clear();
        finder->find(c.ref);
        waitForResult();
        EXPECT_EQ(revealer.reveals, std::vector<Texts>{c.expected}) << c.ref;
    }
    EXPECT_EQ(beeps, 0);
}

TEST_F(FindFileTests, HiddenFoldersAreSearchedToo) {
    auto hidden = add(".config/tool/settings.toml");
    finder->find("settings.toml");
    waitForResult();
    EXPECT_EQ(revealer.reveals, std::vector<Texts>{{hidden}});
}

TEST_F(FindFileTests, NoMatchBeepsOnceAndNothingFollows) {
    add("Notes/other.txt");
    finder->find("missing.txt");
    waitForResult();
    EXPECT_EQ(beeps, 1);
    EXPECT_TRUE(revealer.reveals.empty());
    queue.advance(FileFinder::timeLimit); // the time limit of a finished search does nothing
    EXPECT_EQ(beeps, 1);
}

TEST_F(FindFileTests, AtMostTenEquallyGoodMatches) {
    for (int i = 0; i < 20; ++i)
        add("Folder" + std::to_string(100 + i) + "/same.txt");
    finder->find("same.txt");
    waitForResult();
    ASSERT_EQ(revealer.reveals.size(), 1u);
    EXPECT_EQ(revealer.reveals[0].size(), FileFinder::revealLimit);
}

TEST_F(FindFileTests, ANewSearchReplacesTheRunningOne) {
    add("a/first.txt");
    auto second = add("b/second.txt");
    finder->find("first.txt");
    finder->find("second.txt");
    waitForResult();
    queue.advance(FileFinder::timeLimit);
    EXPECT_EQ(revealer.reveals, std::vector<Texts>{{second}});
    EXPECT_EQ(beeps, 0);
}

TEST_F(FindFileTests, TheTimeLimitShowsWhatWasFoundSoFar) {
    auto found = add("a/note.txt");
    finder->find("note.txt");
    // Whether or not the walk is over, the limit ends the search with what it has: the file, or
    // nothing yet and a beep; never both, never twice.
    queue.advance(FileFinder::timeLimit);
    waitForResult();
    queue.advance(FileFinder::timeLimit);
    EXPECT_TRUE((revealer.reveals == std::vector<Texts>{{found}} && beeps == 0) ||
                (revealer.reveals.empty() && beeps == 1));

    // Stopped searches show nothing, even when their limit passes.
    revealer.reveals.clear();
    beeps = 0;
    finder->find("note.txt");
    finder->stop();
    queue.advance(FileFinder::timeLimit);
    queue.runAll();
    EXPECT_TRUE(revealer.reveals.empty());
    EXPECT_EQ(beeps, 0);
}

} // namespace
} // namespace velmo
