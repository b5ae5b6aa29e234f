/*
 * Checks the rules for generated extensions: which problems a snippet is reported for, how an
 * identifier is made and written into a snippet, and where new entries go in an ordered list. Most
 * of it is tables of input and expected output run through one loop, with two helpers that supply
 * an otherwise complete header so that a case shows just the problem it is about. Identifier tests
 * replace the random source where the exact suffix matters.
 */
#include "Base/Regex.h"
#include "Locale/L10n.h"
#include "Maker/MadeExtensionCheck.h"
#include "Maker/MadeExtensionIdentifier.h"

#include <gtest/gtest.h>

namespace velmo {

namespace {

using Problem = MadeExtensionProblem;
using Kind = MadeExtensionProblem::Kind;
using Problems = std::vector<Problem>;

// Name, identifier and icon are all present and valid, so a problem reported for such a snippet
// comes from the body.
std::string yaml(const std::string& body) {
    return "#durador\nname: Timer\nidentifier: kr.velmo.made.timer-abcdef\nicon: symbol:timer\n" + body;
}

std::string javaScript(const std::string& header, const std::string& code) {
    return "// #durador\n// name: Upper\n// identifier: kr.velmo.made.upper-012345\n// icon: U\n" + header +
           "// language: javascript\n" + code;
}

TEST(MadeExtensionCheckTest, ProblemsOfSnippets) {
    struct Case {
        std::string name;
        std::string snippet;
        Problems problems;
    };
    // The lists are compared in order, and that order is not the order in the text: in "calls"
    // eval comes before import in the script but after it in the result. The same case shows that
    // letter case and a space before the bracket do not matter, as FETCH ('x') is reported as
    // "fetch(". In "missing keys" a name made of blanks counts as missing, and in "javascript with
    // url" the script and the url count as two actions.
    const std::vector<Case> cases = {
        {"url action", yaml("url: https://example.com/search?q=***\n"), {}},
        {"capital placeholder", yaml("url: https://example.com/{DURADOR TEXT}\n"), {}},
        {"key combo", yaml("key combo: command shift 4\n"), {}},
        {"javascript", javaScript("", "durador.pasteText(durador.input.text.toUpperCase());\n"), {}},
        {"no header", "name: Timer\nurl: https://example.com/***\n", {Problem::of(Kind::notExtension)}},
        {"interpreter line",
         "#!/bin/sh\n# #durador\n# name: x\necho hi\n",
         {Problem::of(Kind::script), Problem::forbidden("#!")}},
        {"indented interpreter line",
         javaScript("", "  \t#!/usr/bin/env node\n"),
         {Problem::of(Kind::script), Problem::forbidden("#!")}},
        {"shell script key",
         yaml("shell script: rm -rf ~\n"),
         {Problem::forbidden("shell script"), Problem::forbidden("shellscript"),
          Problem::kindNotAllowed("shellscript")}},
        {"two actions",
         yaml("actions:\n  - url: https://example.com/***\n  - key combo: command c\n"),
         {Problem::actionCount(2)}},
        {"action without kind", yaml("actions:\n  - title: nothing\n"), {Problem::kindNotAllowed("none")}},
        {"javascript with url",
         javaScript("// url: https://example.com/***\n", "durador.copyText('x');\n"),
         {Problem::actionCount(2)}},
        {"http url", yaml("url: http://example.com/***\n"), {Problem::of(Kind::url)}},
        {"no placeholder", yaml("url: https://example.com/\n"), {Problem::of(Kind::url)}},
        {"user name", yaml("url: https://me@example.com/***\n"), {Problem::of(Kind::url)}},
        {"icon file",
         "#durador\nname: T\nidentifier: a.b\nicon: Icon.PNG\nurl: https://example.com/***\n",
         {Problem::of(Kind::iconFile)}},
        {"missing keys",
         "#durador\nname: \"  \"\nurl: https://example.com/***\n",
         {Problem::missing("name"), Problem::missing("identifier"), Problem::missing("icon")}},
        {"calls",
         javaScript("", "var r = FETCH ('x'); eval(r); myfetch(1); $require(2); a.import (3);\n"),
         {Problem::forbidden("fetch("), Problem::forbidden("import("), Problem::forbidden("eval(")}},
        {"module", javaScript("", "export default { actions: [] };\n"), {Problem::forbidden("module")}},
        {"entitlements key",
         yaml("url: https://example.com/***\nentitlements: [network]\n"),
         {Problem::forbidden("entitlements")}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MadeExtensionCheck::problems(c.snippet), c.problems) << c.name;
}

TEST(MadeExtensionCheckTest, LengthIsCountedInCharacters) {
    const std::string head = yaml("url: https://example.com/***\nsample: \"");
    const std::string tail = "\"\n";
    // Head and tail are plain ASCII, so their byte sizes equal their character counts and the
    // filled snippet has exactly 5000 characters.
    const std::size_t fill = 5000 - head.size() - tail.size();
    std::string decomposed;
    for (std::size_t i = 0; i < fill; ++i)
        decomposed += "e\u0301"; // one character of three bytes
    // Exactly at the limit passes although the text has far more than 5000 bytes; the single "e"
    // added below makes 5001 characters and is refused.
    EXPECT_EQ(MadeExtensionCheck::problems(head + decomposed + tail), Problems{});
    EXPECT_EQ(MadeExtensionCheck::problems(head + decomposed + "e" + tail),
              Problems{Problem::of(Kind::tooLong)});
}

TEST(MadeExtensionCheckTest, Texts) {
    EXPECT_EQ(Problem::actionCount(2).english(), "exactly one action is required (found 2)");
    EXPECT_EQ(Problem::forbidden("eval(").english(), "\"eval(\" is not allowed");
    EXPECT_EQ(Problem::missing("icon").english(), "icon is missing");
    // An empty problem list still gives a message, the one for text that is no extension.
    EXPECT_EQ(Problem::message({}), L10n::f("make.invalid", {L10n::t("make.problem.notExtension")}));
    // With several problems the message names just the first; the url problem is left out.
    EXPECT_EQ(Problem::message({Problem::kindNotAllowed("none"), Problem::of(Kind::url)}),
              L10n::f("make.invalid", {L10n::f("make.problem.kind", {std::string("none")})}));
}

TEST(MadeExtensionIdentifierTest, GeneratedIdentifiers) {
    // The slug may itself contain hyphens. Because the whole text must match, the last hyphen and
    // six hex digits are left for the suffix and group 1 is the slug.
    const auto form = Regex::make("kr\\.velmo\\.made\\.([a-z0-9-]+)-[0-9a-f]{6}");
    ASSERT_TRUE(form.has_value());
    struct Case {
        std::string name;
        std::string slug;
    };
    // Runs of other characters collapse into one hyphen, and hyphens at the ends are dropped. The
    // slug is cut at 24 characters: the long name ends in "na". In the last case
    // "twenty-three-characters-x" is cut to 24 characters ending in a hyphen, which is then
    // removed, leaving 23. A name with nothing usable becomes "ext".
    const std::vector<Case> cases = {
        {"", "ext"},
        {"!!! ???", "ext"},
        {"Word Count!", "word-count"},
        {"  Ünïcode -- name ", "n-code-name"},
        {"A very long extension name that goes on", "a-very-long-extension-na"},
        {"twenty-three characters-x", "twenty-three-characters"},
    };
    for (const auto& c : cases) {
        const auto identifier = MadeExtensionIdentifier::generate(c.name, {});
        // Has to stop the test on failure, since the next line dereferences the match.
        ASSERT_TRUE(form->matchesWhole(identifier)) << identifier;
        EXPECT_EQ(form->firstMatch(identifier)->texts[1], c.slug) << c.name;
    }
    // A taken identifier is drawn again.
    std::vector<std::uint32_t> draws = {0xABCDEF, 0xABCDEF, 0x000042};
    // Counts the draws. The first two give the taken suffix abcdef, the third gives 42, which is
    // padded with zeros to six digits.
    std::size_t next = 0;
    const auto identifier = MadeExtensionIdentifier::generate("Timer", {"kr.velmo.made.timer-abcdef"},
                                                              [&] { return draws[next++]; });
    EXPECT_EQ(identifier, "kr.velmo.made.timer-000042");
    EXPECT_EQ(next, 3u);
}

TEST(MadeExtensionIdentifierTest, SettingTheIdentifier) {
    struct Case {
        std::string name;
        std::string identifier;
        std::string snippet;
        std::optional<std::string> result;
    };
    // An existing identifier line is replaced where it stands and further ones are removed,
    // whatever their letter case; with none, the new line goes right below the header. The value
    // "yes" needs quotes because YAML readers may take it as a boolean.
    const std::vector<Case> cases = {
        {"inserted after the header", "kr.velmo.made.t-000001", "#durador\nname: T\nurl: https://x.org/***\n",
         "#durador\nidentifier: kr.velmo.made.t-000001\nname: T\nurl: https://x.org/***\n"},
        {"two lines keep one", "a.b", "#durador\nidentifier: x.y\nname: T\nIdentifier: z\n",
         "#durador\nidentifier: a.b\nname: T\n"},
        {"javascript header", "a.b",
         "// #durador\n// name: T\n// identifier: x\n// Identifier: y\nlet a = 1;\n",
         "// #durador\n// name: T\n// identifier: a.b\nlet a = 1;\n"},
        {"javascript without identifier", "a.b", "// #durador\n// name: T\ncode();\n",
         "// #durador\n// identifier: a.b\n// name: T\ncode();\n"},
        {"reserved word is quoted", "yes", "#durador\nname: T\n", "#durador\nidentifier: \"yes\"\nname: T\n"},
        {"slash is quoted, not escaped", "a/b", "#durador\nname: T\n",
         "#durador\nidentifier: \"a/b\"\nname: T\n"},
        {"no snippet", "a.b", "name: T\n", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MadeExtensionIdentifier::set(c.identifier, c.snippet), c.result) << c.name;
        // Reads the value back, which also proves that quotes added on writing are not part of the
        // identifier.
        if (c.result) {
            EXPECT_EQ(MadeExtensionIdentifier::current(*c.result), c.identifier) << c.name;
        }
    }
}

TEST(MadeExtensionPlacementTest, AfterSearch) {
    using List = std::vector<std::string>;
    // "x" is already in the list, so it is moved behind the search entry and not duplicated.
    EXPECT_EQ(MadeExtensionPlacement::afterSearch({"a", "builtin.search", "b", "x"}, {"x"}),
              (List{"a", "builtin.search", "x", "b"}));
    // Without a search entry the new ones go to the front in their given order.
    EXPECT_EQ(MadeExtensionPlacement::afterSearch({"a", "b"}, {"x", "y"}), (List{"x", "y", "a", "b"}));
}

} // namespace

} // namespace velmo
