// Reading the extension library: 1,000 small package folders read with the folder reader, against
// just reading the bytes of the same files in the same run. The ratio is the reader's own cost
// (finding the configuration, parsing, building the package and its actions).

#include "Base/Files.h"
#include "Extension/ConfigLoader.h"

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace velmo;

namespace {

constexpr int folderCount = 1000;

// Three shapes of small packages, as the library holds them: a URL action with options, a few
// actions of different kinds, and a shell snippet.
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

const char* const jsonPackage = R"({"name": "Tools %d", "icon": "wrench",
  "actions": [
    {"title": "Copy", "keycombo": "cmd c"},
    {"title": "Note", "servicename": "Make New Note"},
    {"title": "Sort", "shellscript": "sort", "interpreter": "/bin/sh", "after": "paste-result"},
    {"title": "More", "submenu": [{"title": "Open", "url": "https://example.com/{text}"}]}
  ]})";

const char* const snippetPackage = R"(#!/bin/sh
# #durador
# name: Word Count %d
# after: show-result
wc -w
)";

struct Library {
    std::filesystem::path root;
    std::vector<std::filesystem::path> folders;
    std::vector<std::filesystem::path> files;

    Library() {
        auto made = Files::makePrivateTemporaryFolder("velmo-bench-");
        if (!made) std::abort();
        root = *made;
        char text[1024];
        for (int i = 0; i < folderCount; ++i) {
            std::filesystem::path folder = root / ("Package " + std::to_string(i) + ".zozuvidozi");
            std::filesystem::create_directory(folder);
            const char* shape = i % 3 == 0 ? yamlPackage : i % 3 == 1 ? jsonPackage : snippetPackage;
            const char* name = i % 3 == 0 ? "Config.yaml" : i % 3 == 1 ? "Config.json" : "Config";
            std::snprintf(text, sizeof text, shape, i);
            std::ofstream(folder / name) << text;
            if (i % 3 == 2)
                std::filesystem::permissions(folder / name, std::filesystem::perms::owner_exec,
                                             std::filesystem::perm_options::add);
            folders.push_back(folder);
            files.push_back(folder / name);
        }
    }
    ~Library() {
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }
};

const Library& library() {
    static const Library shared;
    return shared;
}

void BM_ReadPackageFolders(benchmark::State& state) {
    const Library& packages = library();
    for (auto _ : state) {
        std::size_t actions = 0;
        for (const auto& folder : packages.folders) {
            auto package = ConfigLoader::load(folder, {"en"}, false);
            if (!package)
                state.SkipWithError("a package did not read");
            else
                actions += package->actions.size();
        }
        benchmark::DoNotOptimize(actions);
    }
    state.SetItemsProcessed(state.iterations() * folderCount);
}
BENCHMARK(BM_ReadPackageFolders)->Unit(benchmark::kMillisecond);

void BM_ReadPackageFileBytes(benchmark::State& state) {
    const Library& packages = library();
    for (auto _ : state) {
        std::size_t bytes = 0;
        for (const auto& file : packages.files) {
            auto read = Files::readAll(file);
            if (read) bytes += read->size();
        }
        benchmark::DoNotOptimize(bytes);
    }
    state.SetItemsProcessed(state.iterations() * folderCount);
}
BENCHMARK(BM_ReadPackageFileBytes)->Unit(benchmark::kMillisecond);

} // namespace
