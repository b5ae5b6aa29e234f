#include "Extension/KeyNormalizer.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace velmo {

namespace {

using Words = std::vector<std::string>;

struct WordsCase {
    std::string key;
    Words words;
};

class KeyNormalizerWords : public ::testing::TestWithParam<WordsCase> {};

TEST_P(KeyNormalizerWords, SplitsAtSeparatorsAndCaseChanges) {
    const auto& c = GetParam();
    EXPECT_EQ(KeyNormalizer::words(c.key), c.words) << c.key;
    EXPECT_EQ(KeyNormalizer::wordsByCharacters(c.key), c.words) << c.key;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, KeyNormalizerWords,
    ::testing::Values(
        WordsCase{"Required Apps", {"required", "apps"}}, WordsCase{"requiredApps", {"required", "apps"}},
        WordsCase{"required-apps", {"required", "apps"}}, WordsCase{"required_apps", {"required", "apps"}},
        WordsCase{"required\tapps", {"required", "apps"}},
        WordsCase{"  __required - -apps\t", {"required", "apps"}},
        // A run of capitals gives up its last capital to a following capitalised word.
        WordsCase{"JSONFileName", {"json", "file", "name"}}, WordsCase{"captureHTML", {"capture", "html"}},
        WordsCase{"passHTMLText", {"pass", "html", "text"}}, WordsCase{"ID", {"id"}},
        WordsCase{"AppleScriptCall", {"apple", "script", "call"}},
        // Digits: a capital after a digit starts a word, a digit after letters does not.
        WordsCase{"version2Beta", {"version2", "beta"}}, WordsCase{"utf8", {"utf8"}},
        WordsCase{"UTF8String", {"utf8", "string"}}, WordsCase{"2FA", {"2", "fa"}},
        // Punctuation other than the four separators stays inside words.
        WordsCase{"durador.version", {"durador.version"}}, WordsCase{"a/B", {"a/b"}},
        WordsCase{"a.B", {"a.b"}}, WordsCase{"", {}}, WordsCase{" _-\t", {}},
        // Line breaks are not separators.
        WordsCase{"a\r\nB", {"a\r\nb"}}, WordsCase{"a\nb", {"a\nb"}}));

// Keys with characters beyond ASCII always take the grapheme path.
INSTANTIATE_TEST_SUITE_P(
    Unicode, KeyNormalizerWords,
    ::testing::Values(
        WordsCase{"ÉtéHiver", {"été", "hiver"}},
        // Decomposed accents: "E" + U+0301 is one upper-case character, and words come out composed.
        WordsCase{"cafe\xCC\x81"
                  "E\xCC\x81t\xC3\xA9",
                  {"caf\xC3\xA9", "\xC3\xA9t\xC3\xA9"}},
        // Full lower-casing: the dotted capital I becomes "i" + U+0307 in the root locale.
        WordsCase{"\xC4\xB0stanbul", {"i\xCC\x87stanbul"}}, WordsCase{"straßeGroß", {"straße", "groß"}},
        // Digits of other scripts are numbers.
        WordsCase{"wert\xD9\xA3Neu", {"wert\xD9\xA3", "neu"}},
        // Letters without case never start a word.
        WordsCase{"名前Key", {"名前key"}}, WordsCase{"keyÄnderung", {"key", "änderung"}},
        // A blank carrying a combining mark is not a separator.
        WordsCase{"a \xCC\x81"
                  "b",
                  {"a \xCC\x81"
                   "b"}},
        // An emoji ZWJ sequence and a flag are single characters without case.
        WordsCase{"team\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9Name",
                  {"team\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9name"}},
        WordsCase{"\xF0\x9F\x87\xAB\xF0\x9F\x87\xB7_flag", {"\xF0\x9F\x87\xAB\xF0\x9F\x87\xB7", "flag"}},
        // Titlecase digraph "ǅ" (U+01C5) is neither upper nor lower case, so it does not start a word.
        WordsCase{"a\xC7\x85z", {"a\xC7\x86z"}},
        // Ill-formed bytes are read as U+FFFD.
        WordsCase{"bad\xFFKey", {"bad\xEF\xBF\xBDkey"}}));

TEST(KeyNormalizerPaths, ASCIIWordsAgreeWithCharacterWords) {
    const std::vector<std::string> keys = {"Required Apps",
                                           "requiredOSVersion",
                                           "AppleScriptFile",
                                           "capture_html_text",
                                           "JSONFileName",
                                           "version2Beta",
                                           "ABCdef",
                                           "aBC",
                                           "A",
                                           "a1B2c3D",
                                           "X-Y_Z a",
                                           "HTTPServer2Go",
                                           "__",
                                           "a--b",
                                           "Extension Name",
                                           "option",
                                           "Tab\tSeparated",
                                           "dots.AndCaps",
                                           "line\r\nBreak",
                                           "CR\rLF\nMixed",
                                           "9Lives",
                                           "ÀB",
                                           "!Bang",
                                           "x{Y}",
                                           "MacOSVersion"};
    for (const auto& key : keys)
        EXPECT_EQ(KeyNormalizer::words(key), KeyNormalizer::wordsByCharacters(key)) << key;
}

struct CanonicalCase {
    std::string key;
    std::string canonical;
};

class KeyNormalizerCanonical : public ::testing::TestWithParam<CanonicalCase> {};

TEST_P(KeyNormalizerCanonical, GivesTheCanonicalKey) {
    const auto& c = GetParam();
    EXPECT_EQ(KeyNormalizer::canonical(c.key), c.canonical) << c.key;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, KeyNormalizerCanonical,
    ::testing::Values(
        CanonicalCase{"Required Apps", "requiredapps"}, CanonicalCase{"requiredApps", "requiredapps"},
        CanonicalCase{"required-apps", "requiredapps"}, CanonicalCase{"REQUIRED_APPS", "requiredapps"},
        CanonicalCase{"Extension Name", "name"}, CanonicalCase{"Option Identifier", "identifier"},
        CanonicalCase{"Extension Identifier", "identifier"}, CanonicalCase{"extension", "extension"},
        CanonicalCase{"Option", "option"}, CanonicalCase{"Default Option", "defaultoption"},
        CanonicalCase{"Extension ID", "identifier"}, CanonicalCase{"AppleScript File", "applescriptfile"},
        CanonicalCase{"Apple Script File", "applescriptfile"},
        CanonicalCase{"AppleScriptCall", "applescriptcall"}, CanonicalCase{"apple script", "applescript"},
        CanonicalCase{"ShellScriptFile", "shellscriptfile"}, CanonicalCase{"JS", "javascript"},
        CanonicalCase{"js", "javascript"}, CanonicalCase{"Js", "javascript"},
        CanonicalCase{"JavaScript", "javascript"}, CanonicalCase{"Java Script File", "javascriptfile"},
        CanonicalCase{"ID", "identifier"}, CanonicalCase{"id", "identifier"},
        CanonicalCase{"Id", "identifier"}, CanonicalCase{"Image File", "icon"},
        CanonicalCase{"Regular Expression", "regex"}, CanonicalCase{"requiredOSVersion", "macosversion"},
        CanonicalCase{"Required OS Version", "macosversion"}, CanonicalCase{"MacOSVersion", "macosversion"},
        CanonicalCase{"Required Software Version", "duradorversion"},
        CanonicalCase{"duradorVersion", "duradorversion"}, CanonicalCase{"DurAdorVersion", "duradorversion"},
        CanonicalCase{"Blocked Apps", "excludedapps"}, CanonicalCase{"passHTML", "capturehtml"},
        CanonicalCase{"Capture HTML", "capturehtml"}, CanonicalCase{"Flip Horizontal", "flipx"},
        CanonicalCase{"flipVertical", "flipy"}, CanonicalCase{"Preserve Image Color", "preservecolor"},
        CanonicalCase{"LANG", "language"}, CanonicalCase{"params", "parameters"},
        CanonicalCase{"JSONFileName", "jsonfilename"}, CanonicalCase{"version2Beta", "version2beta"},
        // An alias applies only to the whole key, and its replacement is not looked up again.
        CanonicalCase{"Script Interpreter", "interpreter"},
        CanonicalCase{"Shell Script Interpreter", "shellscriptinterpreter"},
        CanonicalCase{"JS File", "jsfile"}, CanonicalCase{"Extension JS", "javascript"},
        CanonicalCase{"Option Option Name", "optionname"},
        CanonicalCase{"durador.version", "durador.version"}, CanonicalCase{"", ""},
        CanonicalCase{" - _\t ", ""},
        CanonicalCase{"Very Long Key With Many Words In It", "verylongkeywithmanywordsinit"}));

INSTANTIATE_TEST_SUITE_P(
    Unicode, KeyNormalizerCanonical,
    ::testing::Values(
        // Composed and decomposed spellings give the same key.
        CanonicalCase{"Caf\xC3\xA9 Name", "caf\xC3\xA9name"},
        CanonicalCase{"Cafe\xCC\x81Name", "caf\xC3\xA9name"},
        CanonicalCase{"Extension Caf\xC3\xA9", "caf\xC3\xA9"}, CanonicalCase{"Gro\xC3\x9F", "gro\xC3\x9F"},
        // A zero-width space or a line separator is no separator: it stays in the word, so no alias matches.
        CanonicalCase{"\xE2\x80\x8BJS", "\xE2\x80\x8Bjs"},
        CanonicalCase{"Pass\xE2\x80\xA8HTML", "pass\xE2\x80\xA8html"},
        // The Kelvin sign is a capital that starts a word: bloc, ked, apps, which is no alias.
        CanonicalCase{"Bloc\xE2\x84\xAA"
                      "ed Apps",
                      "blockedapps"},
        // A key spelled with the Kelvin sign lower-cases to the words of an alias and gets it.
        CanonicalCase{"BLOC\xE2\x84\xAA"
                      "ED APPS",
                      "excludedapps"},
        CanonicalCase{"Extension ID\xE2\x84\xAA", "idk"},
        CanonicalCase{"\xC3\x89xtension JS", "\xC3\xA9xtensionjs"}));

TEST(KeyNormalizerPaths, ASCIICanonicalAgreesWithCharacterWords) {
    // Canonicalising from the grapheme-path words must give the ASCII result for every key.
    const std::vector<std::string> keys = {"Required Apps",
                                           "requiredOSVersion",
                                           "AppleScriptFile",
                                           "capture_html_text",
                                           "Extension Name",
                                           "Option",
                                           "option id",
                                           "Extension JS",
                                           "Image File",
                                           "pass HTML",
                                           "preserveImageColor",
                                           "a b c d e f g h i j k",
                                           "Option a b c d e f g h i j",
                                           "extension One Two Three Four Five Six Seven Eight",
                                           "EXTENSION EXTENSION",
                                           "Script Interpreter",
                                           "",
                                           "__"};
    for (const auto& key : keys) {
        auto w = KeyNormalizer::wordsByCharacters(key);
        std::size_t first = (w.size() > 1 && (w[0] == "extension" || w[0] == "option")) ? 1 : 0;
        std::string joined;
        for (std::size_t i = first; i < w.size(); ++i)
            joined += (i > first ? " " : "") + w[i];
        auto alias = KeyNormalizer::aliases().find(joined);
        std::string expected = alias == KeyNormalizer::aliases().end() ? joined : alias->second;
        std::erase(expected, ' ');
        EXPECT_EQ(KeyNormalizer::canonical(key), expected) << key;
    }
}

TEST(KeyNormalizerAliases, EntriesAreInTheWordFormThatCanonicalLooksUp) {
    const auto& table = KeyNormalizer::aliases();
    EXPECT_EQ(table.size(), 21u);
    for (const auto& [written, replacement] : table) {
        std::string joined;
        for (const auto& w : KeyNormalizer::words(written))
            joined += (joined.empty() ? "" : " ") + w;
        EXPECT_EQ(joined, written);
        std::string replacementJoined;
        for (const auto& w : KeyNormalizer::words(replacement))
            replacementJoined += (replacementJoined.empty() ? "" : " ") + w;
        EXPECT_EQ(replacementJoined, replacement);
    }
}

} // namespace

} // namespace velmo
