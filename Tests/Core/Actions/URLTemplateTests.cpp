/*
 * Checks the path from a URL template and a selected text to a finished URL. The scheme has to
 * come from the template itself, then placeholders are filled with encoded values, and the result
 * must still parse as a URL. The lenient reader and the web link test are also checked alone, on
 * plain strings.
 */
#include "Actions/URLTemplate.h"
#include "Base/URL.h"

#include <gtest/gtest.h>

namespace velmo {

namespace {

ScriptInput inputWithText(std::string text) {
    ScriptInput input(ActionMatch(text, text));
    // The "?", "=" and "&" in this address show whether a variable is encoded when it lands inside
    // another query.
    input.browserURL = "https://example.com/a?b=c&d=e";
    input.options = {{"Lang", "de"}};
    return input;
}

struct ExpandCase {
    const char* name;
    const char* urlTemplate;
    const char* text;
    bool cleanQuery;
    bool spacesAsPlus;
    bool verbatim;
    std::optional<std::string> expected;
};

TEST(URLTemplateTest, Expansion) {
    // Text is trimmed, then optionally cleaned, quoted and encoded. Cleaning turns each run of
    // white space into one space, so "one  \nsecond\tline" gives "one%20second%20line". The
    // urlencoded placeholder skips all of this: even with the three flags on, " a b " keeps its
    // outer spaces and gets neither quotes nor a plus.
    const ExpandCase cases[] = {
        {"legacy marker", "https://s.example/?q=***", " two words ", false, false, false,
         "https://s.example/?q=two%20words"},
        {"placeholder", "https://s.example/?q={durador text}", " two words ", false, false, false,
         "https://s.example/?q=two%20words"},
        {"placeholder opener in capitals", "https://s.example/?q={DURADOR text}", "x", false, false, false,
         "https://s.example/?q=x"},
        {"spaces as plus, a plus stays encoded", "https://s.example/?q=***", "a b+c", false, true, false,
         "https://s.example/?q=a+b%2Bc"},
        {"clean query", "https://s.example/?q=***", "one  \nsecond\tline", true, false, false,
         "https://s.example/?q=one%20second%20line"},
        {"line feed kept without cleaning", "https://s.example/?q=***", "one\ntwo", false, false, false,
         "https://s.example/?q=one%0Atwo"},
        {"verbatim", "https://s.example/?q=***", "a b", false, false, true,
         "https://s.example/?q=%22a%20b%22"},
        {"urlencoded text is the untrimmed match encoded once",
         "https://s.example/?q={durador urlencoded text}", " a b ", true, true, true,
         "https://s.example/?q=%20a%20b%20"},
        {"other variables are encoded", "https://s.example/?u={durador browser url}&l={durador option lang}",
         "x", false, false, false, "https://s.example/?u=https://example.com/a%3Fb%3Dc%26d%3De&l=de"},
        {"unknown placeholder reaches the parser", "https://s.example/{durador nothing}", "x", false, false,
         false, "https://s.example/%7Bdurador%20nothing%7D"},
        {"scheme in capitals", "HTTPS://s.example/?q=***", "x", false, false, false,
         "HTTPS://s.example/?q=x"},
        {"template starting with a placeholder", "{durador text}", "https://evil.example", false, false,
         false, std::nullopt},
        {"text cannot supply the scheme", "***://x", "javascript", false, false, false, std::nullopt},
        {"no scheme", "s.example/?q=***", "x", false, false, false, std::nullopt},
        {"invalid scheme", "1http://s.example/?q=***", "x", false, false, false, std::nullopt},
        {"port that is no number", "https://s.example:***/", "8x", false, false, false, std::nullopt},
    };
    for (const ExpandCase& c : cases) {
        EXPECT_EQ(URLTemplate::expand(c.urlTemplate, inputWithText(c.text), c.cleanQuery, c.spacesAsPlus,
                                      c.verbatim),
                  c.expected)
            << c.name;
    }
}

TEST(URLTemplateTest, SchemeIsReadAheadOfTheFirstPlaceholder) {
    // Only the characters ahead of the first ":" count, and a placeholder among them leaves no
    // scheme. Selected text can therefore not choose which scheme is opened.
    EXPECT_EQ(URLTemplate::templateScheme("mailto:{durador text}"), "mailto");
    EXPECT_EQ(URLTemplate::templateScheme("x-app+v1.2:open?***"), "x-app+v1.2");
    EXPECT_EQ(URLTemplate::templateScheme("***:https://a"), std::nullopt);
    EXPECT_EQ(URLTemplate::templateScheme("{Durador text}https://a"), std::nullopt);
    EXPECT_EQ(URLTemplate::templateScheme("ht tp://a"), std::nullopt);
    EXPECT_EQ(URLTemplate::templateScheme("héllo://a"), std::nullopt);
}

TEST(URLTextTest, LenientReadingEncodesWhatMayNotStand) {
    // The first "#" starts the fragment, so a second one inside it becomes %23.
    EXPECT_EQ(URLText::lenient("https://a.example/a b?q=x y#f#g"), "https://a.example/a%20b?q=x%20y#f%23g");
    // Brackets may stand around an IPv6 host but not in a path. "%41" is a valid escape and stays,
    // while the "%" of "%zz" is itself encoded as %25.
    EXPECT_EQ(URLText::lenient("https://[::1]:8080/%41%zz[1]"), "https://[::1]:8080/%41%25zz%5B1%5D");
    EXPECT_EQ(URLText::lenient("https://a.example/ü"), "https://a.example/%C3%BC");
    EXPECT_EQ(URLText::lenient("https://a.example:8x/"), std::nullopt);
    // The "/" ahead of the colon cannot be part of a scheme, so the colon belongs to the path.
    EXPECT_EQ(URLText::scheme("/relative:path"), std::nullopt);
}

TEST(URLTextTest, WebLinksAreHttpAndHttpsInAnyCase) {
    // The whole scheme is compared: "httpx" does not pass for starting with "http", and "Https:x"
    // passes without any slashes.
    struct Case {
        std::string_view url;
        bool web;
    } cases[] = {
        {"https://a.example", true},
        {"HTTP://b.example", true},
        {"Https:x", true},
        {"mailto:x@y.example", false},
        {"httpx://a.example", false},
        {"ftp://a.example", false},
        {"a.example/http:", false},
        {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(URLText::isWebLink(c.url), c.web) << c.url;
}

} // namespace

} // namespace velmo
