// Configurations given as YAML text and built into packages, one rule of the readers per case, with
// the script files of a fixture package at hand.

#include "Extension/ConfigLoader.h"
#include "Extension/ConfigParser.h"
#include "Extension/PackagePath.h"
#include "Locale/Localizer.h"
#include "Support/ExtensionPackageDump.h"
#include "Support/TemporaryFolder.h"

#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace velmo {
namespace {

// The data folder comes from the environment. A path cannot be built from a null pointer, so an
// unset variable is replaced by an empty text, which leaves a path relative to the working
// directory.
std::filesystem::path shellTools() {
    const char* data = std::getenv("VELMO_TEST_DATA");
    return std::filesystem::path(data ? data : "") / "Extensions" / "Packages" / "Shell Tools";
}

// Turns an error into one line to compare, such as "error.config.unknownBefore [x]". An error
// without arguments still gets its brackets, as in "error.config.optionsItemNotDict []", so a
// missing argument cannot pass unnoticed. An argument that is not a string is written as "?".
std::string errorText(const ExtensionLoadError& error) {
    if (error.kind == ExtensionLoadError::Kind::noConfig) return "noConfig";
    std::string out = error.key + " [";
    for (std::size_t i = 0; i < error.args.size(); ++i) {
        const std::string* text = std::get_if<std::string>(&error.args[i]);
        out += (i ? ", " : "") + (text ? *text : std::string("?"));
    }
    return out + "]";
}

// Takes the text through both stages, parsing and building, and returns either the package dump or
// the error of the stage that failed, so one expected text covers every outcome. The Shell Tools
// folder is where script paths are looked up. "Fallback" is the name passed in for a configuration
// without its own, which is why it appears as identifier and name in most expected dumps.
std::string built(const std::string& yaml, const std::vector<std::string>& languages = {"en"}) {
    auto config = ConfigParser::parseYAML(yaml);
    if (!config) return errorText(config.error());
    auto package = ConfigLoader::build(*config, shellTools(), "Fallback", languages, false);
    return package ? ExtensionPackageDump::package(*package) : errorText(package.error());
}

// The pointers refer to string literals, which live as long as the program. The name becomes the
// test's name unchanged, so it must be unique and hold only letters, digits and underscores.
struct BuildCase {
    const char* name;
    const char* yaml;
    const char* expected;
};

class ConfigurationRules : public testing::TestWithParam<BuildCase> {};

// The default languages apply here, English alone, so a case that needs others has to be a test of
// its own.
TEST_P(ConfigurationRules, BuildAsTheRulesSay) {
    EXPECT_EQ(built(GetParam().yaml), GetParam().expected);
}

// Expected texts are compared exactly, line breaks and indentation included. Many cases pair a
// deciding key with one that would fail or give another result: with both url and a nonsense
// keycombo, the url action appears and the combo's error does not. In actionsInheritTheTopLevel,
// action A has only a title and takes url, icon and regex from the top, while B brings its own
// javascript and so takes icon and regex but not the url. A flag in place of text, as in "url:
// true", does not count as a value, whereas the number 42 is used as its text.
INSTANTIATE_TEST_SUITE_P(
    ConfigLoader, ConfigurationRules,
    testing::Values(
        // Which kind key decides.
        BuildCase{"urlBeatsAKeyComboThatWouldFail", "url: u\nkeycombo: nonsense key\n",
                  R"(identifier: Fallback
name: Fallback
actions:
- Fallback: url u
)"},
        BuildCase{"urlFlagFallsThrough", "url: true\nservicename: Look Up\n", R"(identifier: Fallback
name: Fallback
actions:
- Fallback: service Look Up
)"},
        BuildCase{"urlNumberIsItsText", "url: 42\n", R"(identifier: Fallback
name: Fallback
actions:
- Fallback: url 42
)"},
        BuildCase{"keyComboTargetFlagIsSession", "keycombo: return\nkeycombotarget: true\n",
                  R"(identifier: Fallback
name: Fallback
actions:
- Fallback: keyPress session [36/0x0]
)"},
        BuildCase{"keyCombosBeatKeyCombo", "keycombo: nonsense key\nkeycombos: tab\n", R"(identifier: Fallback
name: Fallback
actions:
- Fallback: keyPress session [48/0x0]
)"},
        BuildCase{"codeCountsOnlyInModules", "code: \"x\"\n", R"(identifier: Fallback
name: Fallback
)"},
        BuildCase{"javaScriptFileWithoutText", "javascriptfile: {a: b}\njavascript: run()\n",
                  R"(identifier: Fallback
name: Fallback
usesJavaScript
actions:
- Fallback: javaScript inline run()
)"},
        BuildCase{"shellScriptNumber", "shellscript: 7\ninterpreter: /bin/sh\n", R"(identifier: Fallback
name: Fallback
actions:
- Fallback: shellScript inline 7 interpreter /bin/sh mode login
)"},
        BuildCase{"shellModeCheckedBeforeTheScript", "shellscript: ls\nshellmode: bogus\n",
                  "error.config.unknownShellMode [bogus]"},
        BuildCase{"appleScriptCallFileMissingDoesNotFallBack",
                  "applescript: say 1\napplescriptcall: {file: gone.scpt, handler: h}\n",
                  "error.config.fileMissing [gone.scpt]"},
        // One action's own keys.
        BuildCase{"titleFlagGivesTheName", "title: true\nurl: u\n", R"(identifier: Fallback
name: Fallback
actions:
- Fallback: url u
)"},
        BuildCase{"singleRequirementText", "url: u\nrequirements: copy\n", R"(identifier: Fallback
name: Fallback
actions:
- Fallback: url u
  requirements: [copy]
)"},
        BuildCase{"requirementsDictionaryIsEmpty", "url: u\nrequirements: {a: b}\n", R"(identifier: Fallback
name: Fallback
actions:
- Fallback: url u
  requirements: []
)"},
        BuildCase{"regexFlagIsNoExpression", "url: u\nregex: true\n", R"(identifier: Fallback
name: Fallback
actions:
- Fallback: url u
)"},
        BuildCase{"appListIsOneEntryAndDropped", "url: u\napp: [{name: A}]\napps: {name: B}\n",
                  R"(identifier: Fallback
name: Fallback
actions:
- Fallback: url u
  app: B []
)"},
        BuildCase{"beforeAndAfterBothWrongReportsBefore", "url: u\nbefore: x\nafter: y\n",
                  "error.config.unknownBefore [x]"},
        // The package.
        BuildCase{"nameFallsBackToEnglish", "name: {de: Suche, en: Search}\n", R"(identifier: Fallback
name: Search
)"},
        BuildCase{"macOSVersions", "macosversion: 10.15\nactions: []\n", R"(identifier: Fallback
name: Fallback
)"},
        BuildCase{"macOSVersionNumber", "macosversion: 11\n", R"(identifier: Fallback
name: Fallback
)"},
        BuildCase{"macOSVersionWithX", "macosversion: 14.x\n", R"(identifier: Fallback
name: Fallback
)"},
        BuildCase{"macOSVersionNewer", "macosversion: 26.1\n", "error.config.macOSRequired [26.1]"},
        BuildCase{"moduleTrueWithoutFile", "module: true\nurl: u\ncode: \"x\"\n", R"(identifier: Fallback
name: Fallback
usesJavaScript
actions:
- Fallback: url u
)"},
        BuildCase{"moduleFalse", "module: false\n", R"(identifier: Fallback
name: Fallback
)"},
        BuildCase{"dynamicAlone", "entitlements: [dynamic]\n", R"(identifier: Fallback
name: Fallback
entitlements: [dynamic]
)"},
        BuildCase{"scriptWithNetwork", "entitlements: [Script, network]\n", R"(identifier: Fallback
name: Fallback
entitlements: [Script, network]
)"},
        BuildCase{"actionsInheritTheTopLevel",
                  "url: u\nicon: i\nregex: a+\nactions:\n  - title: A\n  - {title: B, javascript: go()}\n",
                  R"(identifier: Fallback
name: Fallback
icon: i
usesJavaScript
actions:
- A: url u
  icon: i
  regex: a+
- B: javaScript inline go()
  icon: i
  regex: a+
)"},
        BuildCase{"actionsAsOneDictionary", "actions: {title: One, url: u}\n", R"(identifier: Fallback
name: Fallback
actions:
- One: url u
)"},
        BuildCase{"actionAsFallbackKey", "action: {title: One, url: u}\n", R"(identifier: Fallback
name: Fallback
actions:
- One: url u
)"},
        BuildCase{"actionsBeatAction", "actions: []\naction: {title: One, url: u}\n", R"(identifier: Fallback
name: Fallback
)"},
        BuildCase{"actionsTextItem", "actions: [text]\n", "error.config.actionsItemNotDict []"},
        BuildCase{"submenuAtTheTop", "name: Top\nicon: i\nsubmenu: [{title: In, url: u}]\n",
                  R"(identifier: Fallback
name: Top
icon: i
actions:
- Top: none
  icon: i
  submenu:
    - In: url u
)"},
        BuildCase{"submenuKeepsItsOwnTitle", "title: Mine\nsubmenu: []\n", R"(identifier: Fallback
name: Fallback
actions:
- Mine: none
)"},
        BuildCase{"senseCategoryIsExact", "sensecategory: Math\n", R"(identifier: Fallback
name: Fallback
)"},
        BuildCase{"senseCategory", "sensecategory: math\n", R"(identifier: Fallback
name: Fallback
senseCategory: math
)"},
        BuildCase{"optionsNull", "options:\n", "error.config.optionsItemNotDict []"},
        BuildCase{"optionsEmptyList", "options: []\n", R"(identifier: Fallback
name: Fallback
)"},
        BuildCase{"unknownKeysAreIgnored", "whatever: 1\nname: N\n", R"(identifier: Fallback
name: N
)"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ConfigLoader, LocalisedNameFollowsThePreferredLanguages) {
    const char* yaml = "name: {de: Suche, en: Search}\n";
    // The first preferred language with a text wins, and the dump marks the name as localized.
    EXPECT_EQ(built(yaml, {"de", "en"}), "identifier: Fallback\nname: Suche (localized)\n");
    // No French text exists, so the English one is used, and the dump then carries no localized
    // mark.
    EXPECT_EQ(built(yaml, {"fr"}), "identifier: Fallback\nname: Search\n");
}

TEST(ConfigLoader, MacOSVersionComparison) {
    struct Case {
        const char* required;
        bool met;
    } cases[] = {{"", true},      {"x.y", true},    {"14", true},       {"14.5", true},
                 {"14.6", false}, {"14.5.2", true}, {"14.5.3", false},  {"13.9.9", true},
                 {"15", false},   {"14..5", true},  {"+14.5.2.9", true}};
    for (const Case& c : cases) {
        EXPECT_EQ(ConfigLoader::meetsMacOSVersion(c.required, {14, 5, 2}), c.met) << c.required;
    }
}

TEST(ConfigLoader, ApplyActionDefaults) {
    ConfigValue::Dict defaults = {{"url", ConfigValue::string("u")},
                                  {"icon", ConfigValue::string("i")},
                                  {"applescriptfile", ConfigValue::string("lib.scpt")}};
    // Joins the keys in the order the dictionary yields them. The expected texts are alphabetical,
    // so they rely on iteration in key order.
    auto keys = [](const ConfigValue::Dict& dict) {
        std::string out;
        for (const auto& entry : dict)
            out += entry.first + " ";
        return out;
    };
    // An action with just a title says nothing about what it does, so it takes over all three
    // defaults.
    EXPECT_EQ(keys(ConfigLoader::applyActionDefaults(defaults, {{"title", ConfigValue::string("T")}})),
              "applescriptfile icon title url ");
    // The action's own javascript decides its kind, so the inherited url and applescriptfile are
    // left out. Keeping them could let a default override what the action asks for. The icon does
    // not affect the kind and stays.
    EXPECT_EQ(keys(ConfigLoader::applyActionDefaults(defaults, {{"javascript", ConfigValue::string("j")}})),
              "icon javascript ");
    // A call may name a handler in an inherited script, so applescriptfile has to survive here,
    // unlike with javascript. The url default stays as well.
    EXPECT_EQ(keys(ConfigLoader::applyActionDefaults(defaults, {{"applescriptcall", ConfigValue::dict({})}})),
              "applescriptcall applescriptfile icon url ");
    // A key present on both sides keeps the action's value, so "own" replaces the default "i".
    auto merged = ConfigLoader::applyActionDefaults(defaults, {{"icon", ConfigValue::string("own")}});
    EXPECT_EQ(*merged.at("icon").stringPayload(), "own");
}

TEST(PackagePath, RefusesEverythingThatLeavesTheFolder) {
    // Blanks around the path are trimmed before it is judged, so a text of blanks alone is refused
    // like an empty one. The two cases with a leading byte sequence show that it is trimmed too:
    // one leaves x.js, the other leaves /x, which is absolute and refused. A ".." counts only as a
    // whole component, so "a..b/c" passes, but "a/../b.js" is refused even though it would end
    // inside the folder.
    struct Case {
        const char* path;
        const char* resolved; // relative to the folder, or nullptr when refused
    } cases[] = {
        {"main.js", "main.js"},
        {" \tlib/main.js\t ", "lib/main.js"},
        {"./a//b.js", "./a//b.js"},
        {"a/./b", "a/./b"},
        {"a..b/c", "a..b/c"},
        {"", nullptr},
        {" \t", nullptr},
        {"/etc/passwd", nullptr},
        {"~/x.js", nullptr},
        {"../x.js", nullptr},
        {"a/../b.js", nullptr},
        {"a/..", nullptr},
        {"a//..//b", nullptr},
        {"\xE3\x80\x80/x", nullptr},
        {"\xE3\x80\x80x.js", "x.js"},
    };
    for (const Case& c : cases) {
        auto resolved = PackagePath::resolve(c.path, "/pkg");
        // A null expectation must not reach the path operator, so refused paths take the other
        // branch.
        if (c.resolved) {
            EXPECT_EQ(resolved, std::filesystem::path("/pkg") / c.resolved) << c.path;
        } else {
            EXPECT_FALSE(resolved) << c.path;
        }
    }
}

TEST(ConfigLoader, ExecutableScriptNeedsPermissionAndAnInterpreterLine) {
    TemporaryFolder folder;
    // Both conditions must hold: the permission to execute and a first line starting with "#!".
    // Each failing case lacks one of them. "oneByte" and "empty" are shorter than the marker
    // itself, so the check has to cope with a read that ends early.
    struct Case {
        const char* name;
        const char* content;
        mode_t mode;
        bool executable;
    } cases[] = {{"plain", "#!/bin/sh\n", 0755, true},
                 {"notExecutable", "#!/bin/sh\n", 0644, false},
                 {"noLine", "echo\n", 0755, false},
                 {"oneByte", "#", 0755, false},
                 {"empty", "", 0755, false}};
    for (const Case& c : cases) {
        // The temporary stream closes here, before the mode is changed. The mode is set explicitly
        // afterwards because a newly created file gets its permissions from the process's umask
        // and would not be executable.
        std::ofstream(folder.path() / c.name) << c.content;
        ::chmod((folder.path() / c.name).c_str(), c.mode);
        EXPECT_EQ(ConfigLoader::isExecutableScript(folder.path() / c.name), c.executable) << c.name;
    }
    // Neither a missing path nor a folder is a script. A folder usually has its execute bits set,
    // so permission alone would not tell it apart.
    EXPECT_FALSE(ConfigLoader::isExecutableScript(folder.path() / "missing"));
    EXPECT_FALSE(ConfigLoader::isExecutableScript(folder.path()));
}

TEST(ConfigLoader, AssociatedApps) {
    // Reads one app from YAML and writes it as name, link, "check" and identifiers. The parsed
    // value is used without a test, so each text given here must be valid YAML.
    auto app = [](const char* yaml) {
        auto value = ConfigParser::parseYAML(yaml);
        auto read = ConfigLoader::readAssociatedApp(*value);
        // The explicit std::string matters: both returns of a lambda with a deduced type must
        // agree, and a bare literal would not match the text returned below.
        if (!read) return std::string("none");
        std::string out =
            read->name + (read->link ? " " + *read->link : "") + (read->checkInstalled ? " check" : "");
        for (const std::string& id : read->bundleIdentifiers)
            out += " " + id;
        return out;
    };
    // The identifiers from the list come before the single one, hence "two one", although the
    // single key is written first.
    EXPECT_EQ(app("{name: A, bundleidentifier: one, bundleidentifiers: [two], link: l, checkinstalled: yes}"),
              "A l check two one");
    // Duplicate identifiers are kept as given.
    EXPECT_EQ(app("{name: A, bundleidentifiers: [x, x]}"), "A x x");
    // A name given as text is what makes an entry usable. A link alone, an empty dictionary, plain
    // text or a list as the name all give no app.
    EXPECT_EQ(app("{link: l}"), "none");
    EXPECT_EQ(app("{}"), "none");
    EXPECT_EQ(app("just text"), "none");
    EXPECT_EQ(app("{name: [list]}"), "none");
}

} // namespace
} // namespace velmo
