/*
 * Pins down how a ScriptInput turns into the variables a script sees. values() builds a map with
 * lower-case names separated by blanks, and environment() rewrites those names as DURADOR_
 * variables. substitute() and lookup() read such a map by a folded name, but treat an unknown name
 * differently. The remaining tests cover the escaping for AppleScript, the URL encoding and the
 * check for mentions of the browser. Most tests start from sampleInput() and change their own
 * copy, so their order does not matter.
 */
#include "Extension/HTMLText.h"
#include "Run/ScriptVariables.h"

#include <gtest/gtest.h>

namespace velmo {

namespace {

using ScriptVariables::Values;

// Stands in for the transformation that substitute() applies to an inserted value, for cases where
// the value should appear unchanged.
std::string identity(const std::string& value) {
    return value;
}

// The first match argument becomes "text" and the second "full text". HTML stays unset, and the
// option names have a capital and a blank to show how names are folded.
ScriptInput sampleInput() {
    ScriptInput input(ActionMatch("hello world", "say hello world"));
    input.appBundleID = "com.example.Editor";
    input.appName = "Editor";
    input.browserURL = "https://example.com/page";
    input.browserTitle = "Example";
    input.modifierFlags = 524288;
    input.urls = {"https://a.example", "https://b.example"};
    input.extensionIdentifier = "kr.example.tools";
    input.actionIdentifier = "shout";
    input.options = {{"Mode", "fast"}, {"api key", "s3cret"}};
    return input;
}

TEST(ScriptVariablesTest, ValuesOfAnInput) {
    // The whole map is compared, so an added or lost name fails too: 14 fixed names and 2 options.
    Values values = ScriptVariables::values(sampleInput());
    const Values expected = {
        {"text", "hello world"},
        {"full text", "say hello world"},
        {"urlencoded text", "hello%20world"},
        {"html", ""},
        {"raw html", ""},
        {"markdown", ""},
        {"urls", "https://a.example\nhttps://b.example"},
        {"modifier flags", "524288"},
        {"bundle identifier", "com.example.Editor"},
        {"app name", "Editor"},
        {"browser title", "Example"},
        {"browser url", "https://example.com/page"},
        {"extension identifier", "kr.example.tools"},
        {"action identifier", "shout"},
        {"option mode", "fast"},
        {"option api key", "s3cret"},
    };
    EXPECT_EQ(values, expected);

    ScriptInput bare(ActionMatch("", ""));
    bare.extensionIdentifier = "x";
    Values empty = ScriptVariables::values(bare);
    // The fixed names are present even when the input has nothing for them, so at() works without
    // a check. Missing texts become empty strings, and missing flags become "0".
    EXPECT_EQ(empty.size(), 14u);
    for (const char* name :
         {"urls", "bundle identifier", "app name", "browser title", "browser url", "action identifier"})
        EXPECT_EQ(empty.at(name), "") << name;
    EXPECT_EQ(empty.at("modifier flags"), "0");
}

TEST(ScriptVariablesTest, HtmlIsConvertedUpToTheLimit) {
    const std::string page = "<p>Hi <b>there</b></p><script>alert(1)</script>";
    ScriptInput input = sampleInput();
    input.html = page;
    Values values = ScriptVariables::values(input);
    // "html" is the sanitised copy, without the script element's content, while "raw html" passes
    // the input through unchanged.
    EXPECT_EQ(values.at("html"), HTMLText::sanitized(page));
    EXPECT_EQ(values.at("html").find("alert"), std::string::npos);
    EXPECT_EQ(values.at("raw html"), page);
    EXPECT_EQ(values.at("markdown"), HTMLText::markdown(page));

    struct Case {
        std::size_t bytes;
        bool converted;
    };
    // The limit of 1,000,000 bytes is inclusive. One byte more leaves "html" and "markdown" empty,
    // but "raw html" still carries the whole page.
    for (Case c : {Case{1'000'000, true}, Case{1'000'001, false}}) {
        // "<b>x</b>" is 8 bytes long, so the padding brings the page to exactly c.bytes.
        std::string large = "<b>x</b>" + std::string(c.bytes - 8, 'y');
        input.html = large;
        values = ScriptVariables::values(input);
        EXPECT_EQ(values.at("raw html"), large);
        EXPECT_EQ(values.at("html").empty(), !c.converted) << c.bytes;
        EXPECT_EQ(values.at("markdown").empty(), !c.converted) << c.bytes;
    }
}

// A fixed name is upper-cased, its blanks become underscores and DURADOR_ goes in front: "full
// text" becomes DURADOR_FULL_TEXT.
TEST(ScriptVariablesTest, EnvironmentNames) {
    ScriptInput input = sampleInput();
    Values environment = ScriptVariables::environment(input);
    EXPECT_EQ(environment.at("DURADOR_TEXT"), "hello world");
    EXPECT_EQ(environment.at("DURADOR_FULL_TEXT"), "say hello world");
    EXPECT_EQ(environment.at("DURADOR_URLENCODED_TEXT"), "hello%20world");
    EXPECT_EQ(environment.at("DURADOR_RAW_HTML"), "");
    EXPECT_EQ(environment.at("DURADOR_MODIFIER_FLAGS"), "524288");
    EXPECT_EQ(environment.at("DURADOR_BUNDLE_IDENTIFIER"), "com.example.Editor");
    EXPECT_EQ(environment.at("DURADOR_BROWSER_URL"), "https://example.com/page");
    EXPECT_EQ(environment.at("DURADOR_ACTION_IDENTIFIER"), "shout");
    // Option identifiers keep their blanks; fixed names do not.
    EXPECT_EQ(environment.at("DURADOR_OPTION_MODE"), "fast");
    EXPECT_EQ(environment.at("DURADOR_OPTION_API KEY"), "s3cret");
    EXPECT_EQ(environment.size(), 16u);

    // A caller's extended map adds its names; options from the input win over a clashing name.
    Values extended = ScriptVariables::values(input);
    extended["option mode"] = "ignored";
    extended["extra thing"] = "1";
    // Option variables are built from input.options, not from the map. An "option ..." entry with
    // no matching option in the input therefore yields no variable, and "option mode" above gives
    // way to "fast".
    extended["option mode alias"] = "dropped";
    // Added after the map was made, yet it still appears, because environment() reads the options
    // itself. The OPTION_ part keeps it apart from DURADOR_TEXT.
    input.options["TEXT"] = "from option";
    Values fromExtended = ScriptVariables::environment(input, extended);
    EXPECT_EQ(fromExtended.at("DURADOR_EXTRA_THING"), "1");
    EXPECT_EQ(fromExtended.at("DURADOR_OPTION_MODE"), "fast");
    EXPECT_EQ(fromExtended.at("DURADOR_OPTION_TEXT"), "from option");
    EXPECT_EQ(fromExtended.count("DURADOR_OPTION_MODE_ALIAS"), 0u);
}

TEST(ScriptVariablesTest, SubstitutingPlaceholders) {
    const Values values = {{"text", "T"}, {"full text", "F"}, {"evil", "{durador text}"}};
    struct Case {
        const char* text;
        const char* expected;
    };
    // Names match without regard to case, repeated blanks or trailing blanks, but a tab is not a
    // blank. An unknown or unclosed placeholder stays exactly as written, including its spacing.
    const Case cases[] = {
        {"say {durador text} now", "say T now"},
        {"{DURADOR   Full  Text  }", "F"},
        {"{Durador text}{durador text}", "TT"},
        {"{durador unknown} {durador TEXT}", "{durador unknown} T"},
        {"{durador Unknown  Name}", "{durador Unknown  Name}"},
        {"a {durador text", "a {durador text"},
        {"{durador text} and {durador text", "T and {durador text"},
        {"{durador} {durador\ttext}", "{durador} {durador\ttext}"},
        {"{durador evil}", "{durador text}"}, // inserted values are not expanded again
        {"no placeholders at all", "no placeholders at all"},
        {"{{durador text}}", "{T}"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ScriptVariables::substitute(c.text, values, identity), c.expected) << c.text;

    // The transformation sees the inserted value alone: the surrounding x and y, and a placeholder
    // with no value, pass by it untouched.
    auto bracketed = [](const std::string& value) { return "[" + value + "]"; };
    EXPECT_EQ(ScriptVariables::substitute("x{durador text}y", values, bracketed), "x[T]y");
    EXPECT_EQ(ScriptVariables::substitute("{durador text}", {}, bracketed), "{durador text}");
}

// Folds names as substitute() does and also drops leading blanks. An unknown name gives an empty
// string here, so a caller cannot tell it from an empty value.
TEST(ScriptVariablesTest, LookupFoldsTheName) {
    Values values = ScriptVariables::values(sampleInput());
    EXPECT_EQ(ScriptVariables::lookup("URLencoded   Text", values), "hello%20world");
    EXPECT_EQ(ScriptVariables::lookup("  text ", values), "hello world");
    EXPECT_EQ(ScriptVariables::lookup("nothing", values), "");
    EXPECT_EQ(ScriptVariables::lookup("text", {}), "");
}

TEST(ScriptVariablesTest, AppleScriptEscaping) {
    struct Case {
        const char* text;
        const char* expected;
    };
    // The first row turns backslash and quote, two characters, into four. A backslash added for
    // the quote must not be escaped again, or the quote would end the AppleScript string. Line
    // breaks and tabs become two-character escapes, which keeps the text on one line.
    const Case cases[] = {
        {"\\\"", "\\\\\\\""},
        {"a\nb", "a\\nb"},
        {"tab\there\rcr", "tab\\there\\rcr"},
        {"plain", "plain"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ScriptVariables::appleScriptEscaped(c.text), c.expected) << c.text;
}

TEST(ScriptVariablesTest, BrowserReferences) {
    struct Case {
        const char* text;
        bool expected;
    };
    // Matching ignores case and takes the words joined by an underscore or a blank, with or
    // without braces. Plain prose such as "the Browser Title" therefore counts as a mention, while
    // the hyphenated form does not.
    const Case cases[] = {
        {"curl \"$DURADOR_BROWSER_URL\"", true},
        {"tell app to open {DURADOR Browser Title}", true},
        {"{durador browser url}", true},
        {"the Browser Title", true},
        {"browser-url", false},
        {"{durador text}", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ScriptVariables::referencesBrowser(c.text), c.expected) << c.text;
}

TEST(ScriptVariablesTest, URLEncodingKeepsOnlyQuerySafeCharacters) {
    struct Case {
        const char* text;
        const char* expected;
    };
    // Characters that would split or end a query value are encoded, and so is the plus sign, which
    // form decoding reads as a blank. Encoding works on UTF-8 bytes, so one accented letter gives
    // two escapes. The percent sign is encoded too, so text that is already encoded gets encoded
    // again.
    const Case cases[] = {
        {"a b", "a%20b"},
        {"&=?#+", "%26%3D%3F%23%2B"},
        {"https://x.example/a;b@c", "https://x.example/a;b@c"},
        {"!$'()*,-._~", "!$'()*,-._~"},
        {"\u00e9", "%C3%A9"},
        {"%", "%25"},
        {"[]{}\"<>", "%5B%5D%7B%7D%22%3C%3E"},
        {"\xff", "%EF%BF%BD"}, // broken UTF-8 is encoded as repaired
    };
    for (const Case& c : cases)
        EXPECT_EQ(zubURLEncoded(c.text), c.expected) << c.text;
}

} // namespace

} // namespace velmo
