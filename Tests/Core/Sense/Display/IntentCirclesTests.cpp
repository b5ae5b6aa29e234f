/*
 * Drives the intent circles through tables of inputs and expected results, from ranking and
 * cutting the matches to tip texts, looks, symbols and bar states, and checks the intent enum
 * against the shipped catalogue. Small helpers build entries and matches. The tests that depend on
 * hiding, ordering or symbols share one small catalogue, whose entries each stand for a different
 * case. In the table loops a trace names the failing row, and the remaining rows still run.
 */
#include "Sense/Classifier/SenseIntent.h"
#include "Sense/Classifier/SenseIntentCatalog.h"
#include "Sense/Classifier/SenseIntentReport.h"
#include "Sense/Display/IntentCircles.h"

#include <climits>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

namespace velmo {

namespace {

using IntentCircles::BarContent;
using IntentCircles::BarState;
using IntentCircles::Ring;

// An omitted symbol or hidden flag stays absent, which is a different case from an empty symbol or
// an explicit `false`; the tests below rely on that difference.
SenseIntentInfo entry(const std::string& id, std::optional<std::string> symbol = std::nullopt,
                      std::optional<bool> hidden = std::nullopt) {
    return SenseIntentInfo{id, id + "-ko", id + "-en", "test", std::move(symbol), hidden, std::nullopt};
}

// A catalogue that hides `define`, names no symbol for `translate`, an empty one for `open` and
// its own for `share`.
SenseIntentCatalog::Catalog& testCatalog() {
    // Built on the first call and handed out by reference afterwards, so the tests share one
    // object. The second callback ignores what it is given.
    static SenseIntentCatalog::Catalog catalog(
        [] {
            return std::optional<std::vector<SenseIntentInfo>>{
                {entry("translate"), entry("open", ""), entry("share", "paperplane"),
                 entry("define", "book", true), entry("lookup")}};
        },
        [](std::string_view, std::string_view) {});
    return catalog;
}

// The last two values are the same in every match, so a difference in order can come only from
// intent, certainty, installation or position.
SenseIntentMatch match(SenseIntent intent, SenseCertainty certainty) {
    return {intent, certainty, 0.5, "근거"};
}

std::vector<SenseIntent> intents(const std::vector<SenseIntentMatch>& matches) {
    std::vector<SenseIntent> result;
    for (const auto& m : matches)
        result.push_back(m.intent);
    return result;
}

} // namespace

TEST(SenseIntent, RawValuesAndBuiltInSymbolsAgreeWithTheShippedCatalogue) {
    const auto shipped = SenseIntentCatalog::loadResource();
    ASSERT_TRUE(shipped.has_value());
    // The loop indexes both lists with the same `i`, so unequal sizes must end the test here,
    // before a shorter catalogue is read past its end.
    ASSERT_EQ(shipped->size(), allSenseIntents.size());
    for (std::size_t i = 0; i < allSenseIntents.size(); ++i) {
        const SenseIntent intent = allSenseIntents[i];
        // Entries are compared by position: reordering the enum list or the catalogue alone fails
        // here, even if both still hold the same intents.
        EXPECT_EQ(rawValue(intent), (*shipped)[i].id);
        EXPECT_EQ(senseIntentFromRaw(rawValue(intent)), intent);
        EXPECT_EQ(std::optional<std::string>(builtInSymbol(intent)), (*shipped)[i].symbol)
            << rawValue(intent);
    }
    // Raw names are matched exactly, case included, and an unknown name gives no value instead of
    // a default.
    EXPECT_EQ(senseIntentFromRaw("Open"), std::nullopt);
    EXPECT_EQ(senseCertaintyFromRaw("needsMeaning"), SenseCertainty::needsMeaning);
    EXPECT_EQ(rawValue(SenseCertainty::candidate), "candidate");
    EXPECT_EQ(senseCertaintyFromRaw("sure"), std::nullopt);
}

TEST(IntentCircles, HiddenIntents) {
    auto& catalog = testCatalog();
    // These three are hidden although the test catalogue has no entry for them, so the rule does
    // not depend on the catalogue. `define` is hidden only through its entry's flag.
    EXPECT_TRUE(IntentCircles::isHidden("plain", catalog));
    EXPECT_TRUE(IntentCircles::isHidden("justCopy", catalog));
    EXPECT_TRUE(IntentCircles::isHidden("installExtension", catalog));
    EXPECT_TRUE(IntentCircles::isHidden("define", catalog));
    // An entry without a hidden flag counts as shown, and so does an id that is neither in the
    // catalogue nor an intent.
    EXPECT_FALSE(IntentCircles::isHidden("translate", catalog));
    EXPECT_FALSE(IntentCircles::isHidden("unknownIntent", catalog));
}

TEST(IntentCircles, OrderingRanksCertaintyThenInstalledThenReportOrder) {
    using enum SenseIntent;
    using enum SenseCertainty;
    struct Case {
        std::string name;
        std::vector<SenseIntentMatch> matches;
        IntentCircles::IntentSet installed;
        std::vector<SenseIntent> expected;
    };
    // Certainty ranks certain, candidate, needsMeaning. In the third row the candidates lookup and
    // wifi therefore pass share and quote, and each pair keeps its report order. In the fourth,
    // `open` is only a candidate yet comes before `lookup`, because the lookup that stays is the
    // first one, with needsMeaning.
    const std::vector<Case> cases = {
        {"certainty beats installed",
         {match(translate, candidate), match(open, certain)},
         {"translate"},
         {open, translate}},
        {"installed first among equals",
         {match(open, certain), match(translate, certain)},
         {"translate"},
         {translate, open}},
        {"report order last",
         {match(share, needsMeaning), match(lookup, candidate), match(quote, needsMeaning),
          match(wifi, candidate)},
         {},
         {lookup, wifi, share, quote}},
        {"hidden, catalogue-hidden and repeated intents dropped; the first repeat stays",
         {match(plain, certain), match(lookup, needsMeaning), match(justCopy, certain),
          match(installExtension, certain), match(define, certain), match(lookup, certain),
          match(open, candidate)},
         {},
         {open, lookup}},
        {"empty", {}, {"open"}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(intents(IntentCircles::ordered(c.matches, c.installed, testCatalog())), c.expected);
    }
    // The dropped repeat does not lend its certainty to the first occurrence.
    const auto kept =
        IntentCircles::ordered({match(lookup, needsMeaning), match(lookup, certain)}, {}, testCatalog());
    // The next line reads the first element, so an empty result must stop the test here.
    ASSERT_EQ(kept.size(), 1U);
    EXPECT_EQ(kept[0].certainty, needsMeaning);
}

TEST(IntentCircles, ShownKeepsTheFirstFive) {
    using enum SenseIntent;
    std::vector<SenseIntentMatch> matches;
    for (SenseIntent intent : {wifi, otp, table, list, timer, play, makeQR})
        matches.push_back(match(intent, SenseCertainty::candidate));
    // The only certain match is reported eighth. It still comes out first, so the cut to five must
    // follow the ranking; cutting first would lose it. Timer, play and makeQR fall off the end.
    matches.push_back(match(share, SenseCertainty::certain));
    EXPECT_EQ(intents(IntentCircles::shown(matches, {}, testCatalog())),
              (std::vector<SenseIntent>{share, wifi, otp, table, list}));
}

TEST(IntentCircles, TipTexts) {
    // Exactly 24 characters, so it fits the limit of 24 unchanged and one more letter forces a
    // cut.
    const std::string twentyFour = "abcdefghijklmnopqrstuvwx";
    struct Case {
        std::string name;
        std::string text;
        int limit;
        std::string expected;
    };
    // A text over the limit keeps limit - 1 characters and gains an ellipsis: 25 letters at limit
    // 24 become 23 and "…". Blanks are trimmed after the cut, so "  abcdef" at limit 5 is cut to "
    // ab" and ends as "ab…". At least one character is taken however low the limit, which is why
    // limits 1, 0 and INT_MIN all give "a…"; subtracting 1 from INT_MIN before raising it would
    // overflow.
    const std::vector<Case> clipCases = {
        {"at the limit", twentyFour, 24, twentyFour},
        {"one over", twentyFour + "y", 24, "abcdefghijklmnopqrstuvw…"},
        {"trailing blanks of the prefix trimmed", "abcdefghijklmnopqrstu \t yz", 24,
         "abcdefghijklmnopqrstu…"},
        {"a line break is kept", "abcdefghijklmnopqrstuv\nxyz", 24, "abcdefghijklmnopqrstuv\n…"},
        {"a combining mark is part of its character", "e\u0301" + twentyFour.substr(1), 24,
         "e\u0301" + twentyFour.substr(1)},
        {"clipping never splits a character", "abcdefghijklmnopqrstuve\u0301yz", 24,
         "abcdefghijklmnopqrstuve\u0301…"},
        {"limit 1 of a blank start", " ab", 1, "…"},
        {"limit 1", "abc", 1, "a…"},
        {"limit 0", "abc", 0, "a…"},
        {"limit far below 0", "abc", INT_MIN, "a…"},
        {"empty", "", 0, ""},
        {"leading blanks of the prefix trimmed", "  abcdef", 5, "ab…"},
    };
    for (const auto& c : clipCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(IntentCircles::clipped(c.text, c.limit), c.expected);
    }

    // The separator appears only between two parts that both have text; an absent and an empty
    // second part behave alike.
    EXPECT_EQ(IntentCircles::tipText("번역", std::string("Translate"), 24), "번역 · Translate");
    EXPECT_EQ(IntentCircles::tipText("번역", std::nullopt, 24), "번역");
    EXPECT_EQ(IntentCircles::tipText("번역", std::string(), 24), "번역");
    EXPECT_EQ(IntentCircles::tipText("", std::string("Translate"), 24), "Translate");
    EXPECT_EQ(IntentCircles::tipText("", std::nullopt, 24), "");
    // The limit covers the joined text: 14 characters, 3 for the separator and 15 more make 32, so
    // 23 stay, the last 6 being "Deep t".
    EXPECT_EQ(IntentCircles::tipText("Translate text", std::string("Deep translator"), 24),
              "Translate text · Deep t…");
}

TEST(IntentCircles, LookTable) {
    using enum SenseCertainty;
    struct Case {
        bool isTop;
        SenseCertainty certainty;
        bool installed;
        IntentCircles::Look expected;
    };
    // For an installed top circle the certainty makes no difference in these rows. An intent that
    // is not installed ends in 0.5, 0.85, true and has 1.0 as its first value, even where the
    // installed row has 0.8 or 0.75. Its ring is dashed, except that a certain circle below the
    // top keeps its solid one.
    const std::vector<Case> cases = {
        {true, certain, true, {1.0, Ring::none, true, 1.0, 1.0, false}},
        {true, needsMeaning, true, {1.0, Ring::none, true, 1.0, 1.0, false}},
        {true, candidate, false, {1.0, Ring::dashed, true, 0.5, 0.85, true}},
        {true, certain, false, {1.0, Ring::dashed, true, 0.5, 0.85, true}},
        {false, certain, true, {1.0, Ring::solid, false, 1.0, 1.0, false}},
        {false, certain, false, {1.0, Ring::solid, false, 0.5, 0.85, true}},
        {false, candidate, true, {0.8, Ring::none, false, 1.0, 1.0, false}},
        {false, candidate, false, {1.0, Ring::dashed, false, 0.5, 0.85, true}},
        {false, needsMeaning, true, {0.75, Ring::dashed, false, 1.0, 1.0, false}},
        {false, needsMeaning, false, {1.0, Ring::dashed, false, 0.5, 0.85, true}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.isTop << " " << rawValue(c.certainty) << " " << c.installed);
        EXPECT_EQ(IntentCircles::look(c.certainty, c.isTop, c.installed), c.expected);
    }
    // Emphasis knows nothing of installation; its three values equal the first three of the
    // installed look for the same certainty and place.
    EXPECT_EQ(IntentCircles::emphasis(needsMeaning, false),
              (IntentCircles::Emphasis{0.75, Ring::dashed, false}));
}

TEST(IntentCircles, Symbols) {
    auto& catalog = testCatalog();
    // The entry names no symbol, so the built-in one is used.
    EXPECT_EQ(IntentCircles::symbol("translate", catalog), "character.bubble");
    // An empty symbol in an entry is a choice of its own and does not fall back to the built-in
    // one.
    EXPECT_EQ(IntentCircles::symbol("open", catalog), "");
    EXPECT_EQ(IntentCircles::symbol("share", catalog), "paperplane");
    // No entry exists for this intent, which leads to the built-in symbol just as an entry without
    // a symbol does.
    EXPECT_EQ(IntentCircles::symbol("wifi", catalog), "wifi");
    EXPECT_EQ(IntentCircles::symbol("lookup", catalog), "magnifyingglass");
    // Only an id that is no known intent, the empty one included, gets the question mark.
    EXPECT_EQ(IntentCircles::symbol("noSuchIntent", catalog), "questionmark.circle");
    EXPECT_EQ(IntentCircles::symbol("", catalog), "questionmark.circle");
}

TEST(IntentCircles, BarContentAndState) {
    // An empty list must give the regular bar. A bare "all are true" test would hold for it and
    // wrongly choose answerOnly, so emptiness has to be checked as well.
    EXPECT_EQ(IntentCircles::content(false, false, {}), BarContent::regular);
    EXPECT_EQ(IntentCircles::content(false, false, {true, true}), BarContent::answerOnly);
    EXPECT_EQ(IntentCircles::content(false, false, {true, false}), BarContent::regular);
    // The list alone would give answerOnly, but the second flag overrides it, and the first flag
    // overrides both.
    EXPECT_EQ(IntentCircles::content(false, true, {true}), BarContent::card);
    EXPECT_EQ(IntentCircles::content(true, true, {true}), BarContent::result);

    struct Case {
        bool wanted, visible, dismissing, appeared;
        BarContent content;
        BarState expected;
    };
    // A bar is live or pending only if it is wanted, visible, not being dismissed and has regular
    // content; `appeared` then chooses between the two. The third row shows that dismissal wins
    // over pending.
    const std::vector<Case> cases = {
        {true, true, false, true, BarContent::regular, BarState::live},
        {true, true, false, false, BarContent::regular, BarState::pending},
        {true, true, true, false, BarContent::regular, BarState::gone},
        {true, true, true, true, BarContent::regular, BarState::gone},
        {false, true, false, true, BarContent::regular, BarState::gone},
        {true, false, false, true, BarContent::regular, BarState::gone},
        {true, true, false, true, BarContent::answerOnly, BarState::gone},
        {true, true, false, true, BarContent::card, BarState::gone},
        {true, true, false, false, BarContent::result, BarState::gone},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.wanted << c.visible << c.dismissing << c.appeared);
        EXPECT_EQ(IntentCircles::barState(c.wanted, c.visible, c.dismissing, c.appeared, c.content),
                  c.expected);
    }
}

} // namespace velmo
