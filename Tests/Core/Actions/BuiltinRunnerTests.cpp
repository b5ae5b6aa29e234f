#include "Actions/BuiltinRunner.h"
#include "Locale/L10n.h"
#include "Support/SimDesktop.h"

#include <gtest/gtest.h>

namespace velmo {

namespace {

using Platform::SimURLOpener;
using Request = SimURLOpener::Request;

struct BuiltinRunnerTest : ::testing::Test, SimDesktop {
    std::vector<std::string> found;
    BuiltinRunner runner{
        {sender, pasteboard, opener, revealer, [this](const std::string& ref) { found.push_back(ref); }}};

    static SelectionContext context(std::string text, std::vector<std::string> guesses = {}) {
        return SelectionContext(std::move(text), std::nullopt, std::nullopt, std::nullopt, true, false,
                                std::move(guesses));
    }
    BuiltinRunResult run(BuiltinKind kind, const SelectionContext& selection, bool background = false,
                         SearchEngine engine = SearchEngine::google) {
        return runner.run(kind, selection, background, engine);
    }
};

// Cut and Paste press their keys; Copy writes the known text itself, so no key reaches the
// application. In a terminal Cut and Paste fail without a key, and Copy still copies.
TEST_F(BuiltinRunnerTest, CopyWritesTheTextWhileCutAndPastePressKeysOutsideTerminals) {
    struct Case {
        const char* name;
        std::optional<Platform::RunningApplication> front;
        BuiltinKind kind;
        BuiltinRunResult expected;
        std::optional<std::uint16_t> key;
    } cases[] = {
        {"cut in an editor", Platform::RunningApplication{5, "gedit", "Gedit", false}, BuiltinKind::cut,
         BuiltinRunResult::done(), KeySender::keyX},
        {"paste in an editor", Platform::RunningApplication{5, "gedit", "Gedit", false}, BuiltinKind::paste,
         BuiltinRunResult::done(), KeySender::keyV},
        {"copy in an editor", Platform::RunningApplication{5, "gedit", "Gedit", false}, BuiltinKind::copy,
         BuiltinRunResult::done(), std::nullopt},
        {"cut in xterm", Platform::RunningApplication{6, "xterm", "XTerm", false}, BuiltinKind::cut,
         BuiltinRunResult::failed(L10n::t("bar.failed.keys")), std::nullopt},
        {"paste in xterm", Platform::RunningApplication{6, "xterm", "XTerm", false}, BuiltinKind::paste,
         BuiltinRunResult::failed(L10n::t("bar.failed.keys")), std::nullopt},
        {"copy in xterm", Platform::RunningApplication{6, "xterm", "XTerm", false}, BuiltinKind::copy,
         BuiltinRunResult::done(), std::nullopt},
    };
    for (const auto& testCase : cases) {
        front.setFront(testCase.front);
        pasteboard.copyFromElsewhere({{{Platform::PasteboardType::plainText, "before"}}});
        const std::size_t before = poster.posted().size();
        EXPECT_EQ(run(testCase.kind, context("sleep 300")), testCase.expected) << testCase.name;
        std::optional<std::uint16_t> key;
        const auto posted = poster.posted();
        for (std::size_t index = before; index < posted.size(); ++index) {
            const auto& step = posted[index].step;
            if (!step.isModifier && step.isDown) key = step.keyCode;
        }
        EXPECT_EQ(key, testCase.key) << testCase.name;
        const bool copies = testCase.kind == BuiltinKind::copy;
        EXPECT_EQ(pasteboard.data(0, Platform::PasteboardType::plainText), copies ? "sleep 300" : "before")
            << testCase.name;
    }
}

// "Copied" is owed only to a clipboard that holds the text afterwards.
TEST_F(BuiltinRunnerTest, CopyFailsWhenTheClipboardDoesNotHoldTheText) {
    pasteboard.setUnanswered({Platform::PasteboardType::plainText});
    EXPECT_EQ(run(BuiltinKind::copy, context("words")), BuiltinRunResult::failed());
    EXPECT_TRUE(poster.posted().empty());
}

TEST_F(BuiltinRunnerTest, Search) {
    EXPECT_EQ(run(BuiltinKind::search, context("  a&b  "), true), BuiltinRunResult::done());
    EXPECT_EQ(opener.requests,
              (std::vector<Request>{{"https://www.google.com/search?q=a%26b", std::nullopt, false}}));

    EXPECT_EQ(runner.search(" \n\t ", SearchEngine::google, false), BuiltinRunResult::failed());
    EXPECT_EQ(opener.requests.size(), 1u);

    // Only the first thousand characters; "é" written as two code points is one character.
    std::string longText;
    for (int i = 0; i < 1200; ++i)
        longText += "e\xCC\x81";
    opener.requests.clear();
    EXPECT_EQ(runner.search(longText, SearchEngine::duckduckgo, false), BuiltinRunResult::done());
    std::string encoded;
    for (int i = 0; i < 1000; ++i)
        encoded += "e%CC%81";
    EXPECT_EQ(opener.requests,
              (std::vector<Request>{{"https://duckduckgo.com/?q=" + encoded, std::nullopt, true}}));
}

TEST_F(BuiltinRunnerTest, SearchWithoutQueryLeavesTheQueryOnThePasteboard) {
    pasteboard.copyFromElsewhere({{{"public.utf8-plain-text", "mine"}}});
    EXPECT_EQ(runner.search(" ask this ", SearchEngine::gemini, true), BuiltinRunResult::done());
    EXPECT_EQ(opener.requests,
              (std::vector<Request>{{"https://gemini.google.com/app", std::nullopt, false}}));
    EXPECT_EQ(pasteboard.items(), (std::vector<Platform::PasteboardItemData>{
                                      {{Platform::PasteboardType::plainText, "ask this"}}}));
    queue.runAll();
    EXPECT_EQ(pasteboard.data(0, Platform::PasteboardType::plainText), "ask this");
}

TEST_F(BuiltinRunnerTest, OpenLinks) {
    SelectionContext selection = context("links");
    selection.detected.urls = {"https://a.example", "mailto:x@y.example", "https://a.example",
                               "HTTP://b.example"};
    EXPECT_EQ(run(BuiltinKind::openLink, selection, true), BuiltinRunResult::done());
    EXPECT_EQ(opener.requests, (std::vector<Request>{{"https://a.example", std::nullopt, false},
                                                     {"HTTP://b.example", std::nullopt, false}}));

    opener.requests.clear();
    selection.detected.urls.clear();
    for (int i = 0; i < 12; ++i)
        selection.detected.urls.push_back("https://" + std::to_string(i) + ".example");
    EXPECT_EQ(run(BuiltinKind::openLink, selection), BuiltinRunResult::done());
    ASSERT_EQ(opener.requests.size(), 10u);
    EXPECT_EQ(opener.requests.back(), (Request{"https://9.example", std::nullopt, true}));

    selection.detected.urls = {"mailto:x@y.example", "ftp://f.example"};
    EXPECT_EQ(run(BuiltinKind::openLink, selection), BuiltinRunResult::failed());
}

TEST_F(BuiltinRunnerTest, RevealFindAndSpelling) {
    SelectionContext selection = context("~/nowhere", {"one", "two"});
    EXPECT_EQ(run(BuiltinKind::revealInFinder, selection), BuiltinRunResult::failed());
    selection.detected.path = "~/nowhere/at all";
    EXPECT_EQ(run(BuiltinKind::revealInFinder, selection), BuiltinRunResult::done());
    EXPECT_EQ(revealer.reveals, (std::vector<std::vector<std::string>>{{"~/nowhere/at all"}}));

    EXPECT_EQ(run(BuiltinKind::findFile, selection), BuiltinRunResult::failed());
    selection.detected.fileRefs = {"Main.cpp", "Other.h"};
    EXPECT_EQ(run(BuiltinKind::findFile, selection), BuiltinRunResult::done());
    EXPECT_EQ(found, std::vector<std::string>{"Main.cpp"});

    EXPECT_EQ(run(BuiltinKind::spelling, selection),
              (BuiltinRunResult{BuiltinRunResult::Kind::guesses, {"one", "two"}, std::nullopt}));
    EXPECT_EQ(run(BuiltinKind::spelling, context("word")), BuiltinRunResult::failed());
}

TEST_F(BuiltinRunnerTest, DictionaryComesForwardWithAStrippedWord) {
    EXPECT_EQ(run(BuiltinKind::dictionary, context(" 학교에서는\n"), true), BuiltinRunResult::done());
    EXPECT_EQ(opener.requests, (std::vector<Request>{{"dict://%ED%95%99%EA%B5%90", std::nullopt, true}}));

    opener.requests.clear();
    EXPECT_EQ(run(BuiltinKind::dictionary, context(std::string(5000, 'a'))), BuiltinRunResult::done());
    ASSERT_EQ(opener.requests.size(), 1u);
    EXPECT_EQ(opener.requests[0].url, "dict://" + std::string(1000, 'a'));

    EXPECT_EQ(run(BuiltinKind::dictionary, context(" \n")), BuiltinRunResult::failed());
}

// A desktop without a handler for the scheme refuses the opening: the run fails with the desktop's
// reason instead of claiming it opened.
TEST_F(BuiltinRunnerTest, RefusedOpeningsFailWithTheDesktopsReason) {
    SelectionContext links = context("links");
    links.detected.urls = {"https://a.example", "https://b.example"};
    struct Case {
        const char* name;
        BuiltinKind kind;
        SelectionContext selection;
        SearchEngine engine;
        std::size_t tried;
    };
    const std::vector<Case> cases = {
        {"dictionary", BuiltinKind::dictionary, context("word"), SearchEngine::google, 1},
        {"search", BuiltinKind::search, context("word"), SearchEngine::google, 1},
        {"search page without query", BuiltinKind::search, context("word"), SearchEngine::gemini, 1},
        // Every link is still tried.
        {"links", BuiltinKind::openLink, links, SearchEngine::google, 2},
    };
    opener.refusal = "Operation not supported";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        opener.requests.clear();
        EXPECT_EQ(run(c.kind, c.selection, false, c.engine),
                  BuiltinRunResult::failed("Operation not supported"));
        EXPECT_EQ(opener.requests.size(), c.tried);
    }
    // Nothing to act on stays a failure without a reason.
    EXPECT_EQ(run(BuiltinKind::dictionary, context(" ")), BuiltinRunResult::failed());
}

TEST_F(BuiltinRunnerTest, PasteKeysThatCannotBeMadeFail) {
    poster.setUnmakeable({KeySender::keyV});
    const auto result = run(BuiltinKind::paste, context("x"));
    EXPECT_EQ(result.kind, BuiltinRunResult::Kind::failed);
    EXPECT_TRUE(result.reason.has_value());
}

TEST(KoreanParticlesTest, Strip) {
    const struct {
        const char* text;
        const char* stripped;
    } cases[] = {
        {"학교에서는", "학교"},
        {"서울에서", "서울"},
        {"한국에는", "한국"},
        {"책을", "책을"},
        {"사과와 배", "사과와 배"},
        {"Apple을", "Apple을"},
        {" 친구와\n", "친구"},
        {"", ""},
        {"에서는", "에서"},
        // "을" would leave one syllable; "에게서" is tried first and leaves two.
        {"친구에게서", "친구"},
        // Hangul written as separate jamo is not a syllable.
        {"\u1112\u1161\u11AB을", "\u1112\u1161\u11AB을"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(KoreanParticles::strip(c.text), c.stripped) << c.text;
}

} // namespace

} // namespace velmo
