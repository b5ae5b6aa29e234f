/*
 * Runs tables of input and expected output through the Base64 and percent codecs. A decoder
 * answers bad input with nullopt, which differs from the empty string that valid empty input
 * gives.
 */
#include "Base/Encoding.h"

#include <gtest/gtest.h>

namespace velmo {

namespace {

TEST(Encoding, DecodesStrictBase64AndRefusesEverythingElse) {
    struct Case {
        const char* text;
        std::optional<std::string> bytes;
    };
    const Case cases[] = {
        {"", std::string()},
        {"TWFu", std::string("Man")},
        {"TWE=", std::string("Ma")},
        {"TQ==", std::string("M")},
        {"+/+/", std::string("\xfb\xff\xbf")},
        {"TWF", std::nullopt},      // not a multiple of four
        {"TQ==TWFu", std::nullopt}, // padding before the end
        {"T=E=", std::nullopt},     // padding inside the last group
        {"TW-u", std::nullopt},     // URL-safe alphabet is another encoding
        {"TWF u", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Encoding::base64Decoded(c.text), c.bytes) << c.text;
}

TEST(Encoding, EncodesBase64InEveryVariant) {
    struct Case {
        std::string bytes;
        bool urlSafe, trimmed;
        const char* text;
    };
    // Bytes FB FF BF split into the six-bit values 62, 63, 62, 63, which give "+/+/" or, in the
    // URL-safe alphabet, "-_-_". The zero byte left over gives "AA==", and its string needs an
    // explicit length to keep it.
    const Case cases[] = {
        {"", false, false, ""},
        {"M", false, false, "TQ=="},
        {"Ma", false, false, "TWE="},
        {"Man", false, false, "TWFu"},
        {"Ma", false, true, "TWE"},
        {std::string("\xfb\xff\xbf\x00", 4), false, false, "+/+/AA=="},
        {std::string("\xfb\xff\xbf\x00", 4), true, true, "-_-_AA"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Encoding::base64Encoded(c.bytes, c.urlSafe, c.trimmed), c.text) << c.text;
        // The decoder takes only the standard alphabet with padding, so only rows with both flags
        // off can be decoded back.
        if (!c.urlSafe && !c.trimmed) {
            EXPECT_EQ(Encoding::base64Decoded(c.text), c.bytes) << c.text;
        }
    }
}

TEST(Encoding, DecodesPercentEscapesToBytes) {
    struct Case {
        const char* text;
        std::optional<std::string> bytes;
    };
    // An escape needs two hexadecimal digits of either case. A plus sign stays a plus and does not
    // become a space.
    const Case cases[] = {
        {"a%20b", std::string("a b")}, {"%3c%3E", std::string("<>")},
        {"%FF", std::string("\xff")}, // bytes, not necessarily text
        {"100%", std::nullopt},        {"%4", std::nullopt},
        {"%G0", std::nullopt},         {"plain+text", std::string("plain+text")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Encoding::percentDecoded(c.text), c.bytes) << c.text;
}

} // namespace

} // namespace velmo
