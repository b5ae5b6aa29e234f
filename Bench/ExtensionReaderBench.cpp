// Reading the extension library: 1,000 small package folders read with the folder reader, against
// just reading the bytes of the same files in the same run. The ratio is the reader's own cost
// (finding the configuration, parsing, building the package and its actions).

#include "Base/Files.h"
#include "Bench/BenchPackages.h"
#include "Extension/ConfigLoader.h"

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

using namespace velmo;

namespace {

constexpr int folderCount = 1000;

struct Library {
    std::filesystem::path root;
    std::vector<std::filesystem::path> folders;
    std::vector<std::filesystem::path> files;

    Library() {
        auto made = Files::makePrivateTemporaryFolder("velmo-bench-");
        if (!made) std::abort();
        root = *made;
        files = benchPackages::write(root, folderCount, 3);
        for (const auto& file : files)
            folders.push_back(file.parent_path());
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
