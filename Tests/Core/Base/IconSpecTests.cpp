/*
 * Checks how a line of text becomes an icon description, and what can then be derived from it: a
 * tile variant, the emoji test, an icon service URL and the bytes of a data URL. Parsing reads
 * options from the left until a word is not one, and the remainder becomes the base, whose kind
 * comes from a prefix or a file extension. Text that does not form a valid option is not an error
 * but falls through into the base. Input that yields no usable result is reported as an empty
 * optional, which the tables keep distinct from an empty string.
 */
#include "Base/IconSpec.h"

#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

using namespace velmo;

namespace {

using Base = IconSpec::Base;

// Builds an expected spec by starting from the defaults and changing only the named fields, so a
// parse that touches another field fails the comparison. The check on change is needed because
// calling an empty std::function throws.
IconSpec with(Base base, const std::function<void(IconSpec&)>& change = {}) {
    IconSpec spec(std::move(base));
    if (change) change(spec);
    return spec;
}

TEST(IconSpec, ParseTable) {
    // Options end at the first word that is not a valid one, and that word starts the base:
    // "square=yes x" is all text, while "square=2 x" sets the flag. A later option overrides an
    // earlier one, so "square=1 square=0 x" leaves it off. Options with no base after them give no
    // icon.
    const std::vector<std::pair<std::string, std::optional<IconSpec>>> cases = {
        {"", std::nullopt},
        {" \n\t ", std::nullopt},
        {"square circle", std::nullopt},
        {"star", with(Base::text("star"))},
        {"  \u2003🚀\n", with(Base::text("🚀"))},
        {"square filled symbol:star.fill", with(Base::symbol("star.fill"),
                                                [](IconSpec& s) {
                                                    s.square = true;
                                                    s.filled = true;
                                                })},
        {"CIRCLE hello", with(Base::text("hello"), [](IconSpec& s) { s.circle = true; })},
        {"square=0 x", with(Base::text("x"))},
        {"square=1 square=0 x", with(Base::text("x"))},
        {"square=2 x", with(Base::text("x"), [](IconSpec& s) { s.square = true; })},
        {"square=yes x", with(Base::text("square=yes x"))},
        {"square= x", with(Base::text("square= x"))},
        {"rotate x", with(Base::text("rotate x"))},
        {"rotate=90 scale=50.5 move-x=-3 move-y=1e1 x", with(Base::text("x"),
                                                             [](IconSpec& s) {
                                                                 // Numbers may carry a fraction, a sign or an
                                                                 // exponent, so 1e1 is read as 10.
                                                                 s.rotate = 90;
                                                                 s.scale = 50.5;
                                                                 s.moveX = -3;
                                                                 s.moveY = 10;
                                                             })},
        {"rotate= 90 x", with(Base::text("rotate= 90 x"))},
        {"preserve-color=0 x", with(Base::text("x"), [](IconSpec& s) { s.preserveColor = false; })},
        {"preserve-color x", with(Base::text("x"), [](IconSpec& s) { s.preserveColor = true; })},
        {"flip-x flip-y preserve-aspect strike search monospaced x",
         with(Base::text("x"),
              [](IconSpec& s) {
                  s.flipX = s.flipY = s.preserveAspect = s.strike = s.search = s.monospaced = true;
              })},
        {"square\tx", with(Base::text("square\tx"))},
        {"square   two words", with(Base::text("two words"), [](IconSpec& s) { s.square = true; })},
        {"SYMBOL:Gear", with(Base::symbol("Gear"))},
        {"symbol:", with(Base::symbol(""))},
        {"iconify:mdi:home", with(Base::iconify("mdi", "home"))},
        {"Iconify:mdi", with(Base::text("Iconify:mdi"))},
        {"iconify:mdi:", with(Base::text("iconify:mdi:"))},
        {"iconify::mdi::home", with(Base::iconify("mdi", ":home"))},
        {"iconify:mdi:home:more", with(Base::iconify("mdi", "home:more"))},
        {"file:Icons/a.PNG", with(Base::file("Icons/a.PNG"))},
        {"text:logo.svg", with(Base::text("logo.svg"))},
        {"svg:<svg/>", with(Base::svg("<svg/>"))},
        {"DATA:image/png;base64,AAAA", with(Base::data("DATA:image/png;base64,AAAA"))},
        {"icon.PNG", with(Base::file("icon.PNG"))},
        {"images/logo.svg", with(Base::file("images/logo.svg"))},
        {"star.fill", with(Base::text("star.fill"))},
        {"png.", with(Base::file("png."))},
        {"...", with(Base::text("..."))},
        {"symbol:\u0301x", with(Base::text("symbol:\u0301x"))}, // the mark joins the colon
        {"symbol\u0301:x", with(Base::text("symbol\u0301:x"))},
    };
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE(text);
        // Comparing the optionals covers refusal too: a refused text must equal nullopt, and an
        // accepted one must match in every field that equality looks at.
        EXPECT_EQ(IconSpec::parse(text), expected);
    }
}

