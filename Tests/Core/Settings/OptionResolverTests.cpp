/*
 * Checks how extension options turn into values, and how the names of their stored secrets are
 * formed and migrated. Resolution combines the option list, the stored values and a separate map
 * of secrets, and yields either texts or typed values. Secrets come only from their own map, while
 * passwords and headings appear in neither result. The account tests cover the escaped name of an
 * extension and option pair, the older unescaped name, and the plan that moves entries from the
 * old name to the new one.
 */
#include "Settings/OptionResolver.h"
#include "Settings/SecretAccounts.h"

#include <gtest/gtest.h>

namespace velmo {

namespace {

using Kind = ExtensionOption::Kind;

// The identifier is also passed as the third constructor argument, which no expectation here
// depends on.
ExtensionOption option(const std::string& identifier, Kind kind) {
    return ExtensionOption(identifier, kind, identifier);
}

// A stored value beats the option's own default, and the default beats the fallback of the kind:
// true for a switch, the first choice for a list, an empty text otherwise.
TEST(OptionResolverTest, PlainValueFallsBackFromStoredToDefaultToKind) {
    auto withDefault = option("d", Kind::string);
    withDefault.defaultValue = OptionValue::string("dflt");
    auto choices = option("m", Kind::multiple);
    choices.values = {"x", "y"};
    // Copied after the values are set, so the two lists differ in allowNone alone. That one flag
    // changes the fallback from "x" to an empty text.
    auto choicesWithNone = choices;
    choicesWithNone.allowNone = true;
    struct Case {
        const char* name;
        ExtensionOption option;
        OptionResolver::StoredValues stored;
        OptionValue expected;
    };
    const Case cases[] = {
        {"stored wins", withDefault, {{"d", OptionValue::string("mine")}}, OptionValue::string("mine")},
        {"default", withDefault, {}, OptionValue::string("dflt")},
        {"switch without value", option("b", Kind::boolean), {}, OptionValue::boolean(true)},
        {"first choice", choices, {}, OptionValue::string("x")},
        {"choice may be none", choicesWithNone, {}, OptionValue::string("")},
        {"no choices", option("m", Kind::multiple), {}, OptionValue::string("")},
        {"text", option("s", Kind::string), {}, OptionValue::string("")},
        {"other extension's key",
         option("s", Kind::string),
         {{"t", OptionValue::string("x")}},
         OptionValue::string("")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(OptionResolver::currentValue(c.option, c.stored), c.expected) << c.name;
}

TEST(OptionResolverTest, ResolveGivesTextsAndSecretsButNoPasswordsOrHeadings) {
    std::vector<ExtensionOption> options{
        option("s", Kind::string),   option("b", Kind::boolean), option("f", Kind::boolean),
        option("t", Kind::boolean),  option("k", Kind::secret),  option("e", Kind::secret),
        option("p", Kind::password), option("h", Kind::heading), option("n", Kind::string)};
    // Some stored values do not match the kind of their option on purpose. The text option s holds
    // a boolean false and resolves to "0", while the switch t holds the text "true" and passes it
    // on unchanged.
    OptionResolver::StoredValues stored{{"s", OptionValue::boolean(false)},
                                        {"f", OptionValue::boolean(false)},
                                        {"t", OptionValue::string("true")},
                                        {"p", OptionValue::string("stored")}};
    // The password p has both a stored value and a secret, so its absence from the result shows
    // that neither source lets it through.
    OptionResolver::Secrets secrets{{"k", "key"}, {"p", "never"}};
    // Options without a value still get an entry: e is a secret with none stored and n a text
    // never set, and both give an empty text.
    EXPECT_EQ(OptionResolver::resolve(options, stored, secrets),
              (std::map<std::string, std::string>{
                  {"s", "0"}, {"b", "1"}, {"f", "0"}, {"t", "true"}, {"k", "key"}, {"e", ""}, {"n", ""}}));
}

TEST(OptionResolverTest, TypedValuesKeepFlagsAndHideSecretsUnlessAsked) {
    std::vector<ExtensionOption> options{option("b", Kind::boolean),    option("one", Kind::boolean),
                                         option("word", Kind::boolean), option("s", Kind::string),
                                         option("k", Kind::secret),     option("p", Kind::password),
                                         option("h", Kind::heading)};
    // For a switch stored as text, "1" reads as true and "true" as false. In the other direction
    // the boolean stored for the text option s becomes "1".
    OptionResolver::StoredValues stored{{"one", OptionValue::string("1")},
                                        {"word", OptionValue::string("true")},
                                        {"s", OptionValue::boolean(true)}};
    OptionResolver::Secrets secrets{{"k", "key"}};
    std::map<std::string, OptionValue> withoutSecrets{{"b", OptionValue::boolean(true)},
                                                      {"one", OptionValue::boolean(true)},
                                                      {"word", OptionValue::boolean(false)},
                                                      {"s", OptionValue::string("1")}};
    EXPECT_EQ(OptionResolver::typedValues(options, stored, secrets, false), withoutSecrets);
    auto withSecrets = withoutSecrets;
    // Asking for secrets adds k and nothing else; the password and the heading stay out in both
    // modes.
    withSecrets.insert_or_assign("k", OptionValue::string("key"));
    EXPECT_EQ(OptionResolver::typedValues(options, stored, secrets, true), withSecrets);
    // A secret that was never stored is present with an empty text. If the key were missing, at()
    // would throw.
    EXPECT_EQ(OptionResolver::typedValues({option("k", Kind::secret)}, {}, {}, true).at("k"),
              OptionValue::string(""));
}

TEST(OptionResolverTest, ALaterOptionWithTheSameIdentifierWins) {
    // Both options write to the key x of the result map, so the secret listed second replaces the
    // text of the first.
    std::vector<ExtensionOption> options{option("x", Kind::string), option("x", Kind::secret)};
    EXPECT_EQ(OptionResolver::resolve(options, {{"x", OptionValue::string("text")}}, {{"x", "secret"}}),
              (std::map<std::string, std::string>{{"x", "secret"}}));
}

TEST(SecretAccountsTest, AccountNamesEscapeSoPairsNeverShareOne) {
    struct Case {
        const char* extension;
        const char* option;
        const char* account;
    };
    // In the real characters, a backslash is doubled and a slash gets a backslash in front; only
    // the separators stay bare. So a/b with c\d gives ext/a\/b/c\\d, and the C++ literals double
    // each backslash once more.
    const Case cases[] = {
        {"a/b", "c\\d", "ext/a\\/b/c\\\\d"},
        {"a", "b", "ext/a/b"},
        {"a\\", "b", "ext/a\\\\/b"},     // a trailing backslash cannot swallow the separator
        {"a", "\\/b", "ext/a/\\\\\\/b"}, // backslash before slash: doubled, then the slash escaped
        {"", "", "ext//"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(OptionResolver::keychainAccount(c.extension, c.option), c.account) << c.extension;
    // Pairs that a plain join would confuse get different accounts.
    EXPECT_NE(OptionResolver::keychainAccount("a/b", "c"), OptionResolver::keychainAccount("a", "b/c"));
    // The old form joins with a dot and escapes nothing, so "a.b" with "c" and "a" with "b.c" both
    // give a.b.c. The plan tested below has to cope with that.
    EXPECT_EQ(SecretAccounts::legacyAccount("a.b", "c"), "a.b.c");
}

TEST(SecretAccountsTest, MigrationPlanMovesOnlyUnambiguousUnreservedNames) {
    using Move = SecretAccounts::Move;
    // Entries pair an extension with its secret options; a move pairs the old account name with
    // the new one.
    struct Case {
        const char* name;
        std::vector<SecretAccounts::Entry> entries;
        std::vector<Move> moves;
    };
    // Names in this set belong to other entries. The extension chatgpt with an option tokens would
    // have the old name chatgpt.tokens, so it must not be moved.
    const std::set<std::string> reserved{"chatgpt.tokens", "vault"};
    // Ambiguity is judged by distinct pairs. Two different pairs that claim a.b.c both stay where
    // they are while x.y still moves, but one pair listed three times is no conflict and gives a
    // single move.
    const Case cases[] = {
        {"ordered by old name",
         {{"z", {"k"}}, {"a/b", {"k", "j"}}},
         {{"a/b.j", "ext/a\\/b/j"}, {"a/b.k", "ext/a\\/b/k"}, {"z.k", "ext/z/k"}}},
        {"two pairs claim one old name",
         {{"a.b", {"c"}}, {"a", {"b.c"}}, {"x", {"y"}}},
         {{"x.y", "ext/x/y"}}},
        {"the same pair twice", {{"a", {"k", "k"}}, {"a", {"k"}}}, {{"a.k", "ext/a/k"}}},
        {"reserved", {{"chatgpt", {"tokens"}}}, {}},
        {"no secrets", {{"a", {}}}, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SecretAccounts::migrationPlan(c.entries, reserved), c.moves) << c.name;
}

} // namespace

} // namespace velmo
