// Loading the extension library: 1,000 installed packages loaded by a new library (nothing cached),
// against loading them again unchanged through the load cache of a library that loaded them once.
// The unchanged reload is what a data-root change elsewhere costs; it should stay within a tenth of
// the cold load.

#include "Base/Files.h"
#include "Library/ExtensionLibrary.h"
#include "Sync/CloudFiles.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

using namespace velmo;

namespace libraryBench {

constexpr int packageCount = 1000;

// Two shapes of small packages, as a library holds them: a URL action with options, and a few
// actions of different kinds.
const char* const yamlPackage = R"(name: {en: Web Search, de: Websuche}
identifier: com.example.search%d
icon: magnifyingglass
url: "https://example.com/?q={text}"
requirements: [text]
regex: '\S+'
options:
  - {identifier: engine, type: multiple, values: [fast, deep]}
  - {identifier: verbose, type: boolean, defaultvalue: yes}
)";

const char* const jsonPackage = R"({"name": "Tools %d", "identifier": "com.example.tools%d", "icon": "wrench",
  "actions": [
    {"title": "Copy", "keycombo": "cmd c"},
    {"title": "Note", "servicename": "Make New Note"},
    {"title": "Sort", "shellscript": "sort", "interpreter": "/bin/sh", "after": "paste-result"},
    {"title": "More", "submenu": [{"title": "Open", "url": "https://example.com/{text}"}]}
  ]})";

struct InstalledPackages {
    std::filesystem::path folder;
    std::filesystem::path root;

    InstalledPackages() {
        auto made = Files::makePrivateTemporaryFolder("velmo-bench-library-");
        if (!made) std::abort();
        folder = *made;
        root = folder / "Velmo" / "Extensions";
        std::filesystem::create_directories(root);
        char text[1024];
        for (int i = 0; i < packageCount; ++i) {
            const std::filesystem::path package = root / ("Package " + std::to_string(i) + ".zozuvidozi");
            std::filesystem::create_directory(package);
            if (i % 2 == 0) {
                std::snprintf(text, sizeof text, yamlPackage, i);
                std::ofstream(package / "Config.yaml") << text;
            } else {
                std::snprintf(text, sizeof text, jsonPackage, i, i);
                std::ofstream(package / "Config.json") << text;
            }
        }
    }
    ~InstalledPackages() {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }

    ExtensionLibrary library() const {
        ExtensionLibrary made(root, folder / "staging", std::string("0A1B2C3D-1111-4222-8333-444455556666"),
                              nullptr);
        made.cloudCheck = [](const std::filesystem::path&) { return false; };
        made.requestDownload = [](const std::filesystem::path&) {};
        return made;
    }
};

const InstalledPackages& installed() {
    static const InstalledPackages shared;
    return shared;
}

void check(benchmark::State& state, const std::vector<LoadedExtension>& loaded) {
    if (loaded.size() != static_cast<std::size_t>(packageCount) || !loaded.front().package() ||
        !loaded.back().package())
        state.SkipWithError("the packages did not load");
}

void BM_LoadLibraryCold(benchmark::State& state) {
    for (auto _ : state) {
        auto loaded = installed().library().loadAll({"en"});
        check(state, loaded);
        benchmark::DoNotOptimize(loaded);
    }
    state.SetItemsProcessed(state.iterations() * packageCount);
}
BENCHMARK(BM_LoadLibraryCold)->Unit(benchmark::kMillisecond);

void BM_ReloadLibraryUnchanged(benchmark::State& state) {
    const ExtensionLibrary library = installed().library();
    check(state, library.loadAll({"en"}));
    for (auto _ : state) {
        auto loaded = library.loadAll({"en"});
        check(state, loaded);
        benchmark::DoNotOptimize(loaded);
    }
    state.SetItemsProcessed(state.iterations() * packageCount);
}
BENCHMARK(BM_ReloadLibraryUnchanged)->Unit(benchmark::kMillisecond);

} // namespace libraryBench