TEST(IconSpec, ForTileKeepsAllButTheTileShapes) {
    // The dereference relies on the text having a base, the final x; options alone would parse to
    // nullopt.
    IconSpec spec = *IconSpec::parse("square circle filled search rotate=5 x");
    IconSpec tile = spec.forTile();
    // The square, circle and filled settings are gone, while search and the rotation survive along
    // with the base.
    EXPECT_EQ(tile, with(Base::text("x"), [](IconSpec& s) {
                  s.search = true;
                  s.rotate = 5;
              }));
}

TEST(IconSpec, IsEmoji) {
    // Only a text base can be an emoji, so the rocket as a symbol name is refused. Letters before
    // the flag do not matter: "ab" followed by a flag still counts.
    const std::vector<std::pair<IconSpec, bool>> cases = {
        {with(Base::text("🚀")), true},
        {with(Base::text("ab🇩🇪")), true},
        {with(Base::text("\U0001F1E6")), true}, // a lone regional indicator
        {with(Base::text("A")), false},
        {with(Base::text("\u2764")), false}, // text presentation by default
        {with(Base::text("")), false},
        {with(Base::symbol("🚀")), false},
    };
    for (const auto& [spec, expected] : cases) {
        SCOPED_TRACE(spec.base.value);
        EXPECT_EQ(spec.isEmoji(), expected);
    }
}

TEST(IconSpec, IconifyURL) {
    // Lower-case letters, digits and hyphens are accepted in the name and go into the path as they
    // are.
    EXPECT_EQ(IconSpec::iconifyURL("mdi", "home-outline-2"),
              "https://api.iconify.design/mdi/home-outline-2.svg");
    // Each pair breaks one rule: an empty part, an upper-case letter, an underscore, a dot or a
    // slash. A slash let through in the set would add a path segment to the URL.
    for (const auto& [set, name] : std::vector<std::pair<std::string, std::string>>{{"", "home"},
                                                                                    {"mdi", ""},
                                                                                    {"Mdi", "home"},
                                                                                    {"mdi", "home_2"},
                                                                                    {"mdi", "home.svg"},
                                                                                    {"m/d", "x"}}) {
        SCOPED_TRACE(set + " " + name);
        EXPECT_EQ(IconSpec::iconifyURL(set, name), std::nullopt);
    }
}

TEST(IconSpec, DataURLPayload) {
    // The payload starts after the first comma, so "DATA:," holds an empty payload while
    // "data:text/plain" holds none. Base64 must be padded and unbroken: "aGk=" gives "hi", but
    // "aGk" is refused. Percent escapes are decoded to bytes that must form UTF-8, so %C3%A9 gives
    // one letter and %ff is refused.
    const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
        {"data:text/plain,no%20blank", "no blank"},
        {"DATA:,", ""},
        {"data:text/plain;BASE64,aGk=", "hi"},
        {"data:;base64,aGVsbG8h", "hello!"},
        {"data:;base64,aA==", "h"},
        {"data:;base64,aGk", std::nullopt},
        {"data:;base64,aG\nk=", std::nullopt},
        {"data:;base64,a=k=", std::nullopt},
        {"data:;base64,aA==aGk=", std::nullopt},
        {"data:text/plain", std::nullopt},
        {"text/plain,abc", std::nullopt},
        {"data:,bad%2", std::nullopt},
        {"data:,bad%zz", std::nullopt},
        {"data:,%ff", std::nullopt},
        {"data:,%C3%A9", "\u00e9"},
    };
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(IconSpec::dataURLPayload(text), expected);
    }
}

} // namespace
