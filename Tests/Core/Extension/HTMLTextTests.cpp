#include "Base/Text.h"
#include "Extension/HTMLText.h"
#include "Support/HTMLTextReference.h"

#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

namespace velmo {

namespace {

struct ConversionCase {
    std::string html;
    std::string markdown;
};

class HTMLTextMarkdown : public ::testing::TestWithParam<ConversionCase> {};

TEST_P(HTMLTextMarkdown, ConvertsLikeTheStepwiseReplacements) {
    const auto& c = GetParam();
    EXPECT_EQ(HTMLText::markdown(c.html), c.markdown) << c.html;
    // The table doubles as a check that the scanners and the plain regular expressions agree.
    EXPECT_EQ(HTMLTextReference::markdown(c.html), c.markdown) << c.html;
}

INSTANTIATE_TEST_SUITE_P(
    Blocks, HTMLTextMarkdown,
    ::testing::Values(
        ConversionCase{"<p>One</p><p>Two</p>", "One\n\nTwo"},
        ConversionCase{"<H2 class=\"t\">Title</H2>text", "## Title\n\ntext"},
        ConversionCase{"<h1>A</h1><h6>F</h6>", "# A\n\n###### F"},
        ConversionCase{"a<hr>b<HR/>c", "abc"}, // a rule is no heading
        ConversionCase{"a<br>b<BR />c<br/>d<br  >e", "a\nb\nc\nd\ne"},
        ConversionCase{"<ol><li>x<ul><li>y</li></ul></li><li value=2>z</li></ol>", "- x\n- y\n\n- z"},
        ConversionCase{"<div>a</div><blockquote>q</blockquote>b", "a\nq\nb"},
        ConversionCase{"<table><tr><td>1</td><td>2</td></tr><tr><td>3</td></tr></table>", "12\n3"},
        ConversionCase{"<pre>code</pre><p>x", "code\nx"}, // pre is not a paragraph
        ConversionCase{"a   b \t<br>c", "a   b\nc"},      // blanks run on, but not before a line break
        ConversionCase{"<p><p><p><p>x", "x"}, ConversionCase{"\n\n  <p>x</p>  \n", "x"}));

INSTANTIATE_TEST_SUITE_P(
    Inline, HTMLTextMarkdown,
    ::testing::Values(ConversionCase{"<b>bold</b> <STRONG class=x>strong</strong>", "**bold** **strong**"},
                      ConversionCase{"<i>it</i> <em>em</em> <code>c()</code>", "*it* *em* `c()`"},
                      ConversionCase{"<b>multi\nline</b>", "**multi\nline**"},
                      // The lazy match ends at the first closing tag of the name; the rest is removed later.
                      ConversionCase{"<b>a<b>b</b>c</b>", "**ab**c"}, ConversionCase{"<strong>a</b>", "a"},
                      ConversionCase{"<img src=x><iframe>f</iframe><br><abbr>ab</abbr>", "f\nab"},
                      ConversionCase{"<a href=\"https://x.org/?a=1&amp;b=2\">link <b>bold</b></a>",
                                     "[link **bold**](https://x.org/?a=1&b=2)"},
                      ConversionCase{"<A class=c HREF=\"u\" title=t>x</A>", "[x](u)"},
                      ConversionCase{"<a href='u'>single</a> <a href=u>bare</a>", "single bare"},
                      // The last attribute that lets the link match gives the address.
                      ConversionCase{"<a href=\"one\" href=\"two\">x</a>", "[x](two)"},
                      // The address may hold ">"; then the tag ends after it.
                      ConversionCase{"<a href=\"a>b\">x</a>", "[x](a>b)"},
                      ConversionCase{"<a href=\"one\" href=\"t>o\">x</a>", "[x](t>o)"},
                      // When it cannot, an earlier one ends at the tag's first ">".
                      ConversionCase{"<a href=\"one\" href=\"t>o</a>\">x", "[o](one)\">x"},
                      ConversionCase{"<abbr href=\"u\">x</abbr>", "x"},
                      ConversionCase{"<b>unclosed <i>also", "unclosed also"}));

INSTANTIATE_TEST_SUITE_P(
    ScriptsAndEntities, HTMLTextMarkdown,
    ::testing::Values(ConversionCase{"a<script type=x>alert('<b>')</script >b<STYLE>p{}</style\n>c", "abc"},
                      ConversionCase{"<script>never closed", "never closed"},
                      ConversionCase{"<scripts>x</scripts>", "x"},
                      ConversionCase{"&lt;b&gt;not bold&lt;/b&gt;", "<b>not bold</b>"},
                      ConversionCase{"&amp;lt; &quot;q&quot; &#39;a&apos; x&nbsp;y", "&lt; \"q\" 'a' x y"},
                      ConversionCase{"&#x41;&#65;&#0065;&#x1F600;", "AAA\xF0\x9F\x98\x80"},
                      ConversionCase{"&#X41; &#65 &#0; &#xD800; &#x110000; &#4294967296;",
                                     "&#X41; &#65 &#0; &#xD800; &#x110000; &#4294967296;"},
                      ConversionCase{"&#x;&#;&#xG1;", "&#x;&#;&#xG1;"},
                      // Malformed UTF-8 is read as repaired.
                      ConversionCase{"<b>\xFF</b>\xC3", "**\xEF\xBF\xBD**\xEF\xBF\xBD"},
                      // A combining mark, a format character or a letter beyond ASCII continues a tag
                      // name; a no-break space ends it.
                      ConversionCase{"<b\xCC\x81>x</b> <p\xC3\xA9>y", "x y"},
                      ConversionCase{"<b\xE2\x80\x8B>z</b><b\xC2\xA0>w</b>", "z**w**"}));

struct EscapeCase {
    std::string text;
    std::string escaped;
    std::string html;
};

TEST(HTMLText, EscapesAndMakesHTMLFromPlainText) {
    const std::vector<EscapeCase> cases{
        {"a & b < c > d \"e\" 'f'", "a &amp; b &lt; c &gt; d &quot;e&quot; 'f'",
         "a &amp; b &lt; c &gt; d &quot;e&quot; 'f'"},
        {"line\n\"two\"\r\n", "line\n&quot;two&quot;\r\n", "line<br>&quot;two&quot;\r<br>"},
        {"&amp;", "&amp;amp;", "&amp;amp;"},
        {"", "", ""},
        {"\xE0\x80x", "\xEF\xBF\xBD\xEF\xBF\xBDx", "\xEF\xBF\xBD\xEF\xBF\xBDx"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(HTMLText::escape(c.text), c.escaped) << c.text;
        EXPECT_EQ(HTMLText::fromPlainText(c.text), c.html) << c.text;
    }
}

TEST(HTMLText, SanitizingRemovesClosedScriptsAndStylesOnly) {
    const std::vector<std::pair<std::string, std::string>> cases{
        {"<p>a<SCRIPT src=x>1</script>b</p>", "<p>ab</p>"},
        {"<style>\n.a{}\n</STYLE\t>c<style>d", "c<style>d"},
        {"<script>a</style>b</script>c", "c"},
        {"<scripting>a</scripting>", "<scripting>a</scripting>"},
        {"<b>kept</b>", "<b>kept</b>"},
    };
    for (const auto& [html, expected] : cases) {
        EXPECT_EQ(HTMLText::sanitized(html), expected) << html;
        EXPECT_EQ(HTMLTextReference::sanitized(html), expected) << html;
    }
}

// Texts assembled from the fragments that each step looks for, so that matches, near misses and
// overlaps between the steps occur often.
TEST(HTMLText, AgreesWithTheRegularExpressionsOnGeneratedMarkup) {
    const std::vector<std::string> fragments{
        "<",
        ">",
        "/",
        "\"",
        "'",
        " ",
        "\t",
        "\n",
        "x",
        "&",
        "#",
        ";",
        "amp;",
        "lt;",
        "x41",
        "65",
        "<b>",
        "</b>",
        "<B ",
        "<strong>",
        "</STRONG>",
        "<i>",
        "</i>",
        "<em>",
        "</em>",
        "<code>",
        "</code>",
        "<a ",
        "<a>",
        "</a>",
        "href=\"",
        "HREF=\"u\"",
        "<p>",
        "</p>",
        "<P",
        "<h1>",
        "</h1>",
        "<h3 ",
        "</h6>",
        "<li>",
        "<br>",
        "<br/",
        "<script>",
        "</script>",
        "</script\n>",
        "<style",
        "</style>",
        "<div>",
        "</div>",
        "<tr>",
        "</ul>",
        "<hr>",
        "\xCC\x81",
        "\xC3\xA9",
        "\xE2\x80\x8B",
        "\xFF",
        "&nbsp;",
        "&#x1F600;",
        "<pre>",
        "<abbr>",
        "<img>",
        "<<",
        "</",
        "  \n",
        "\xC2\xA0",
        "\x0B",
        "\xE2\x80\xA8",
        "</style\xC2\x85>",
        "<br\r\n/>",
        "\xE2\x81\xA0",
        "_",
        "9",
    };
    std::mt19937 random(20261216);
    std::uniform_int_distribution<std::size_t> pick(0, fragments.size() - 1);
    std::uniform_int_distribution<int> length(1, 40);
    for (int round = 0; round < 1500; ++round) {
        std::string html;
        for (int i = length(random); i > 0; --i)
            html += fragments[pick(random)];
        const auto expected = HTMLTextReference::markdown(html);
        ASSERT_TRUE(expected.has_value()) << html;
        ASSERT_EQ(HTMLText::markdown(html), *expected) << html;
        ASSERT_EQ(HTMLText::sanitized(html), HTMLTextReference::sanitized(html)) << html;
    }
}

// Inputs on which a backtracking search rescans the rest of the text from every tag. They must
// finish (a quadratic pass would run for hours at this size) and keep the text they cannot convert.
TEST(HTMLText, UnclosedAndDeeplyNestedMarkupOfAnySizeConverts) {
    auto repeated = [](const std::string& piece) {
        std::string text;
        for (int i = 0; i < 100'000; ++i)
            text += piece;
        return text;
    };
    const std::vector<std::pair<std::string, std::string>> cases{
        {repeated("<b>"), ""},
        {repeated("<script>x"), repeated("x")},
        {repeated("<a href=\"u\">"), ""},
        {repeated("<a href=\""), repeated("<a href=\"")},
        {repeated("<a <a href=\"x\""), repeated("<a <a href=\"x\"")},
        {repeated("<h1 x"), repeated("<h1 x")},
        {repeated("<div><i>") + "x" + repeated("</i></div>"), "*x*"},
        {repeated(" ") + "x" + repeated(" \t") + "\n" + repeated("\n"), "x"},
    };
    for (const auto& [html, markdown] : cases) {
        // Compared as a truth value: a failure would otherwise print megabytes.
        EXPECT_TRUE(HTMLText::markdown(html) == markdown) << html.substr(0, 40);
    }
    const auto styles = repeated("<style>");
    EXPECT_TRUE(HTMLText::sanitized(styles) == styles);
}

} // namespace

} // namespace velmo
