// Every embedded prelude is a script the engine can parse. A prelude file edited into a syntax
// error, or bytes lost on the way into the build, would otherwise show only as every extension
// failing its setup.

#include "JS/Engine/EngineValues.h"
#include "JS/Preludes/BasePrelude.h"
#include "JS/Preludes/DuradorPrelude.h"
#include "JS/Preludes/NetworkPrelude.h"
#include "JS/Preludes/RegistryPrelude.h"
#include "JS/Preludes/ScriptsPrelude.h"
#include "JS/Preludes/UtilitiesPrelude.h"

#include <JavaScriptCore/JavaScript.h>
#include <gtest/gtest.h>
#include <string>
#include <string_view>

namespace velmo {

namespace {

struct PreludeCase {
    std::string name;
    std::string_view text;
};

TEST(PreludeSyntaxTest, EveryPreludeParses) {
    const PreludeCase cases[] = {
        {"Base.js", Preludes::base},         {"Utilities.js", Preludes::utilities},
        {"Registry.js", Preludes::registry}, {"Durador.js", Preludes::durador},
        {"Network.js", Preludes::network},   {"Scripts.js", Preludes::scripts},
    };
    JSGlobalContextRef context = JSGlobalContextCreate(nullptr);
    for (const auto& [name, text] : cases) {
        JSStringRef source = JSStringCreateWithUTF8CString(std::string(text).c_str());
        JSValueRef exception = nullptr;
        const bool parses = JSCheckScriptSyntax(context, source, nullptr, 1, &exception);
        JSStringRelease(source);
        // The engine's error names the line within the prelude, and the file is named here.
        std::string where = name;
        if (exception) {
            JSValueRef ignored = nullptr;
            JSValueRef line = EngineValues::property(context, exception, "line", &ignored);
            where += ":" + EngineValues::toText(context, line, &ignored).value_or("?") + ": " +
                     EngineValues::toText(context, exception, &ignored).value_or("?");
        }
        EXPECT_TRUE(parses) << where;
    }
    JSGlobalContextRelease(context);
}

} // namespace

} // namespace velmo
