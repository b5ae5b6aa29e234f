// Module packages and script-form configurations, read with a runtime that hands over prepared
// exports (functions and expressions as the runtime's markers).

#include "Extension/ConfigLoader.h"
#include "Locale/Localizer.h"
#include "Support/ConfigValueTesting.h"
#include "Support/ExtensionPackageDump.h"
#include "Support/FakeJSRuntime.h"
#include "Support/TemporaryFolder.h"

#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>

namespace velmo {
namespace {

using namespace ConfigValueBuilders;

std::filesystem::path fixtures() {
    const char* data = std::getenv("VELMO_TEST_DATA");
    return std::filesystem::path(data ? data : "") / "Extensions";
}

// Builds the marker for a function export: the prefix followed by the index in decimal. The index
// is what ties an action to its function, so function(0) is expected back in the dump as
// "moduleAction 0".
ConfigValue function(int index) {
    return text(std::string(ModuleExtension::functionPrefix) + std::to_string(index));
}

// Builds the marker for a regular expression export. The text after the prefix is a JSON array of
// pattern and flags, so (["^a$", "im"]) is expected back as the line "regex: ^a$".
ConfigValue expression(const std::string& json) {
    return text(std::string(ModuleExtension::regexPrefix) + json);
}

// Flattens success and failure into one string, so that a single comparison covers both. A failure
// becomes its key and its text arguments, each closed by a semicolon, as in
// "error.module.loadFailed [main.js;not found;]"; arguments of other types are left out.
std::string outcome(const Expected<ExtensionPackage, ExtensionLoadError>& result) {
    if (result) return ExtensionPackageDump::package(*result);
    std::string out = result.error().key + " [";
    for (const ErrorArg& arg : result.error().args) {
        if (auto* textArg = std::get_if<std::string>(&arg)) out += *textArg + ";";
    }
    return out + "]";
}

class ModulePackages : public testing::Test {
protected:
    // The language choice is shared by the whole process. previous_ is initialised when the
    // fixture is constructed, which is before SetUp, so it still holds the earlier choice for
    // TearDown to restore.
    void SetUp() override { Localizer::shared().setChoice(AppLanguage::en); }
    void TearDown() override { Localizer::shared().setChoice(previous_); }

    // Passing false for evaluate asks for the package without running its module; the tests then
    // check that the host has loaded nothing.
    Expected<ExtensionPackage, ExtensionLoadError> load(const std::string& folder, bool evaluate = true) {
        return ConfigLoader::load(fixtures() / folder, {"en"}, evaluate, &runtime);
    }

