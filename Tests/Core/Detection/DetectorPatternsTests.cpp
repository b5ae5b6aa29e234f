/*
 * Checks the detector patterns against a plain reference search over the same texts. No expected
 * matches are written down: a test passes when both searches agree. Hand-picked texts cover known
 * edge cases, and generated ones mix the same kinds of pieces in orders nobody would think of.
 */
#include "Base/Text.h"
#include "Detection/DetectorPatterns.h"
#include "Support/DetectorPatternsReference.h"

#include <gtest/gtest.h>
#include <random>

namespace velmo {
namespace {

// The patterns get the text as UTF-16 and the reference gets the original UTF-8, so the conversion
// is part of what is compared.
void expectSameAsPlainSearch(std::string_view text) {
    const std::u16string text16 = Text::toUTF16(text);
    EXPECT_EQ(DetectorPatterns::fileReferences(text16), DetectorPatternsReference::fileReferences(text))
        << "file references in \"" << text << "\"";
    EXPECT_EQ(DetectorPatterns::localAddresses(text16), DetectorPatternsReference::localAddresses(text))
        << "local addresses in \"" << text << "\"";
}

TEST(DetectorPatternsTest, FindsWhatAPlainSearchFinds) {
    for (const char* text : {
             "src/main.rs README.md notes.txt-x a.b/c.txt ~/x.md @y.md :z.md \\w.md",
             "see (docs/Guide.md), photo.JPEG; data.yml. archive.tar.gz",
             "a.md.bak a..md -x.md x-.md /abs/path.md ./rel.md ../up.md a.md/b a.md-x a.md.",
             ".hidden/x.md a//b.md a/.b/c.md a/b/.c.md x.tar.gz.part .md a. a.b.c.d.txt.e",
             "docs/a.md/b.txt/c d/e.MD/f.Txt a.mdx a.md\u0301 a.m\u200d a.\uFB06rings \u0130.md",
             "localhost localhost:3000/api LOCALHOST:80 xlocalhost localhost- localhost:1",
             "192.168.0.1:8080/x 1.2.3.4:5 10.0.0.1 printer.local:631 printer.local a.b.local:80",
             "(localhost:3000) [10.0.0.1:22] user@localhost:22 http://localhost:3000 x/localhost",
             // Case folding: KELVIN SIGN and LONG S match "k" and "s" in the patterns.
             "Ke\u212Ay.\u212Aey kts.\u212Ats local\u017Fhost printer.\u017Flocal:80 \u017Fx.local:99",
             "\u0661\u0662\u0663.1.1.1:\u0668\u0660 caf\u00e9.md e\u0301.md \u0663.md",
             "a\u000Blocalhost:80 b\u0085c.md d\u00A0e.md f\u2028g.md",
         })
        expectSameAsPlainSearch(text);
}

TEST(DetectorPatternsTest, FindsWhatAPlainSearchFindsInGeneratedTexts) {
    // Pieces are joined without separators, so "localhost", ":", "9", "0" can become
    // "localhost:90", and a combining accent may land right after a file ending.
    const std::vector<std::string> pieces = {
        "a",         "B",      "1",          "9",          "0",
        "25",        "256",    ".",          "/",          "-",
        ":",         "@",      "~",          "\\",         " ",
        "\n",        "_",      "(",          "?",          "#",
        "localhost", "local",  "md",         ".md",        ".rs",
        ".JPG",      ".tar",   ".gz",        "é",          "\u017F",
        "\u212A",    "\u0301", "\u0663",     "\u00A0",     "\u0085",
        "\u000B",    "\u200D", "x.local:80", "1.2.3.4:99", ".txt",
        ".mdx",      "\uFB06", "rings",      "ß",          ".entitlements",
    };
    // The fixed seed gives the same texts on each run with the same standard library, so a failure
    // can be repeated.
    std::mt19937 random(20260101);
    // Both bounds are inclusive, hence the minus one. A text has 1 to 30 pieces and is never
    // empty.
    std::uniform_int_distribution<std::size_t> pick(0, pieces.size() - 1), length(1, 30);
    for (int count = 0; count < 2000; ++count) {
        std::string text;
        for (std::size_t index = length(random); index > 0; --index)
            text += pieces[pick(random)];
        expectSameAsPlainSearch(text);
        // Stops at the first text that differs, since EXPECT failures alone would let the
        // remaining texts flood the output.
        if (HasFailure()) break;
    }
}

} // namespace
} // namespace velmo
