#include "Base/Files.h"
#include "Extension/ModuleExtension.h"
#include "JS/Natives/EngineRuntime.h"
#include "Support/TemporaryFolder.h"

#include <gtest/gtest.h>

namespace velmo {

namespace {

TEST(EngineRuntimeTest, HostsServeTheReadersAndTheLibraryFromOtherThreads) {
    TemporaryFolder folder;
    ASSERT_TRUE(Files::writeAtomically(folder.path() / "main.js",
                                       "module.exports = {list: function (input) {"
                                       " return [{title: 'For ' + input.text, code: function () {}}]; }};"));
    EngineRuntime runtime;
    std::shared_ptr<JSHost> host = runtime.makeHost(folder.path(), "com.example.runtime", {"Dynamic"});
    auto exports = host->loadModule("main.js");
    ASSERT_TRUE(exports) << exports.error().description();
    auto list = ModuleExtension::functionIndex(&exports->at("list"));
    ASSERT_TRUE(list);

    JSInvocation invocation;
    invocation.text = "sel";
    auto actions = host->populate(*list, 0, std::nullopt, invocation, {}, "Runtime", {"en"});
    ASSERT_EQ(actions.size(), 1u);
    EXPECT_EQ(actions[0].title, "For sel");
    EXPECT_EQ(actions[0].dynamic, (DynamicToken{0, host->populationMark()}));
    host->releaseDynamic(std::nullopt);
    EXPECT_TRUE(host->isHealthy(0));
}

TEST(EngineRuntimeTest, ScriptChecksAreTheSourceTransforms) {
    EngineRuntime runtime;
    auto module = runtime.isModule("export default {}");
    auto plain = runtime.isModule("print('plain')");
    ASSERT_TRUE(module && plain);
    EXPECT_TRUE(*module);
    EXPECT_FALSE(*plain);
    auto stripped = runtime.stripTypeScript("let a: number = 1;");
    ASSERT_TRUE(stripped);
    EXPECT_EQ(stripped->find("number"), std::string::npos);
    EXPECT_EQ(stripped->size(), std::string("let a: number = 1;").size());
}

TEST(EngineRuntimeTest, StrippedScriptsThatDoNotParseAreRefusedWithTheirLine) {
    EngineRuntime runtime;
    const struct {
        const char* name;
        const char* source;
        std::optional<std::int64_t> line; // of the refusal; nothing when the script is accepted
    } cases[] = {
        {"action script", "const a: number = 1;\nreturn a;", std::nullopt},
        {"await in an action script", "await fetch('x');", std::nullopt},
        {"broken action script", "let a: A = 1;\n\nlet = ;", 3},
        {"module", "export const a: number = 1;", std::nullopt},
        {"broken module", "export const a = 1;\na +;", 2},
        {"await at the top of a module", "export const a = 1;\nawait a;", 2},
    };
    for (const auto& c : cases) {
        const auto stripped = runtime.stripTypeScript(c.source);
        if (!c.line) {
            EXPECT_TRUE(stripped) << c.name << ": " << stripped.error().description();
            continue;
        }
        ASSERT_FALSE(stripped) << c.name;
        EXPECT_EQ(stripped.error(), ExtensionLoadError::invalid("error.ts.resultUnparseable", {*c.line}))
            << c.name;
    }
}

} // namespace

} // namespace velmo
