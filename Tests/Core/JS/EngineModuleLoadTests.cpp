#include "Extension/ConfigValue.h"
#include "Extension/ModuleExtension.h"
#include "Locale/L10n.h"
#include "Support/ModulePackage.h"

#include <gtest/gtest.h>

namespace velmo {

namespace {

using Loaded = Expected<ConfigValue::Dict, ExtensionLoadError>;

// Loads `path` on the host queue, as the configuration reader's call does from outside.
Loaded load(ModulePackage& package, const std::string& path) {
    std::optional<Loaded> result;
    package.queue->async([&] { result.emplace(package.host->loadModule(path)); });
    package.queue->runAll();
    return std::move(*result);
}

// The failure's text, or "loaded".
std::string failure(const Loaded& loaded) {
    return loaded ? "loaded" : loaded.error().description();
}

TEST(EngineModuleLoadTest, ExportsBecomeConfigurationWithFunctionAndExpressionReferences) {
    ModulePackage package;
    package.write("main.js", "module.exports = {\n"
                             "  actions: [{title: 'A', code: function () { return 'ran'; }}],\n"
                             "  pattern: /ab+c/gi,\n"
                             "  note: '\\u0000\\u0000plain',\n"
                             "  Count: 3,\n"
                             "};");
    auto loaded = load(package, "main.js");
    ASSERT_TRUE(loaded.has_value()) << failure(loaded);

    ASSERT_TRUE(loaded->count("actions"));
    const ConfigValue* actions = &loaded->at("actions");
    ASSERT_TRUE(actions && actions->arrayValue() && actions->arrayValue()->size() == 1);
    const ConfigValue& action = actions->arrayValue()->front();
    EXPECT_EQ(action["title"]->stringValue(), "A");
    EXPECT_EQ(ModuleExtension::functionIndex(action["code"]), 0);

    auto regex = ModuleExtension::regex(&loaded->at("pattern"));
    ASSERT_TRUE(regex.has_value() && regex->has_value());
    EXPECT_TRUE((*regex)->firstMatch("xABBC").has_value()); // "g" is dropped, "i" kept

    EXPECT_EQ(loaded->at("note").stringValue(), "plain"); // leading NULs never pass for a reference
    EXPECT_EQ(loaded->at("count").intValue(), 3);         // keys are canonical
    EXPECT_EQ(package.evaluate("__zub.staticCount() + ':' + __zub.fn(0)()"), "1:ran");
}

struct ExportCase {
    std::string module;
    std::string expected; // the exported keys, or the failure's text
};

TEST(EngineModuleLoadTest, WhatAModuleExportsDecidesTheConfiguration) {
    const std::string mixed = "export default and named export";
    const std::vector<ExportCase> cases = {
        {"export const a = 1; export const b = 2;", "a,b"},
        {"export default {c: 1};", "c"},
        {"export default {c: 1}; export const d = 2;",
         L10n::f("error.module.loadFailed",
                 {std::string("main.js"),
                  std::string("export default와 이름 있는 export를 함께 쓸 수 없습니다")})},
        {"module.exports = function () {};", ""},
        {"module.exports = 'text';", ""},
        {"module.exports = [1, 2];", ""},
        {"", ""},
        {"defineExtension({e: 1});", "e"},
        {"throw new Error('boom');",
         L10n::f("error.module.loadFailed", {std::string("main.js"), std::string("boom (main.js:1)")})},
        {"var o = {}; for (var i = 1; i < 65; i++) o = {o: o}; module.exports = o;",
         L10n::f("error.module.loadFailed",
                 {std::string("main.js"), std::string("확장 객체가 너무 깊습니다")})},
    };
    for (const auto& c : cases) {
        ModulePackage package;
        package.write("main.js", c.module);
        auto loaded = load(package, "main.js");
        std::string keys;
        if (loaded) {
            for (const auto& [key, value] : *loaded)
                keys += (keys.empty() ? "" : ",") + key;
        }
        EXPECT_EQ(loaded ? keys : failure(loaded), c.expected) << c.module;
    }
    ModulePackage missing;
    auto none = load(missing, "absent.js");
    ASSERT_TRUE(none.has_value());
    EXPECT_TRUE(none->empty());
}

TEST(EngineModuleLoadTest, AModuleThatRunsTooLongFailsWithTheLoadLimit) {
    ModulePackage package;
    package.host->settings().setLimits({0.2, 30.0, 1.0});
    package.write("lib/spin.ts", "for (;;) {}");
    auto loaded = load(package, "lib/spin.ts");
    ASSERT_FALSE(loaded.has_value());
    EXPECT_EQ(loaded.error(),
              ExtensionLoadError::invalid("error.module.loadTimeout", {0.2, std::string("lib/spin.ts")}));
    EXPECT_EQ(package.host->discardCount(), 1);
}

TEST(EngineModuleLoadTest, TheLoadDropsTimersAndRestoresThePhase) {
    ModulePackage package;
    package.write("main.js", "setTimeout(function () { print('late'); }, 0); exports.x = 1;");
    package.queue->async([&] { package.host->setPhase(EnginePhase::populate); });
    package.queue->runAll();
    ASSERT_TRUE(load(package, "main.js").has_value());
    package.queue->runAll();
    package.queue->advance(std::chrono::seconds(1));
    EXPECT_TRUE(package.printed.texts->empty());
    EXPECT_EQ(package.host->phase(), EnginePhase::populate);
}

TEST(EngineModuleLoadTest, AReplacedRegistryOrARetiredHostFailsTheLoad) {
    ModulePackage package;
    package.write("main.js", "exports.x = 1;");
    package.write("takeover.js", "Object.defineProperty(globalThis, '__zub', {value: {load: function () {"
                                 " return globalThis.answer; }}});");
    ASSERT_TRUE(load(package, "takeover.js").has_value());
    package.evaluate("globalThis.answer = '{not json'");
    EXPECT_EQ(load(package, "main.js").error(),
              ExtensionLoadError::invalid("error.module.exportsUnreadable", {std::string("main.js")}));
    package.evaluate("globalThis.answer = 7");
    EXPECT_TRUE(load(package, "main.js")->empty()); // not a text: no configuration

    package.host->retire();
    package.queue->runAll();
    EXPECT_EQ(load(package, "main.js").error(),
              ExtensionLoadError::invalid("error.module.loadFailed",
                                          {std::string("main.js"), std::string("unusable")}));
}

} // namespace

} // namespace velmo
