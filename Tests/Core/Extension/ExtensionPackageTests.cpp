/*
 * Checks the extension package model: flattening of action trees, the filter for sense intents,
 * default values of new objects, the words behind the enumerations, and equality and JSON reading
 * of actions and options. Most tests are tables of cases, with an action helper that builds nested
 * menus. Two pieces of shared state are changed on the way, the interface language and the intent
 * catalogue. The language goes back through a scope object, and the catalogue entries are removed
 * by hand at the end of their test.
 */
#include "Base/JSON.h"
#include "Extension/ExtensionPackage.h"
#include "Locale/L10n.h"
#include "Locale/Localizer.h"
#include "Sense/Classifier/SenseIntentCatalog.h"

#include <cmath>
#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>

namespace velmo {

namespace {

using Kind = ExtensionActionKind;

// Builds a no-op action, with its submenu if one is given, so a whole tree can be written as one
// nested expression.
ExtensionAction action(std::string title, std::vector<ExtensionAction> submenu = {}) {
    ExtensionAction result(std::move(title), Kind::NoOp{});
    result.submenu = std::move(submenu);
    return result;
}

// Reads only the level it is given and does not go into submenus. That lets the tests tell a
// flattened list from a tree.
std::vector<std::string> titles(const std::vector<ExtensionAction>& actions) {
    std::vector<std::string> result;
    for (const auto& a : actions)
        result.push_back(a.title);
    return result;
}

// Sets the interface language for one test and puts the previous choice back.
class LanguageScope {
public:
    // The old choice is read in the initialiser list, before the body sets the new one. The other
    // way round, the destructor would put back the test's own language.
    explicit LanguageScope(AppLanguage language) : previous_(Localizer::shared().choice()) {
        Localizer::shared().setChoice(language);
    }
    // Also runs when a failed ASSERT returns from the middle of a test, so later tests still start
    // from the earlier choice.
    ~LanguageScope() { Localizer::shared().setChoice(previous_); }

private:
    AppLanguage previous_;
};

// Two byte sequences for one letter. Tests append them to "caf" and expect the results to compare
// equal although the bytes differ.
const std::string decomposedE = "e\xCC\x81"; // "e" + combining acute accent
const std::string composedE = "\xC3\xA9";    // "é"

} // namespace

// GoogleTest finds this function through the namespace of its argument, so it has to stand in
// velmo itself and not in the unnamed namespace. It prints the kind too, otherwise the flag true
// and the text "true" would look the same in a failure message.
void PrintTo(const OptionValue& value, std::ostream* out) {
    if (value.isBool()) {
        *out << (*value.boolPayload() ? "bool(true)" : "bool(false)");
    } else {
        *out << "string(\"" << *value.stringPayload() << "\")";
    }
}

// --- Flattening ---------------------------------------------------------------------------------

TEST(ExtensionPackageFlatten, PreOrderWithSubmenusKeptInside) {
    struct Case {
        const char* name;
        std::vector<ExtensionAction> actions;
        std::vector<std::string> expected;
    };
    // In the last row "F" is the next sibling of "B", so it must wait until the whole branch B, C,
    // D, E has been listed. "G" comes last because it is a sibling of "A".
    const std::vector<Case> cases = {
        {"no actions", {}, {}},
        {"empty submenu contributes only itself", {action("A"), action("B")}, {"A", "B"}},
        {"nested submenus", {action("A", {action("B", {action("C")})}), action("D")}, {"A", "B", "C", "D"}},
        {"four levels deep, before the parent's next sibling",
         {action("A", {action("B", {action("C", {action("D", {action("E")})})}), action("F")}), action("G")},
         {"A", "B", "C", "D", "E", "F", "G"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(titles(ExtensionPackage::flattenActions(c.actions)), c.expected);
    }

    ExtensionPackage package("com.example.nested", "Nested", "/tmp/nested");
    package.actions = {action("A", {action("B", {action("C")})}), action("D")};
    auto all = package.allActions();
    // ASSERT, because the lines below index into the list and an empty result would be read out of
    // bounds.
    ASSERT_EQ(titles(all), (std::vector<std::string>{"A", "B", "C", "D"}));
    // Flattened actions keep their submenus, so "B" is found twice: as an entry of its own and
    // inside "A". Code that walks the flat list must not go into submenus again.
    EXPECT_EQ(titles(all[0].submenu), (std::vector<std::string>{"B"}));
    EXPECT_EQ(titles(all[0].submenu[0].submenu), (std::vector<std::string>{"C"}));
}

// --- Sense intents ------------------------------------------------------------------------------

TEST(ExtensionPackageSenseIntents, FilterKeepsAtMostThreeAcceptableIntents) {
    // A user intent that the catalogue marks hidden.
    SenseIntentInfo hiddenIntent{"hiddenUserIntent", "숨김", "Hidden",    "test",
                                 std::nullopt,       true,   std::nullopt};
    // Besides its names, only the boolean differs from the hidden intent. The pair shows that this
    // flag excludes an intent, not the fact that it was registered at run time.
    SenseIntentInfo shownIntent{"shownUserIntent", "보임", "Shown",     "test",
                                std::nullopt,      false,  std::nullopt};
    // Registration goes through static functions and outlives this test, so both intents are taken
    // out again at the end.
    SenseIntentCatalog::registerIntents({hiddenIntent, shownIntent});

    using List = std::vector<std::string>;
    // The order is kept, repeats go, and so do unknown words, including a known word in other
    // letter case. The limit of three counts accepted intents, not inputs: in the last row
    // "protect", "plain" and the repeats are passed over, "open", "lookup" and "explain" fill the
    // three places, and "share" comes too late.
    const std::vector<std::pair<List, List>> cases = {
        {{}, {}},
        {{"translate", "define", "share", "quote", "explain"}, {"translate", "define", "share"}},
        {{"translate", "translate", "define", "share"}, {"translate", "define", "share"}},
        {{"protect", "translate"}, {"translate"}},
        {{"plain", "justCopy", "installExtension", "open"}, {"open"}},
        {{"hiddenUserIntent", "shownUserIntent"}, {"shownUserIntent"}},
        {{"noSuchIntent", "Translate", "TRANSLATE", "", "define"}, {"define"}},
        {{"open", "protect", "open", "plain", "lookup", "lookup", "explain", "share"},
         {"open", "lookup", "explain"}},
    };
    for (const auto& [input, expected] : cases) {
        EXPECT_EQ(ExtensionPackage::filterSenseIntents(input), expected) << ::testing::PrintToString(input);
    }
    // The checks above are EXPECT, so these lines are reached even after a failed row.
    SenseIntentCatalog::unregister("hiddenUserIntent");
    SenseIntentCatalog::unregister("shownUserIntent");
}

// --- Construction -------------------------------------------------------------------------------

TEST(ExtensionPackageModel, NewActionNeedsTextAndHasNoStepsSubmenuOrToken) {
    ExtensionAction a("Search", Kind::Url{"https://example.com/?q={text}", false, true});
    // Among the defaults checked here, this is the only one that is not empty or false. An action
    // meant to work without text has to change the list.
    EXPECT_EQ(a.requirements, (std::vector<Requirement>{Requirement::text()}));
    EXPECT_FALSE(a.before.has_value());
    EXPECT_FALSE(a.after.has_value());
    EXPECT_TRUE(a.submenu.empty());
    EXPECT_FALSE(a.submenuFunction.has_value());
    EXPECT_FALSE(a.dynamic.has_value());
    EXPECT_FALSE(a.labelOnly);
    EXPECT_FALSE(a.regex.has_value());
}

TEST(ExtensionPackageModel, NewPackageTakesTheCurrentExtensionLanguages) {
    {
        // The scope ends with its block, so the French choice is undone before the German one is
        // made.
        LanguageScope french(AppLanguage::fr);
        ExtensionPackage package("com.example.a", "A", "/tmp/a");
        // Compared while French is still set, because extensionLanguages() follows the current
        // choice.
        EXPECT_EQ(package.languages, L10n::extensionLanguages());
        // Calling front() on an empty vector is undefined, so the test must stop here if the list
        // is empty.
        ASSERT_FALSE(package.languages.empty());
        EXPECT_EQ(package.languages.front(), "fr");
        // A package counts as a JavaScript module once its module is set. Nothing else has to be
        // switched on.
        EXPECT_FALSE(package.isJavaScriptModule());
        package.module = "main.js";
        EXPECT_TRUE(package.isJavaScriptModule());
    }
    // The second package must start with "de", so the language is read at each construction and
    // not kept from the first one.
    LanguageScope german(AppLanguage::de);
    ExtensionPackage later("com.example.b", "B", "/tmp/b");
    ASSERT_FALSE(later.languages.empty());
    EXPECT_EQ(later.languages.front(), "de");
}

// --- Raw values ---------------------------------------------------------------------------------

TEST(ExtensionPackageRawValues, EveryCaseHasItsWordAndReadsBack) {
    // The order of the rows is checked as well: row i has to match allBeforeSteps[i]. A new step
    // therefore needs a row at the same position.
    const std::vector<std::pair<BeforeStep, std::string>> before = {
        {BeforeStep::cut, "cut"},
        {BeforeStep::copy, "copy"},
        {BeforeStep::paste, "paste"},
        {BeforeStep::pastePlain, "paste-plain"},
    };
    const std::vector<std::pair<AfterStep, std::string>> after = {
        {AfterStep::cut, "cut"},
        {AfterStep::copy, "copy"},
        {AfterStep::paste, "paste"},
        {AfterStep::pastePlain, "paste-plain"},
        {AfterStep::duradorAppear, "durador-appear"},
        {AfterStep::copySelection, "copy-selection"},
        {AfterStep::showStatus, "show-status"},
        {AfterStep::copyResult, "copy-result"},
        {AfterStep::pasteResult, "paste-result"},
        {AfterStep::showResult, "show-result"},
        {AfterStep::previewResult, "preview-result"},
    };
    // The sizes are compared first, so a step without a row fails at once, and the loop, which
    // runs over the table, cannot index past the end of the list.
    ASSERT_EQ(allBeforeSteps.size(), before.size());
    for (std::size_t i = 0; i < before.size(); ++i) {
        EXPECT_EQ(allBeforeSteps[i], before[i].first);
        EXPECT_EQ(rawValue(before[i].first), before[i].second);
        EXPECT_EQ(beforeStepFromRaw(before[i].second), before[i].first);
    }
    // The four words of the before steps occur here again with a different enumeration. That is
    // why there is one reading function for each type instead of a shared one.
    ASSERT_EQ(allAfterSteps.size(), after.size());
    for (std::size_t i = 0; i < after.size(); ++i) {
        EXPECT_EQ(allAfterSteps[i], after[i].first);
        EXPECT_EQ(rawValue(after[i].first), after[i].second);
        EXPECT_EQ(afterStepFromRaw(after[i].second), after[i].first);
    }
    for (auto [mode, word] : std::vector<std::pair<ShellMode, std::string>>{
             {ShellMode::login, "login"}, {ShellMode::nonlogin, "nonlogin"}, {ShellMode::none, "none"}}) {
        EXPECT_EQ(rawValue(mode), word);
        // Word and value are checked both ways, so a word that is written but cannot be read back
        // is noticed.
        EXPECT_EQ(shellModeFromRaw(word), mode);
    }
    for (auto [target, word] :
         std::vector<std::pair<KeyComboTarget, std::string>>{{KeyComboTarget::session, "session"},
                                                             {KeyComboTarget::app, "app"},
                                                             {KeyComboTarget::hid, "hid"}}) {
        EXPECT_EQ(rawValue(target), word);
        EXPECT_EQ(keyComboTargetFromRaw(word), target);
    }
    // Listed in the order of ExtensionOption::allKinds, which the loop below compares by index.
    const std::vector<std::string> kindWords = {"string", "boolean",  "multiple",
                                                "secret", "password", "heading"};
    ASSERT_EQ(ExtensionOption::allKinds.size(), kindWords.size());
    for (std::size_t i = 0; i < kindWords.size(); ++i) {
        EXPECT_EQ(rawValue(ExtensionOption::allKinds[i]), kindWords[i]);
        EXPECT_EQ(ExtensionOption::kindFromRaw(kindWords[i]), ExtensionOption::allKinds[i]);
    }
}

TEST(ExtensionPackageRawValues, ConversionIsExact) {
    // Case, separators and blanks must match exactly, and the empty text names no step. Both
    // readers get the same words because "paste-plain" is valid for each of them.
    for (const char* text : {"Paste-plain", "PASTE", "pastePlain", "paste_plain", " cut", "cut ", ""}) {
        EXPECT_FALSE(beforeStepFromRaw(text).has_value()) << text;
        EXPECT_FALSE(afterStepFromRaw(text).has_value()) << text;
    }
    EXPECT_FALSE(afterStepFromRaw("Show-Result").has_value());
    EXPECT_FALSE(shellModeFromRaw("Login").has_value());
    EXPECT_FALSE(keyComboTargetFromRaw("HID").has_value());
    EXPECT_FALSE(ExtensionOption::kindFromRaw("Boolean").has_value());
    // Short forms are refused too: the word is "boolean", and "bool" is not taken for it.
    EXPECT_FALSE(ExtensionOption::kindFromRaw("bool").has_value());
}

// --- Action kinds -------------------------------------------------------------------------------

TEST(ExtensionActionKind, EqualityComparesCaseAndEveryPayloadElement) {
    const auto inlineScript = ScriptSource::inlineScript("echo hi");
    struct Case {
        const char* name;
        Kind a;
        Kind b;
        bool equal;
    };
    // Most unequal rows change one element and leave the rest alone, so a failure points to the
    // element that was not compared. The two Url rows that flip one flag each also show the order
    // of its fields: the template, then cleanQuery, then spacesAsPlus. Equal payloads do not help
    // when the case differs, as "Look Up" shows for a service and a shortcut.
    const std::vector<Case> cases = {
        {"same url", Kind::Url{"https://x/{text}", true, false}, Kind::Url{"https://x/{text}", true, false},
         true},
        {"url differs in spacesAsPlus", Kind::Url{"https://x/{text}", false, false},
         Kind::Url{"https://x/{text}", false, true}, false},
        {"url differs in cleanQuery", Kind::Url{"u", true, false}, Kind::Url{"u", false, false}, false},
        {"url templates canonically equal", Kind::Url{"caf" + decomposedE, false, false},
         Kind::Url{"caf" + composedE, false, false}, true},
        {"shell scripts differ only in mode",
         Kind::ShellScript{inlineScript, "/bin/sh", std::nullopt, ShellMode::login},
         Kind::ShellScript{inlineScript, "/bin/sh", std::nullopt, ShellMode::none}, false},
        {"shell scripts differ in stdin",
         Kind::ShellScript{inlineScript, std::nullopt, "text", ShellMode::login},
         Kind::ShellScript{inlineScript, std::nullopt, std::nullopt, ShellMode::login}, false},
        {"inline and file with the same text", Kind::JavaScript{ScriptSource::inlineScript("a.js")},
         Kind::JavaScript{ScriptSource::file("a.js")}, false},
        {"key steps differ",
         Kind::KeyStrokes{{KeyStep::press(6, KeyComboParser::command)}, KeyComboTarget::session},
         Kind::KeyStrokes{{KeyStep::press(6, KeyComboParser::shift)}, KeyComboTarget::session}, false},
        {"key targets differ", Kind::KeyStrokes{{KeyStep::wait(200)}, KeyComboTarget::session},
         Kind::KeyStrokes{{KeyStep::wait(200)}, KeyComboTarget::hid}, false},
        {"same key steps", Kind::KeyStrokes{{KeyStep::press(6, 0), KeyStep::wait(100)}, KeyComboTarget::app},
         Kind::KeyStrokes{{KeyStep::press(6, 0), KeyStep::wait(100)}, KeyComboTarget::app}, true},
        {"apple script handler absent vs present", Kind::AppleScript{inlineScript, std::nullopt, {}},
         Kind::AppleScript{inlineScript, "run", {}}, false},
        {"apple script parameters differ", Kind::AppleScript{inlineScript, "run", {"a"}},
         Kind::AppleScript{inlineScript, "run", {"a", "b"}}, false},
        {"service and shortcut with the same name", Kind::Service{"Look Up"}, Kind::Shortcut{"Look Up"},
         false},
        {"module indexes differ", Kind::ModuleAction{1}, Kind::ModuleAction{2}, false},
        {"none", Kind::NoOp{}, Kind::NoOp{}, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.a == c.b, c.equal) << c.name;
        EXPECT_EQ(c.b == c.a, c.equal) << c.name;
    }
}

TEST(ExtensionActionKind, RunnableAndDisplayName) {
    const auto script = ScriptSource::inlineScript("x");
    struct Case {
        Kind kind;
        bool runnable;
        // In each row exactly one of this and the fixed name is filled, and the loop uses the key
        // whenever there is one.
        std::string key;   // localisation key, or empty
        std::string fixed; // the fixed name otherwise
    };
    // Whether a kind can run depends on the case and not on its content: key strokes without a
    // single step still count as runnable, and the no-op is the only kind that does not. A module
    // action shows the same name as a script, "JavaScript".
    const std::vector<Case> cases = {
        {Kind::Url{"u", false, false}, true, "action.kind.url", ""},
        {Kind::KeyStrokes{{}, KeyComboTarget::session}, true, "action.kind.keyPress", ""},
        {Kind::Service{"s"}, true, "action.kind.service", ""},
        {Kind::Shortcut{"s"}, true, "action.kind.shortcut", ""},
        {Kind::AppleScript{script, std::nullopt, {}}, true, "", "AppleScript"},
        {Kind::ShellScript{script, std::nullopt, std::nullopt, ShellMode::login}, true,
         "action.kind.shellScript", ""},
        {Kind::JavaScript{script}, true, "", "JavaScript"},
        {Kind::ModuleAction{0}, true, "", "JavaScript"},
        {Kind::NoOp{}, false, "action.kind.none", ""},
    };
    // Three languages are needed to tell the two sorts of name apart: a keyed name must follow
    // each of them, while "AppleScript" and "JavaScript" must stay the same in all.
    for (AppLanguage language : {AppLanguage::ko, AppLanguage::en, AppLanguage::ar}) {
        LanguageScope scope(language);
        for (const auto& c : cases) {
            SCOPED_TRACE(c.key.empty() ? c.fixed : c.key);
            EXPECT_EQ(c.kind.isRunnable(), c.runnable);
            // The key is looked up here, inside the language scope, and not when the table is
            // built. Otherwise the expected name would be in the language that was set before the
            // loop.
            EXPECT_EQ(c.kind.displayName(), c.key.empty() ? c.fixed : L10n::t(c.key));
        }
    }
}

// --- Options and their values -------------------------------------------------------------------

TEST(OptionValue, ReadsFlagsTextsAndNumbersFromJSON) {
    struct Case {
        const char* json;
        std::optional<OptionValue> expected; // nothing: the read fails
    };
    // Numbers become texts at once, so 3 and "3" read alike. The rows agree with taking the
    // shorter of the plain and the exponent form: 9223372036854775808 has 19 characters against 21
    // for 9.223372036854776e+18, but 1e20 is shorter as 1e+20. Null, lists and objects make the
    // read fail.
    const std::vector<Case> cases = {
        {"true", OptionValue::boolean(true)},
        {"false", OptionValue::boolean(false)},
        {R"("fast")", OptionValue::string("fast")},
        {R"("")", OptionValue::string("")},
        {"3", OptionValue::string("3")},
        {"2.0", OptionValue::string("2")},
        {"-0.0", OptionValue::string("0")},
        {"2.5", OptionValue::string("2.5")},
        {"0.1", OptionValue::string("0.1")},
        {"-9223372036854775808", OptionValue::string("-9223372036854775808")},
        {"1e20", OptionValue::string("1e+20")},
        {"9223372036854775808", OptionValue::string("9223372036854775808")}, // beyond 64 bits: shortest text
        {"1.5e300", OptionValue::string("1.5e+300")},
        {"null", std::nullopt},
        {"[]", std::nullopt},
        {"[true]", std::nullopt},
        {R"({"a": "b"})", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        auto json = JSON::read(c.json);
        // Each row must be valid JSON, so that a later failure comes from OptionValue and not from
        // the parser.
        ASSERT_TRUE(json.has_value());
        auto value = OptionValue::fromJSON(*json);
        // Once both sides agree on whether there is a value, dereferencing the two below is
        // allowed.
        ASSERT_EQ(value.has_value(), c.expected.has_value());
        if (value.has_value()) {
            EXPECT_EQ(*value, *c.expected);
            EXPECT_EQ(value->isBool(), c.expected->isBool());
        } else {
            // A refused value has to say why, so an empty description counts as a failure.
            EXPECT_FALSE(value.error().description.empty());
        }
    }
}

TEST(OptionValue, WritesBackAsFlagOrTextAndFeedsScripts) {
    auto number = OptionValue::fromJSON(JSONValue(3));
    ASSERT_TRUE(number.has_value());
    // The number does not survive the round trip: 3 is read as a text and written back in quotes.
    EXPECT_EQ(JSON::write(number->toJSON()), R"("3")");
    EXPECT_EQ(JSON::write(OptionValue::boolean(false).toJSON()), "false");
    // Slash escaping is switched off so that the expected text can hold a plain slash.
    EXPECT_EQ(JSON::write(OptionValue::string("a/b").toJSON(), {.escapeSlashes = false}), R"("a/b")");

    // Scripts get flags as "1" and "0", while the text "true" reaches them unchanged.
    EXPECT_EQ(OptionValue::boolean(true).scriptString(), "1");
    EXPECT_EQ(OptionValue::boolean(false).scriptString(), "0");
    EXPECT_EQ(OptionValue::string("true").scriptString(), "true");

    // The text "1" and the flag true give a script the same string, yet they are different values
    // and must not compare equal.
    EXPECT_NE(OptionValue::string("1"), OptionValue::boolean(true));
    EXPECT_NE(OptionValue::string("true"), OptionValue::boolean(true));
    EXPECT_EQ(OptionValue::string(decomposedE), OptionValue::string(composedE));
}

TEST(ExtensionOption, EqualityCoversEveryField) {
    const ExtensionOption base("mode", ExtensionOption::Kind::multiple, "Mode");
    std::vector<std::pair<const char*, ExtensionOption>> changed;
    // Copies the base, applies one change and stores the result under a name. The change is an
    // auto parameter because every lambda has its own type.
    auto variant = [&](const char* name, auto change) {
        ExtensionOption copy = base;
        change(copy);
        changed.emplace_back(name, copy);
    };
    // One line for each compared field. A field added to ExtensionOption needs a line here, or
    // leaving it out of the comparison would go unnoticed.
    variant("identifier", [](ExtensionOption& o) { o.identifier = "other"; });
    variant("kind", [](ExtensionOption& o) { o.kind = ExtensionOption::Kind::string; });
    variant("label", [](ExtensionOption& o) { o.label = "Other"; });
    variant("description", [](ExtensionOption& o) { o.description = "Help"; });
    variant("default", [](ExtensionOption& o) { o.defaultValue = OptionValue::string("a"); });
    variant("values", [](ExtensionOption& o) { o.values = {"a"}; });
    variant("value labels", [](ExtensionOption& o) { o.valueLabels = {"A"}; });
    variant("multiline", [](ExtensionOption& o) { o.multiline = true; });
    variant("allowNone", [](ExtensionOption& o) { o.allowNone = true; });
    for (const auto& [name, option] : changed) {
        // Each copy differs from the base in one field only, so the printed name tells which field
        // the comparison ignored.
        EXPECT_FALSE(option == base) << name;
    }

    ExtensionOption decomposed("caf" + decomposedE, ExtensionOption::Kind::string, "L");
    ExtensionOption composed("caf" + composedE, ExtensionOption::Kind::string, "L");
    // Identifiers are compared by canonical equivalence too, so an option is the same one
    // whichever way its accents are encoded.
    EXPECT_TRUE(decomposed == composed);
}

} // namespace velmo
