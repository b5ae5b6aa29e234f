/*
 * Checks that ExtensionLoadError compares by content and makes its message only when asked, from a
 * localisation key and its arguments. The first test compares pairs of errors in both directions.
 * The second builds its errors once, switches the shared Localizer between English and Korean, and
 * asks the same objects for their text each time. Since that Localizer is shared state, the test
 * reads the current choice first and sets it again at the end.
 */
#include "Extension/ExtensionLoadError.h"
#include "Locale/Localizer.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <string>

namespace velmo {

namespace {

// Arguments keep their type, so the text "5" and the integer 5 differ although they would look
// alike in a message. In the same way a nested key differs from a text that spells it, and a
// finished text differs from a key with the same characters.
TEST(ExtensionLoadErrorTest, EqualityComparesKindKeyAndArguments) {
    const struct {
        const char* name;
        ExtensionLoadError a;
        ExtensionLoadError b;
        bool equal;
    } cases[] = {
        {"same key", ExtensionLoadError::invalid("error.snippet.noMarker"),
         ExtensionLoadError::invalid("error.snippet.noMarker"), true},
        {"other key", ExtensionLoadError::invalid("error.snippet.noMarker"),
         ExtensionLoadError::invalid("error.snippet.headerNotDict"), false},
        {"same arguments", ExtensionLoadError::invalid("error.snippet.badLanguage", {"lua"}),
         ExtensionLoadError::invalid("error.snippet.badLanguage", {"lua"}), true},
        {"other argument", ExtensionLoadError::invalid("error.snippet.badLanguage", {"lua"}),
         ExtensionLoadError::invalid("error.snippet.badLanguage", {"perl"}), false},
        {"missing argument", ExtensionLoadError::invalid("error.snippet.badLanguage", {"lua"}),
         ExtensionLoadError::invalid("error.snippet.badLanguage"), false},
        {"a number is not its text", ExtensionLoadError::invalid("error.snippet.badLanguage", {"5"}),
         ExtensionLoadError::invalid("error.snippet.badLanguage", {std::int64_t{5}}), false},
        {"same finished text", ExtensionLoadError::invalidText("Config.json: broken"),
         ExtensionLoadError::invalidText("Config.json: broken"), true},
        {"other finished text", ExtensionLoadError::invalidText("a"), ExtensionLoadError::invalidText("b"),
         false},
        {"same nested key",
         ExtensionLoadError::invalid("error.lineSuffix", {NestedKey{"error.lex.string", {}}}),
         ExtensionLoadError::invalid("error.lineSuffix", {NestedKey{"error.lex.string", {}}}), true},
        {"other argument of a nested key",
         ExtensionLoadError::invalid("error.lineSuffix", {NestedKey{"error.config.jsonParse", {"x"}}}),
         ExtensionLoadError::invalid("error.lineSuffix", {NestedKey{"error.config.jsonParse", {"y"}}}),
         false},
        {"a nested key is not a text naming it",
         ExtensionLoadError::invalid("error.lineSuffix", {NestedKey{"error.lex.string", {}}}),
         ExtensionLoadError::invalid("error.lineSuffix", {"error.lex.string"}), false},
        {"a finished text is not a key", ExtensionLoadError::invalidText("error.snippet.noMarker"),
         ExtensionLoadError::invalid("error.snippet.noMarker"), false},
        {"kinds differ", ExtensionLoadError::invalidText(""), ExtensionLoadError::noConfig(), false},
        {"no configuration", ExtensionLoadError::noConfig(), ExtensionLoadError::noConfig(), true},
    };
    for (const auto& c : cases) {
        // A shorter argument list against a longer one must be unequal from either side, hence the
        // check in both directions.
        EXPECT_EQ(c.a == c.b, c.equal) << c.name;
        EXPECT_EQ(c.b == c.a, c.equal) << c.name << " (reversed)";
    }
}

// The text is made when asked, so one error reads in whichever language is current then.
TEST(ExtensionLoadErrorTest, DescriptionFollowsTheInterfaceLanguageWhenAsked) {
    // The errors are made before the loop sets a language. If the message were fixed at
    // construction, at least one of the two rows would fail.
    const ExtensionLoadError withArgument = ExtensionLoadError::invalid("error.config.jsonParse", {"x"});
    const ExtensionLoadError withoutArgument = ExtensionLoadError::invalid("error.config.yamlNotUTF8");
    // The text holds "%" and "%@", which a formatting step would take for placeholders and change.
    const ExtensionLoadError finished = ExtensionLoadError::invalidText("Config.yaml: 100% %@ broken");
    // Nested keys, with and without arguments of their own, are made into text with the message.
    const ExtensionLoadError nested =
        ExtensionLoadError::invalid("error.lineSuffix", {NestedKey{"error.lex.string", {}}, std::int64_t{2}});
    const ExtensionLoadError nestedWithArgument = ExtensionLoadError::invalid(
        "error.lineSuffix", {NestedKey{"error.config.jsonParse", {"x"}}, std::int64_t{3}});
    // The expected texts repeat the translations word for word, so a changed wording in the
    // catalogue has to be changed here too.
    const struct {
        AppLanguage language;
        const char* withArgument;
        const char* withoutArgument;
        const char* nested;
        const char* nestedWithArgument;
        const char* noConfig;
    } cases[] = {
        {AppLanguage::en, "The JSON configuration cannot be read: x",
         "The YAML configuration is not valid UTF-8 text.",
         "A string is not closed before the end of its line. (line 2)",
         "The JSON configuration cannot be read: x (line 3)",
         "No configuration found. An extension needs a Config.yaml, Config.json or Config.plist file, or a "
         "Config script with a header."},
        {AppLanguage::ko, "JSON 구성을 읽을 수 없습니다: x", "YAML 구성이 올바른 UTF-8 텍스트가 아닙니다.",
         "문자열이 줄 끝 전에 닫히지 않았습니다. (2번째 줄)", "JSON 구성을 읽을 수 없습니다: x (3번째 줄)",
         "구성을 찾을 수 없습니다. 확장에는 Config.yaml, Config.json, Config.plist 파일이나 머리글이 있는 "
         "Config 스크립트가 필요합니다."},
    };
    Localizer& localizer = Localizer::shared();
    // Read before the first setChoice, since afterwards the earlier choice could no longer be
    // found out.
    const AppLanguage before = localizer.choice();
    // The checks in the loop are EXPECT, which lets the test go on after a failure. An ASSERT
    // would return before the choice is put back and leave later tests in the same process with
    // the wrong language.
    for (const auto& c : cases) {
        localizer.setChoice(c.language);
        EXPECT_EQ(withArgument.description(), c.withArgument);
        EXPECT_EQ(withoutArgument.description(), c.withoutArgument);
        EXPECT_EQ(nested.description(), c.nested);
        EXPECT_EQ(nestedWithArgument.description(), c.nestedWithArgument);
        EXPECT_EQ(ExtensionLoadError::noConfig().description(), c.noConfig);
        // A finished text is shown as it is, never used as a format.
        EXPECT_EQ(finished.description(), "Config.yaml: 100% %@ broken");
    }
    localizer.setChoice(before);
}

} // namespace

} // namespace velmo
