// Loading an extension's module cold against the bare engine, in the same run: a new host loads a
// package of 20 modules (about 1 MB of script) through require (resolution, reading, the
// import and export rewriting, compilation, the description of the exports), against a bare
// context group and context evaluating the same 20 texts joined into one script.

#include "Base/Files.h"
#include "JS/Engine/EngineHost.h"
#include "JS/Natives/AllNatives.h"

#include <JavaScriptCore/JavaScript.h>
#include <benchmark/benchmark.h>
#include <filesystem>
#include <string>
#include <vector>

using namespace velmo;

namespace {

// Generates a package of JavaScript modules in a private temporary folder and times two ways of
// running it. The package is built on first use and then shared read-only by both measurements, so
// generating it falls outside their timed loops. Each module's text goes both to its own file,
// which the entry script requires, and into one joined string, which the bare engine evaluates, so
// both sides define the same functions. Both create and release their engine inside the loop.
constexpr int moduleCount = 20;
constexpr int functionsPerModule = 190;

// One module of helpers and a table, about 50 KB, written the way extension code is.
std::string moduleText(int module) {
    std::string text = "'use strict';\n// Helpers of module " + std::to_string(module) + ".\n";
    for (int i = 0; i < functionsPerModule; ++i) {
        // Module and function numbers both go into the name, as in helper_3_7, because the joined
        // script declares every function in one global scope, where equal names would replace one
        // another.
        const std::string name = "helper_" + std::to_string(module) + "_" + std::to_string(i);
        text += "function " + name +
                "(input, options) {\n"
                "  var words = String(input).split(/\\s+/);\n"
                "  var out = [];\n"
                "  for (var j = 0; j < words.length; j++) {\n"
                "    if (options && options.upper) out.push(words[j].toUpperCase());\n"
                "    else out.push(words[j] + '" +
                name +
                "');\n"
                "  }\n"
                "  return {text: out.join(' '), count: words.length, name: '" +
                name +
                "'};\n"
                "}\n"
                "exports." +
                name + " = " + name + ";\n";
    }
    return text;
}

// Owns the folder on disk: the constructor fills it or aborts the process, and the destructor
// deletes it.
struct Package {
    std::filesystem::path root;
    std::string joined; // the modules as one script for the bare engine

    Package() {
        auto folder = Files::makePrivateTemporaryFolder("velmo-bench-modules-");
        if (!folder) std::abort();
        root = *folder;
        std::string main = "'use strict';\nvar actions = [];\n";
        // The modules assign to exports, which a bare context does not define; without this object
        // the joined script would throw at its first assignment.
        joined = "var exports = {};\n";
        for (int module = 0; module < moduleCount; ++module) {
            const std::string name = "m" + std::to_string(module);
            const std::string text = moduleText(module);
            std::filesystem::create_directories(root / "lib");
            if (!Files::writeAtomically(root / "lib" / (name + ".js"), text)) std::abort();
            joined += text;
            // For module 3 the entry script requires './lib/m3', without the extension, and takes
            // helper_3_0 as the action's code, so functionsPerModule must be at least 1.
            main += "var " + name + " = require('./lib/" + name +
                    "');\n"
                    "actions.push({title: '" +
                    name + "', code: " + name + ".helper_" + std::to_string(module) + "_0, regex: /^" + name +
                    "\\s/i});\n";
        }
        main += "module.exports = {actions: actions};\n";
        if (!Files::writeAtomically(root / "main.js", main)) std::abort();
    }
    ~Package() {
        std::error_code ignored;
        // The error_code overload keeps a failed removal from throwing out of the destructor.
        std::filesystem::remove_all(root, ignored);
    }
};

const Package& package() {
    static const Package made;
    return made;
}

void BM_ExtensionModuleLoadCold(benchmark::State& state) {
    const Package& files = package();
    for (auto _ : state) {
        auto host = EngineHost::make(files.root, "com.example.bench.modules", {}, AllNatives::install);
        host->settings().setOnPrint([](const std::string&) {});
        auto loaded = host->loadModule("main.js");
        if (!loaded || loaded->empty()) state.SkipWithError("the module did not load");
        benchmark::DoNotOptimize(loaded);
    }
    // Both measurements count the joined text as their bytes, which keeps the two rates
    // comparable; main.js is left out.
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(files.joined.size()));
}
BENCHMARK(BM_ExtensionModuleLoadCold)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BareEngineConcatenatedModules(benchmark::State& state) {
    const Package& files = package();
    JSStringRef script = JSStringCreateWithUTF8CString(files.joined.c_str());
    for (auto _ : state) {
        // A new group for each iteration means a new heap, so nothing carries over from the
        // previous evaluation.
        JSContextGroupRef group = JSContextGroupCreate();
        JSGlobalContextRef context = JSGlobalContextCreateInGroup(group, nullptr);
        JSValueRef exception = nullptr;
        JSEvaluateScript(context, script, nullptr, nullptr, 1, &exception);
        if (exception) state.SkipWithError("the joined script threw");
        JSGlobalContextRelease(context);
        JSContextGroupRelease(group);
    }
    JSStringRelease(script);
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(files.joined.size()));
}
BENCHMARK(BM_BareEngineConcatenatedModules)->Unit(benchmark::kMillisecond);

} // namespace
