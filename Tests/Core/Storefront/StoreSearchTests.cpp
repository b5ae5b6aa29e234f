/*
 * Covers the path from typed text to a shown list: folding a query into terms, matching them
 * against an entry's searchable text, and filtering and sorting the catalogue with the result.
 * Later tests cover which index and message a load ends in and which links may be opened. Matching
 * is tested on bare strings first, then on text built from entries, then through
 * StoreCatalog::visible(), so a failure in the early tests usually explains those further down.
 * Tests that depend on message wording or name order use a fixture that fixes the interface
 * language.
 */
#include "Locale/AppLanguage.h"
#include "Locale/Localizer.h"
#include "Storefront/StoreSearch.h"
#include "Support/StoreTesting.h"

#include <gtest/gtest.h>

namespace velmo {

namespace {

using namespace std::chrono_literals;

class EnglishInterface : public ::testing::Test {
protected:
    // The choice lives in a shared object that outlasts the test, so it is saved here and restored
    // by the destructor.
    EnglishInterface() : previous_(Localizer::shared().choice()) {
        Localizer::shared().setChoice(AppLanguage::en);
    }
    ~EnglishInterface() override { Localizer::shared().setChoice(previous_); }

private:
    AppLanguage previous_;
};

StoreEntry named(const std::string& shortcode, const std::string& name, const std::string& description = "") {
    auto entry = listedPackage(shortcode, "1.0", "bytes");
    entry.name = name;
    entry.description = description;
    return entry;
}

// Keeps the order of the entries, so one comparison checks both the filtering and the sorting.
std::vector<std::string> shortcodes(const std::vector<StoreEntry>& entries) {
    std::vector<std::string> result;
    for (const auto& entry : entries)
        result.push_back(entry.shortcode);
    return result;
}

TEST(StoreSearch, FoldingMakesVariantsAlike) {
    const auto google = StoreSearch::terms("google");
    // The third query is written in full-width letters and the last has stray spaces; all must
    // give the same single term.
    for (const auto* query : {"GOOGLE", "Google", "\uFF27\uFF2F\uFF2F\uFF27\uFF2C\uFF25", " google  "})
        EXPECT_EQ(StoreSearch::terms(query), google) << query;
    EXPECT_EQ(StoreSearch::fold("Caf\u00e9"), StoreSearch::fold("cafe"));
    // Here the accent is a separate combining character; it is dropped just as the one built into
    // the letter above.
    EXPECT_EQ(StoreSearch::fold("Cafe\u0301"), "cafe");
    // Compatibility jamo survive; half-width ones become them; syllables come out composed.
    EXPECT_EQ(StoreSearch::fold("\u3131\u3134"), "\u3131\u3134");
    EXPECT_EQ(StoreSearch::fold("\uFFA1"), "\u3131");
    EXPECT_EQ(StoreSearch::fold("\u1112\u1161\u11AB"), "\uD55C");
    // The ideographic space U+3000 separates words like a normal one, and a query of nothing but
    // spaces has no terms.
    EXPECT_TRUE(StoreSearch::terms(" \t\u3000\n").empty());
    EXPECT_EQ(StoreSearch::terms("word\u3000count"), (std::vector<std::string>{"word", "count"}));
}

TEST(StoreSearch, TermMatching) {
    struct Case {
        std::string haystack;
        std::string term;
        bool matches;
    };
    // A lone consonant stands for any syllable that begins with it, so ㄱㄴ finds 가나, but ㄲ is a
    // letter of its own and does not find 가. A syllable without a final consonant also matches one
    // that has it: 하 finds 한글, while 한 does not find 하나. 그ㅁ판 fails because 림 begins with ㄹ.
    const std::vector<Case> cases{
        {"가나다", "ㄱㄴ", true},       {"나무", "ㄴ", true},        {"가", "ㄲ", false},
        {"까치", "ㄲ", true},           {"한글", "하", true},        {"하나", "한", false},
        {"한글", "한", true},           {"ab가", "abㄱ", true},      {"ab나", "abㄱ", false},
        {"xa가", "abㄱ", false},        {"", "ㄱ", false},           {"word count", "rd c", true},
        {"word count", "wordx", false}, {"그림판", "그리", true},    {"그림판", "그림ㅍ", true},
        {"그림판", "그ㄹ판", true},     {"그림판", "그ㅁ판", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(StoreSearch::containsTerm(c.haystack, c.term), c.matches) << c.haystack << " / " << c.term;
}

TEST(StoreSearch, SplitMatchingOfCompoundWords) {
    // The term splits into 번역 and 검사, both whole words of the text though not next to each other.
    // Cutting it to 번역검 leaves 검, which is only the start of a word, so it fails.
    EXPECT_TRUE(StoreSearch::matchesSplit("번역 도구 맞춤법 검사", "번역검사"));
    EXPECT_FALSE(StoreSearch::matchesSplit("번역 도구 맞춤법 검사", "번역검"));
    // A term with Latin letters is not split, even though ab and 가나 are both words here.
    EXPECT_FALSE(StoreSearch::matchesSplit("ab 가나", "ab가나"));
    // All terms have to match, each in either way: the first by splitting, the second directly.
    // With no terms everything matches.
    EXPECT_TRUE(StoreSearch::matches("번역 도구 맞춤법 검사", {"번역검사", "도구"}));
    EXPECT_FALSE(StoreSearch::matches("번역 도구", {"번역", "없음"}));
    EXPECT_TRUE(StoreSearch::matches("anything", {}));
    EXPECT_TRUE(StoreSearch::isCJK("가"));
    EXPECT_FALSE(StoreSearch::isCJK("a"));
}

TEST(StoreSearch, HaystackTexts) {
    auto entry = named("g", "Google Lookup", "Search the web");
    entry.names = StoreEntry::LanguageTexts{{"ko", "구글 검색"}};
    // The same intent twice, to show that the lookup runs once per listed intent and does not
    // merge repeats.
    entry.intents = std::vector<std::string>{"define", "define"};
    entry.origin = "DurAdor";
    int calls = 0;
    const auto haystack = StoreSearch::haystack(entry, [&](const std::string& id) {
        ++calls;
        return std::vector<std::string>{"Lookup " + id};
    });
    EXPECT_EQ(calls, 2);
    // The Japanese and Chinese spellings stand in no field of the entry; the haystack adds them
    // because the name contains Google. The joined form googlelookup matches although the name has
    // a space.
    for (const auto* query : {"구글", "グーグル", "谷歌", "googlelookup", "durador", "lookup define", "검색"})
        EXPECT_TRUE(StoreSearch::matches(haystack, StoreSearch::terms(query))) << query;
    // The control case: without that name or an origin, the added spellings and durador must not
    // match.
    const auto plain = StoreSearch::haystack(named("w", "Word Count"),
                                             [](const std::string&) { return std::vector<std::string>{}; });
    for (const auto* query : {"구글", "durador"})
        EXPECT_FALSE(StoreSearch::matches(plain, StoreSearch::terms(query))) << query;
    EXPECT_TRUE(StoreSearch::matches(plain, StoreSearch::terms("wordcount")));
    EXPECT_TRUE(StoreSearch::matches(plain, StoreSearch::terms("word count")));
}

TEST_F(EnglishInterface, VisibleListIsFilteredAndSortedByName) {
    auto hidden = named("h", "Hidden");
    hidden.unlisted = true;
    const std::vector<StoreEntry> entries{named("z", "zebra"), named("a2", "Apple"), hidden,
                                          named("a1", "apple"), named("b", "Banana", "yellow fruit")};
    // A query of one space has no terms, so only the unlisted entry is left out. Apple and apple
    // come out as a2, a1, which is their order in the list and not that of their shortcodes.
    EXPECT_EQ(shortcodes(StoreCatalog::visible(entries, " ", false, nullptr)),
              (std::vector<std::string>{"a2", "a1", "b", "z"}));
    EXPECT_EQ(shortcodes(StoreCatalog::visible(entries, "", true, nullptr)),
              (std::vector<std::string>{"a2", "a1", "b", "h", "z"}));
    // Found through the description, since the word is not in the name.
    EXPECT_EQ(shortcodes(StoreCatalog::visible(entries, "YELLOW", false, nullptr)),
              std::vector<std::string>{"b"});

    // A stored haystack is used; a missing one is computed.
    const StoreCatalog::Haystacks stored{{"z", "only this text"}};
    EXPECT_EQ(shortcodes(StoreCatalog::visible(entries, "only", false, &stored)),
              std::vector<std::string>{"z"});
    EXPECT_EQ(shortcodes(StoreCatalog::visible(entries, "banana", false, &stored)),
              std::vector<std::string>{"b"});
    // An empty map must act like a null one, with the texts computed on demand.
    const StoreCatalog::Haystacks empty;
    EXPECT_EQ(shortcodes(StoreCatalog::visible(entries, "zebra", false, &empty)),
              std::vector<std::string>{"z"});

    // Two entries share a shortcode and the first one keeps the place in the map.
    const auto map = StoreCatalog::haystacks({named("d", "First"), named("d", "Second")});
    ASSERT_EQ(map.size(), 1u);
    EXPECT_TRUE(StoreSearch::matches(map.at("d"), {"first"}));
}

TEST_F(EnglishInterface, ResolvingALoad) {
    const StoreIndex fresh{Time::SystemTime(std::chrono::seconds(1'700'000'000)), {named("a", "A")}};
    // This time lies in September 2020, which the check for the year at the end of the test relies
    // on.
    const StoreIndex previous{Time::SystemTime(std::chrono::seconds(1'600'000'000)), {}};
    struct Case {
        std::string name;
        StoreLoad load;
        std::optional<StoreIndex> previous;
        std::optional<StoreIndex> index;
        // Holds just the beginning of the message, because a formatted date can follow it.
        std::optional<std::string> messageStart;
    };
    // An index that comes with the load wins over the previous one, even beside an error. The
    // previous one is kept when the load brings none, and a network failure then adds the date of
    // the catalogue on show. Without an error there is no message, even if nothing was loaded.
    const std::vector<Case> cases{
        {"fresh", {fresh, std::nullopt}, previous, fresh, std::nullopt},
        {"network failure over a previous index",
         {std::nullopt, StoreError::network("offline")},
         previous,
         previous,
         "The store could not be reached: offline Showing the catalogue from "},
        {"another failure with a cached index",
         {fresh, StoreError::formatChanged()},
         previous,
         fresh,
         "The store catalogue could not be read."},
        {"nothing to show",
         {std::nullopt, StoreError::network("offline")},
         std::nullopt,
         std::nullopt,
         "The store could not be reached: offline"},
        {"nothing at all", {std::nullopt, std::nullopt}, previous, previous, std::nullopt},
    };
    for (const auto& c : cases) {
        const auto resolved = StoreCatalog::resolve(c.load, c.previous);
        EXPECT_EQ(resolved.index, c.index) << c.name;
        EXPECT_EQ(resolved.message.has_value(), c.messageStart.has_value()) << c.name;
        // A mismatch has already been reported by the check above, which does not stop the test,
        // so both sides are tested before they are read.
        if (resolved.message && c.messageStart) {
            EXPECT_TRUE(resolved.message->starts_with(*c.messageStart))
                << c.name << ": " << *resolved.message;
        }
    }
    const auto cached = StoreCatalog::resolve({std::nullopt, StoreError::network("offline")}, previous);
    EXPECT_NE(cached.message->find("2020"), std::string::npos) << *cached.message;
}

TEST(StoreCatalog, OpenableLinks) {
    // The scheme must be http or https in any capitals, and a host must be present. The address
    // with user@:80 has a user and a port but an empty host, so it is refused like the one with
    // three slashes.
    const std::vector<std::pair<std::string, bool>> cases{
        {"HTTPS://example.test/a", true}, {"http://example.test", true}, {"mailto:a@example.test", false},
        {"file:///etc/passwd", false},    {"https:///path", false},      {"https://user@:80/", false},
        {"javascript:alert(1)", false},
    };
    for (const auto& [url, openable] : cases)
        EXPECT_EQ(StoreCatalog::isOpenableLink(url), openable) << url;
}

} // namespace

} // namespace velmo
