/*
 * Tests how a script or YAML text with a durador header becomes a Snippet holding a kind, a
 * configuration and the normalised text. The checks go from recognising one header line, through
 * finding it behind an interpreter line and blank lines, to the full parse. The comment marker, an
 * interpreter and the language entry together decide the kind. Failures are compared with exact
 * error values, so the order of the parser's checks is pinned as well. Later tests cover line
 * ends, ill-formed bytes, very long input and the file name of each kind.
 */
#include "Extension/ConfigParser.h"
#include "Extension/SnippetParser.h"
#include "Support/ConfigValueTesting.h"

#include <gtest/gtest.h>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace velmo {

// GoogleTest finds this by argument-dependent lookup in the namespace of Snippet. It must stay
// outside the unnamed namespace below, which that lookup does not search, or failures would not
// print the kind by name.
void PrintTo(const Snippet::Kind& kind, std::ostream* out) {
    switch (kind.which()) {
    case Snippet::Kind::Case::javaScript:
        *out << (kind.isTypeScript() ? "javaScript(TypeScript)" : "javaScript");
        break;
    case Snippet::Kind::Case::config:
        *out << "config";
        break;
    case Snippet::Kind::Case::shellScript:
        *out << "shellScript";
        break;
    case Snippet::Kind::Case::appleScript:
        *out << "appleScript";
        break;
    }
}

