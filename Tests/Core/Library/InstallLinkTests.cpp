/*
 * Runs InstallLink over two tables, one of whole links and one of bare shortcodes, and compares
 * each answer with the value in the same row. The link table expects the shortcode of an accepted
 * link and nothing for a refused one. The second table asks hasInvalidCharacter and isValid about
 * the same text, so a failure on length can be told from a failure on a character. The tables
 * share no state.
 */
#include "Library/InstallLink.h"

#include <gtest/gtest.h>
#include <optional>
#include <string>

namespace velmo {
namespace {

TEST(InstallLinkTest, ShortcodeOfALink) {
    // Sits on the length limit: 100 characters are accepted, and the row that adds one more "a"
    // makes 101 and is refused.
    const std::string hundred(100, 'a');
    struct Case {
        std::string url;
        // Nothing here means that the link is refused, not repaired: "Abc" does not become "abc",
        // and a repeated item is refused even where both values are the same.
        std::optional<std::string> code;
    };
    const Case cases[] = {
        // The form of a link, with the scheme and the host in any letter case.
        {"velmo://install?shortcode=abc-1", "abc-1"},
        {"velmo://install/?shortcode=abc-1", "abc-1"},
        {"VELMO://INSTALL?shortcode=abc-1", "abc-1"},
        {"Velmo://Install/?shortcode=abc-1", "abc-1"},
        // Other query items and a fragment do not matter; escapes are decoded first.
        {"velmo://install?from=store&shortcode=abc-1&x", "abc-1"},
        {"velmo://install?shortcode=abc-1#details", "abc-1"},
        {"velmo://install?shortcode=abc%2D1", "abc-1"},
        {"velmo://install?short%63ode=abc", "abc"},
        {"velmo://inst%61ll?shortcode=abc", "abc"},
        {"velmo://install?shortcode=" + hundred, hundred},
        // The shortcode itself: never lower-cased, nothing outside a-z, 0-9 and "-".
        {"velmo://install?shortcode=Abc", std::nullopt},
        {"velmo://install?shortcode=a%20b", std::nullopt},
        {"velmo://install?shortcode=a+b", std::nullopt},
        {"velmo://install?shortcode=a_b", std::nullopt},
        {"velmo://install?shortcode=caf%C3%A9", std::nullopt},
        {"velmo://install?shortcode=a%00", std::nullopt},
        {"velmo://install?shortcode=" + hundred + "a", std::nullopt},
        // Exactly one "shortcode" item with a value, named in that letter case.
        {"velmo://install?shortcode=", std::nullopt},
        {"velmo://install?shortcode", std::nullopt},
        {"velmo://install?shortcode=abc&shortcode=abc", std::nullopt},
        {"velmo://install?shortcode=abc&shortcode=", std::nullopt},
        {"velmo://install?code=abc", std::nullopt},
        {"velmo://install?Shortcode=abc", std::nullopt},
        {"velmo://install?", std::nullopt},
        {"velmo://install", std::nullopt},
        {"velmo://install#shortcode=abc", std::nullopt},
        // Path, user and port.
        {"velmo://install/extra?shortcode=abc", std::nullopt},
        {"velmo://install//?shortcode=abc", std::nullopt},
        {"velmo://user@install?shortcode=abc", std::nullopt},
        {"velmo://install:8080?shortcode=abc", std::nullopt},
        {"velmo://install:?shortcode=abc", std::nullopt},
        // Scheme and host.
        {"https://install?shortcode=abc", std::nullopt},
        {"velmox://install?shortcode=abc", std::nullopt},
        {"velmo://store?shortcode=abc", std::nullopt},
        {"velmo:install?shortcode=abc", std::nullopt},
        {"velmo:///install?shortcode=abc", std::nullopt},
        {"//install?shortcode=abc", std::nullopt},
        // Not a URL at all.
        {"velmo://install?shortcode=abc def", std::nullopt},
        {"velmo://install?shortcode=abc%2", std::nullopt},
        {"velmo://install?x=%zz&shortcode=abc", std::nullopt},
        {"velmo://install?shortcode=abc#a#b", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        // Puts the URL in the failure message, since each row fails on the same source line.
        SCOPED_TRACE(c.url);
        EXPECT_EQ(InstallLink::shortcode(c.url), c.code);
    }
}

TEST(InstallLinkTest, ValidShortcodes) {
    struct Case {
        std::string text;
        // Kept apart from `valid` because length is not a matter of characters: the empty text and
        // the 101 z's hold no invalid character and still are not valid.
        bool invalidCharacter;
        bool valid;
    };
    // The row with a NUL states its length, 3. Without it the string would end at the NUL and
    // become "a", which is valid.
    const Case cases[] = {
        {"abc-123", false, true},
        {"-", false, true},
        {std::string(100, 'z'), false, true},
        {std::string(101, 'z'), false, false},
        {"", false, false},
        {"abC", true, false},
        {"a b", true, false},
        {"a_b", true, false},
        {"caf\xc3\xa9", true, false},
        {std::string("a\0b", 3), true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(InstallLink::hasInvalidCharacter(c.text), c.invalidCharacter);
        EXPECT_EQ(InstallLink::isValid(c.text), c.valid);
    }
}

} // namespace
} // namespace velmo