    FakeJSRuntime runtime;
    AppLanguage previous_ = Localizer::shared().choice();
};

// The static name "Module" survives the exported "Exported" and the exported icon does not appear,
// while the description is taken over. A bare function becomes an action titled with the package
// name. The entry "Bad", whose pattern "(" is an unclosed group, is dropped, and the remaining
// actions keep their own indexes, hence 0, 1, 3 and 4.
TEST_F(ModulePackages, ExportsReplaceTheStaticActionsButNotThePackageFacts) {
    runtime.modules.emplace(
        "main.js",
        ConfigValue::Dict{
            {"name", text("Exported")},
            {"icon", text("exported-icon")},
            {"description", text("From the module")},
            {"actions", list({dict({{"title", text("First")}, {"code", function(0)}}), function(1),
                              dict({{"title", text("Bad")},
                                    {"code", function(2)},
                                    {"regex", expression(R"(["(", "i"])")}}),
                              dict({{"title", text("Cased")},
                                    {"code", function(3)},
                                    {"regex", expression(R"(["^a$", "im"])")},
                                    {"submenu", list({function(4), dict({{"title", text("Label")}})})}})})},
        });
    auto result = load("Packages/Module");
    EXPECT_EQ(outcome(result), R"(identifier: com.example.module
name: Module
description: From the module
entitlements: [Dynamic]
usesJavaScript
module: main.js
jsHost
actions:
- First: moduleAction 0
- Module: moduleAction 1
- Cased: moduleAction 3
  regex: ^a$
  submenu:
    - Module: moduleAction 4
    - Label: none
      labelOnly
)");
    ASSERT_EQ(runtime.hosts.size(), 1u);
    EXPECT_EQ(runtime.hosts[0]->identifier, "com.example.module");
    EXPECT_EQ(runtime.hosts[0]->entitlements, std::vector<std::string>{"Dynamic"});
    EXPECT_EQ(runtime.hosts[0]->loadedModules, std::vector<std::string>{"main.js"});
}

// A function in place of the list becomes the population, and the remaining exported key, icon2,
// is kept as a default for the actions to come, beside a title default taken from the package
// name.
TEST_F(ModulePackages, ActionListFunctionNeedsTheDynamicEntitlement) {
    runtime.modules.emplace("main.js", ConfigValue::Dict{{"actions", function(5)}, {"icon2", text("x")}});
    EXPECT_EQ(outcome(load("Packages/Module")), R"(identifier: com.example.module
name: Module
entitlements: [Dynamic]
usesJavaScript
module: main.js
jsHost
population: 5
actionDefault icon2: "x"
actionDefault title: "Module"
)");
    // The exports are the same as in the load above, so the refusal comes from the package and not
    // from the module.
    EXPECT_EQ(outcome(load("Errors/needsDynamic")),
              "error.config.needsDynamic [An action list given as a function;]");
}

TEST_F(ModulePackages, SubmenuFunctionNeedsTheDynamicEntitlement) {
    runtime.modules.emplace(
        "main.js",
        ConfigValue::Dict{{"actions", list({dict({{"title", text("Menu")}, {"submenu", function(7)}})})}});
    EXPECT_EQ(outcome(load("Packages/Module")), R"(identifier: com.example.module
name: Module
entitlements: [Dynamic]
usesJavaScript
module: main.js
jsHost
actions:
- Menu: none
  submenuFunction: 7
)");
    // The argument tells this refusal from the one for an action list, which has the same key.
    EXPECT_EQ(outcome(load("Errors/needsDynamic")),
              "error.config.needsDynamic [A submenu given as a function;]");
}

TEST_F(ModulePackages, FailuresOfTheModulePassThrough) {
    // This load has to run before the emplace below: with no entry for main.js the runtime reports
    // it as not found.
    EXPECT_EQ(outcome(load("Packages/Module")), "error.module.loadFailed [main.js;not found;]");
    runtime.modules.emplace("main.js", unexpected(ExtensionLoadError::invalid(
                                           "error.module.exportsUnreadable", {std::string("main.js")})));
    EXPECT_EQ(outcome(load("Packages/Module")), "error.module.exportsUnreadable [main.js;]");
}

// The identifier and name both come from the folder name here, and no actions are listed because
// they would come from the exports.
TEST_F(ModulePackages, WithoutEvaluationTheModuleIsNamedAndAHostMade) {
    EXPECT_EQ(outcome(load("Packages/TS Module", false)), R"(identifier: TS Module
name: TS Module
usesJavaScript
module: Config.ts
jsHost
)");
    // at() throws when no host was made, where an index would be undefined behaviour.
    EXPECT_TRUE(runtime.hosts.at(0)->loadedModules.empty());
}

TEST_F(ModulePackages, ScriptFormConfigurations) {
    // The static file beside the script wins over the script's own header.
    EXPECT_EQ(outcome(load("Packages/Script Header", false)), R"(identifier: Script Header
name: From YAML
icon: sparkles
usesJavaScript
jsHost
option style (string): style
actions:
- From YAML: javaScript file Config.js
  icon: sparkles
)");
    EXPECT_EQ(outcome(load("Packages/Script Module Test", false)), R"(identifier: Script Module Test
name: Module Test
usesJavaScript
module: Config.js
jsHost
)");
    // A static file holding a list is passed over; the header configures the package.
    EXPECT_EQ(outcome(load("Packages/Script Beside List", false)), R"(identifier: Script Beside List
name: Header name
actions:
- Header name: url https://example.com/header
)");
}

// Stripping happens even when evaluation is off, so its failure ends the load before the script is
// classified. Once it succeeds, the header's name titles both the package and its one action.
TEST_F(ModulePackages, TypeScriptIsStrippedBeforeTheModuleTest) {
    TemporaryFolder folder;
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before the loader reads it.
    std::ofstream(folder.path() / "Config.ts") << "// #durador\n// name: Typed\nlet x: number = 1;\n";
    runtime.stripFailure = ExtensionLoadError::invalid("error.ts.overlappingEdits");
    EXPECT_EQ(outcome(ConfigLoader::load(folder.path(), {"en"}, false, &runtime)),
              "error.ts.overlappingEdits []");
    runtime.stripFailure.reset();
    // The header gives no identifier, so the folder's name, which differs between runs, is taken
    // from the path.
    EXPECT_EQ(outcome(ConfigLoader::load(folder.path(), {"en"}, false, &runtime)),
              "identifier: " + folder.path().filename().string() +
                  "\nname: Typed\nusesJavaScript\njsHost\nactions:\n- Typed: javaScript file Config.ts\n");
}

} // namespace
} // namespace velmo