namespace {

using Kind = Snippet::Kind;

// Shortens the tables and makes it plain that a value is text and not a boolean or a number, which
// the comparison of configurations must tell apart.
ConfigValue text(const std::string& value) {
    return ConfigValue::string(value);
}

ConfigValue dict(ConfigValue::Dict entries) {
    return ConfigValue::dict(std::move(entries));
}

// Expected errors are built from message keys, so the tables do not depend on the wording of a
// translation.
ExtensionLoadError keyError(const char* key) {
    return ExtensionLoadError::invalid(key);
}

// For errors that also carry one argument, here the language that was refused, in lower case.
ExtensionLoadError keyError(const char* key, const std::string& argument) {
    return ExtensionLoadError::invalid(key, {argument});
}

// The error the YAML reader itself gives for a text, which the snippet parser must pass on.
ExtensionLoadError yamlError(const std::string& yaml) {
    auto parsed = ConfigParser::parseYAML(yaml);
    // An EXPECT is used because the fatal ASSERT macros need a function that returns void.
    EXPECT_FALSE(parsed.has_value()) << "fixture YAML unexpectedly valid: " << yaml;
    // Should a fixture turn out to be valid YAML, a stand-by error is returned, since error() must
    // not be read from a successful result. The failure is already recorded by then.
    return parsed ? ExtensionLoadError::noConfig() : parsed.error();
}

struct MarkerCase {
    const char* line;
    // The comment marker that opens the header line, or empty when the line is no header.
    std::optional<std::string_view> marker;
};

TEST(SnippetParserTest, RecognisesHeaderLines) {
    // The word is matched in any letter case and only has to begin the rest, so #duradorX passes.
    // After the marker at most one further # is taken: ##durador is the marker # plus one #, while
    // ###durador has one too many. The same rule refuses ///#durador, whose third slash is neither
    // a space nor a #.
    const MarkerCase cases[] = {
        {"//#durador", "//"},
        {"// #durador", "//"},
        {"//   #   DurAdor anything after it", "//"},
        {"--#DURADOR", "--"},
        {"-- #durador extension", "--"},
        {"#durador", "#"},
        {"# durador", "#"},
        {"#   Durador", "#"},
        {"##durador", "#"},
        {"# #durador", "#"},
        {"#duradorX", "#"},
        // Indentation of any Unicode space, tab included, is trimmed first.
        {" \t\u3000// #durador\u00a0", "//"},
        // Without "#" only the "#" marker is a header line.
        {"//durador", std::nullopt},
        {"-- durador", std::nullopt},
        // Only spaces are skipped between marker, "#" and word; a tab is not.
        {"//\t#durador", std::nullopt},
        {"#\tdurador", std::nullopt},
        {"// #\tdurador", std::nullopt},
        {"/#durador", std::nullopt},
        {"///#durador", std::nullopt},
        {"###durador", std::nullopt},
        {"// # #durador", std::nullopt},
        {"#!durador", std::nullopt},
        {"#durado", std::nullopt},
        {"// comment", std::nullopt},
        {"", std::nullopt},
        {"durador", std::nullopt},
        // A combining mark makes "#" and "r" other characters.
        {"#\u0301durador", std::nullopt},
        {"// #\u0301durador", std::nullopt},
        {"#durador\u0301", std::nullopt},
        {"＃durador", std::nullopt},
        {"\xff#durador", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(SnippetParser::headerLineMarker(c.line), c.marker);
    }
}

struct HeaderMarkerCase {
    const char* name;
    std::string text;
    bool found;
};

TEST(SnippetParserTest, HeaderMarkerSkipsInterpreterAndBlankLines) {
    // One interpreter line is skipped, and only as the very first line; then blank lines are
    // skipped, and the first line left decides alone. A newline before #!/bin/sh therefore makes
    // that line ordinary text and hides the header below it. CR, CRLF, vertical tab, form feed,
    // U+0085, U+2028 and U+2029 end lines too. A byte-order mark is not trimmed as a space, so it
    // hides the header.
    const HeaderMarkerCase cases[] = {
        {"header first", "// #durador\n// name: A\ncode", true},
        {"after blank lines", "\n  \n\t\n#durador\nname: A", true},
        {"after interpreter line", "#!/bin/sh\n# #durador", true},
        {"blank lines after interpreter", "#!/bin/sh\n\n \n-- #durador", true},
        {"CRLF line ends", "#!/bin/sh\r\n\r\n// #durador\r\n", true},
        {"lone CR line ends", "#!/bin/sh\r\r// #durador", true},
        {"line separator", "\u2028\u2029\u0085\v\f// #durador", true},
        {"empty", "", false},
        {"blank only", " \n\t\n\u3000", false},
        {"interpreter line only", "#!/bin/sh", false},
        {"interpreter line and blank lines", "#!/bin/sh\n\n\n", false},
        {"ordinary comment first", "// comment\n// #durador", false},
        {"interpreter line not first", "\n#!/bin/sh\n#durador", false},
        {"byte-order mark", "\xEF\xBB\xBF// #durador", false},
        {"ill-formed first line", "\xff\n// #durador", false},
        {"header in the middle of a line", "x // #durador", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SnippetParser::headerMarker(c.text), c.found);
    }
}

struct KindCase {
    const char* name;
    std::string text;
    // Chooses between TypeScript and JavaScript when the header names no language. The other kinds
    // do not depend on it.
    bool typeScriptByDefault;
    Kind kind;
    // The header's dictionary, or that of the whole document when the text is YAML.
    ConfigValue config;
};

TEST(SnippetParserTest, DecidesKindAndReadsHeader) {
    const ConfigValue nameA = dict({{"name", text("A")}});
    // Under // an interpreter line or entry makes a shell script before the language is looked at,
    // which is why lua passes there. Without one, a language that has no text form, such as true
    // or a list, leaves the default in force. Under # the interpreter again means shell; otherwise
    // the whole text is read as YAML, where # lines are comments. The document with a commented
    // name P therefore yields name Q.
    const KindCase cases[] = {
        // "//": JavaScript, TypeScript or shell.
        {"slash, default TypeScript", "// #durador\n// name: A\nreturn 1", true, Kind::javaScript(true),
         nameA},
        {"slash, default JavaScript", "// #durador\n// name: A\nreturn 1", false, Kind::javaScript(false),
         nameA},
        {"slash, language JavaScript", "// #durador\n// language: JavaScript\nx", true,
         Kind::javaScript(false), dict({{"language", text("JavaScript")}})},
        {"slash, language TYPESCRIPT", "// #durador\n// language: TYPESCRIPT\nx", false,
         Kind::javaScript(true), dict({{"language", text("TYPESCRIPT")}})},
        {"slash, language without text form", "// #durador\n// language: true\nx", false,
         Kind::javaScript(false), dict({{"language", ConfigValue::boolean(true)}})},
        {"slash, language list", "// #durador\n// language: [lua]\nx", true, Kind::javaScript(true),
         dict({{"language", ConfigValue::array({text("lua")})}})},
        {"slash after interpreter line", "#!/usr/bin/env python3\n// #durador\n// language: lua\nprint(1)",
         true, Kind::shellScript(), dict({{"language", text("lua")}})},
        {"slash with interpreter entry", "// #durador\n// interpreter: node\n// language: lua\nx", true,
         Kind::shellScript(), dict({{"interpreter", text("node")}, {"language", text("lua")}})},
        {"slash, empty dictionary", "// #durador\n// {}\nx", true, Kind::javaScript(true), dict({})},
        // "--": AppleScript or shell.
        {"dash", "-- #durador\n-- name: S\ndisplay dialog \"hi\"", true, Kind::appleScript(),
         dict({{"name", text("S")}})},
        {"dash, language AppleScript", "-- #durador\n-- language: APPLEScript\nbeep", true,
         Kind::appleScript(), dict({{"language", text("APPLEScript")}})},
        {"dash, language without text form", "-- #durador\n-- language: [x]\nbeep", true, Kind::appleScript(),
         dict({{"language", ConfigValue::array({text("x")})}})},
        {"dash after interpreter line", "#!/bin/zsh\n-- #durador\n-- name: S\necho", true,
         Kind::shellScript(), dict({{"name", text("S")}})},
        {"dash with interpreter entry", "-- #durador\n-- interpreter: osascript\nbeep", true,
         Kind::shellScript(), dict({{"interpreter", text("osascript")}})},
        // "#": shell or a YAML document.
        {"hash after interpreter line", "#!/bin/sh\n# #durador\n# name: P\necho hi", true,
         Kind::shellScript(), dict({{"name", text("P")}})},
        {"hash with interpreter entry", "# #durador\n# name: P\n# interpreter: sh\necho hi", true,
         Kind::shellScript(), dict({{"name", text("P")}, {"interpreter", text("sh")}})},
        {"YAML document", "#durador\nname: Upper", true, Kind::config(), dict({{"name", text("Upper")}})},
        {"YAML document with commented header", "#durador\n# name: P\nname: Q", true, Kind::config(),
         dict({{"name", text("Q")}})},
        // A "#" header that is not YAML only means there is no header.
        {"YAML document after unreadable header", "# #durador\n# name: [a\nname: B", true, Kind::config(),
         dict({{"name", text("B")}})},
        // Header lines: nesting survives, one space goes with the marker, an empty line or
        // another marker ends the header.
        {"nested header", "// #durador\n//actions:\n//   - title: T\n//     url: u\n  //   - title: V\ncode",
         true, Kind::javaScript(true),
         dict({{"actions", ConfigValue::array({dict({{"title", text("T")}, {"url", text("u")}}),
                                               dict({{"title", text("V")}})})}})},
        {"empty line ends header", "// #durador\n// name: A\n\n// language: lua\ncode", true,
         Kind::javaScript(true), nameA},
        {"other marker ends header", "// #durador\n// name: A\n# language: lua\ncode", true,
         Kind::javaScript(true), nameA},
        {"blank lines before header", "\n \n// #durador\n// name: A", true, Kind::javaScript(true), nameA},
        {"blank lines after interpreter line", "#!/bin/sh\n\n\t\n# #durador\n# name: P", true,
         Kind::shellScript(), dict({{"name", text("P")}})},
        {"line separators", "// #durador\u2028// name: A\u2029x", true, Kind::javaScript(true), nameA},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto snippet = SnippetParser::parse(c.text, c.typeScriptByDefault);
        // The streamed message is evaluated only when the check fails, so error() is not read from
        // a successful result. The fatal form also stops before the value is used below.
        ASSERT_TRUE(snippet.has_value()) << snippet.error().description();
        EXPECT_EQ(snippet->kind, c.kind);
        EXPECT_EQ(snippet->config, c.config);
        // The text keeps the interpreter line and the header. These inputs hold U+2028 and U+2029
        // but no CR, and come back unchanged.
        EXPECT_EQ(snippet->text, c.text);
    }
}

struct FailureCase {
    const char* name;
    std::string text;
    ExtensionLoadError error;
};

TEST(SnippetParserTest, RefusesWithTheFirstFailingCheck) {
    // The groups follow the order of the checks: a header line, a dictionary, then a fitting
    // language. Under -- the language is checked even after an interpreter line, so Perl is
    // refused there, unlike lua under // in the table of kinds. The argument is the value's text
    // in lower case: Lua becomes lua, the number 2.50 becomes 2.5, and É becomes é. An unreadable
    // # header after an interpreter line reports a missing dictionary, whereas // and -- pass on
    // the YAML error. Of two byte-order marks one remains and hides the header.
    const FailureCase cases[] = {
        {"empty", "", keyError("error.snippet.noMarker")},
        {"blank lines", "\n  \n\t\n", keyError("error.snippet.noMarker")},
        {"plain script", "echo hi", keyError("error.snippet.noMarker")},
        {"comment before header", "// helper\n// #durador\n// name: A", keyError("error.snippet.noMarker")},
        {"interpreter line only", "#!/bin/sh\n\n", keyError("error.snippet.noMarker")},
        {"interpreter line after a blank line", "\n#!/bin/sh\n# #durador\n# name: P",
         keyError("error.snippet.noMarker")},
        {"two byte-order marks", "\xEF\xBB\xBF\xEF\xBB\xBF// #durador\n// name: A",
         keyError("error.snippet.noMarker")},

        {"slash without header lines", "// #durador\nreturn 1", keyError("error.snippet.headerNotDict")},
        {"slash header is a list", "// #durador\n// - a\n// - b", keyError("error.snippet.headerNotDict")},
        {"slash header is text", "// #durador\n// just words", keyError("error.snippet.headerNotDict")},
        {"dash without header lines", "-- #durador", keyError("error.snippet.headerNotDict")},
        {"dash header is a number", "-- #durador\n-- 5", keyError("error.snippet.headerNotDict")},
        {"hash with interpreter line, no header", "#!/bin/sh\n# #durador\necho",
         keyError("error.snippet.headerNotDict")},
        {"hash with interpreter line, unreadable header", "#!/bin/sh\n# #durador\n# name: [a\necho",
         keyError("error.snippet.headerNotDict")},
        {"hash with interpreter line, list header", "#!/bin/sh\n#durador\n# - a\necho",
         keyError("error.snippet.headerNotDict")},

        {"hash header and script, no interpreter", "# #durador\n# name: P\necho hi",
         keyError("error.snippet.notYAMLDict")},
        {"hash header line alone", "#durador", keyError("error.snippet.notYAMLDict")},
        {"YAML list", "#durador\n- a\n- b", keyError("error.snippet.notYAMLDict")},

        {"dash, language lua", "-- #durador\n-- language: lua", keyError("error.snippet.dashHeader", "lua")},
        {"dash, language Perl after interpreter line", "#!/usr/bin/perl\n-- #durador\n-- language: Perl",
         keyError("error.snippet.dashHeader", "perl")},
        {"dash, language JavaScript", "-- #durador\n-- language: JavaScript",
         keyError("error.snippet.dashHeader", "javascript")},

        {"slash, language Lua", "// #durador\n// language: Lua\nx",
         keyError("error.snippet.badLanguage", "lua")},
        {"slash, language number", "// #durador\n// language: 5\nx",
         keyError("error.snippet.badLanguage", "5")},
        {"slash, language double", "// #durador\n// language: 2.50\nx",
         keyError("error.snippet.badLanguage", "2.5")},
        {"slash, language AppleScript", "// #durador\n// language: AppleScript\nx",
         keyError("error.snippet.badLanguage", "applescript")},
        {"slash, language in another script", "// #durador\n// language: ÉCLAIR\nx",
         keyError("error.snippet.badLanguage", "éclair")},

        {"slash, YAML syntax error", "// #durador\n// name: [a\nx", yamlError("name: [a")},
        {"slash, duplicate key", "// #durador\n// a: 1\n// a: 2\nx", yamlError("a: 1\na: 2")},
        {"dash, YAML syntax error", "-- #durador\n-- name: [a\nx", yamlError("name: [a")},
        {"hash, whole text not YAML", "#durador\nname: [a", yamlError("#durador\nname: [a")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The default language must not influence a failure, so each text has to give the same
        // error with both settings.
        for (bool typeScriptByDefault : {true, false}) {
            const auto snippet = SnippetParser::parse(c.text, typeScriptByDefault);
            ASSERT_FALSE(snippet.has_value());
            EXPECT_EQ(snippet.error(), c.error);
        }
    }
}

TEST(SnippetParserTest, NormalisesLineEndsAndByteOrderMark) {
    const std::string plain = "#!/bin/sh\n# #durador\n# name: P\n\necho hi\n";
    // The first three bytes are the UTF-8 byte-order mark. Parsing must remove it and turn each
    // CRLF into a single newline, or the text would differ from the plain one.
    const std::string crlf = "\xEF\xBB\xBF#!/bin/sh\r\n# #durador\r\n# name: P\r\n\r\necho hi\r\n";
    // A lone CR counts as a line end of its own, so two in a row still form the empty line that
    // ends the header.
    const std::string lonelyCR = "#!/bin/sh\r# #durador\r# name: P\r\recho hi\r";

    const auto expected = SnippetParser::parse(plain, true);
    ASSERT_TRUE(expected.has_value());
    for (const auto& variant : {crlf, lonelyCR}) {
        const auto snippet = SnippetParser::parse(variant, true);
        ASSERT_TRUE(snippet.has_value()) << snippet.error().description();
        // Compares the whole snippet, so neither kind nor configuration may depend on the line
        // ends.
        EXPECT_EQ(*snippet, *expected);
        EXPECT_EQ(snippet->text, plain);
    }
    // The quick header test keeps the byte-order mark, so the raw text shows no header.
    EXPECT_FALSE(SnippetParser::headerMarker(crlf));
    // Cutting the three bytes of the mark is enough: CRLF line ends alone do not hide the header.
    EXPECT_TRUE(SnippetParser::headerMarker(crlf.substr(3)));
}

TEST(SnippetParserTest, RepairsIllFormedText) {
    // The byte 0xFF can never occur in UTF-8, and 0xC3 opens a two-byte sequence that the quote
    // after it does not continue. Each becomes one U+FFFD. The repair reaches the configuration as
    // well as the text, so the header is read from repaired text.
    const auto snippet = SnippetParser::parse("// #durador\n// name: A\xff\nlet x = '\xc3';", true);
    ASSERT_TRUE(snippet.has_value()) << snippet.error().description();
    EXPECT_EQ(snippet->config, dict({{"name", text("A\uFFFD")}}));
    EXPECT_EQ(snippet->text, "// #durador\n// name: A\uFFFD\nlet x = '\uFFFD';");
}

TEST(SnippetParserTest, ReadsLongTextsInOnePass) {
    // Long runs of blank lines before the header and of script after it.
    std::string text(200000, '\n');
    text += "// #durador\n// name: A\n";
    // With 200000 lines before and after the header, rescanning from the start for each line would
    // cost about 2 * 10^10 line visits. No time limit is set, so a slow parser shows up as a test
    // that hardly ends.
    for (int i = 0; i < 200000; ++i)
        text += "x();\n";
    const auto snippet = SnippetParser::parse(text, false);
    ASSERT_TRUE(snippet.has_value()) << snippet.error().description();
    EXPECT_EQ(snippet->kind, Kind::javaScript(false));
    EXPECT_TRUE(SnippetParser::headerMarker(text));

    // The gaps on both sides of # may be of any length. A million spaces in each would expose a
    // matcher that backtracks or recurses once per character.
    const std::string spaces(1000000, ' ');
    EXPECT_EQ(SnippetParser::headerLineMarker("//" + spaces + "#" + spaces + "durador"), "//");
}

TEST(SnippetParserTest, HeaderLinesDropMarkerAndOneSpace) {
    const std::vector<std::string_view> lines = {"x",         "// #durador", "//   a:", "//     - b", "//c",
                                                 "  // d \t", "///e",        "code",    "// f"};
    EXPECT_EQ(SnippetParser::headerLines(lines, 1, "//"), "  a:\n    - b\nc\nd\n/e");
    EXPECT_EQ(SnippetParser::headerLines(lines, 7, "//"), "f");
    // Index 8 is the last line, so nothing follows it. An index past the end, such as 99, also
    // gives an empty text instead of reading out of range.
    EXPECT_EQ(SnippetParser::headerLines(lines, 8, "//"), "");
    EXPECT_EQ(SnippetParser::headerLines(lines, 99, "//"), "");
}

struct FileNameCase {
    Kind kind;
    const char* fileName;
};

TEST(SnippetParserTest, FileNameFollowsKind) {
    // JavaScript is the one kind with two names, chosen by its TypeScript flag. A shell script
    // gets no extension.
    const FileNameCase cases[] = {
        {Kind::javaScript(false), "Config.js"},
        {Kind::javaScript(true), "Config.ts"},
        {Kind::config(), "Config.yaml"},
        {Kind::shellScript(), "Config"},
        {Kind::appleScript(), "Config.applescript"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fileName);
        // Configuration and text are left empty, since the name has to follow from the kind alone.
        EXPECT_EQ((Snippet{c.kind, ConfigValue::dict({}), ""}).fileName(), c.fileName);
    }
}

} // namespace

} // namespace velmo
