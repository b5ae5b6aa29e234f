// Loading the extension library: 1,000 installed packages loaded by a new library (nothing cached),
// against loading them again unchanged through the load cache of a library that loaded them once.
// The unchanged reload is what a data-root change elsewhere costs; it should stay within a tenth of
// the cold load.

#include "Base/Files.h"
#include "Bench/BenchPackages.h"
#include "Library/ExtensionLibrary.h"

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <filesystem>
#include <string>

using namespace velmo;

namespace libraryBench {

constexpr int packageCount = 1000;

struct InstalledPackages {
    std::filesystem::path folder;
    std::filesystem::path root;

    InstalledPackages() {
        auto made = Files::makePrivateTemporaryFolder("velmo-bench-library-");
        if (!made) std::abort();
        folder = *made;
        root = folder / "Velmo" / "Extensions";
        std::filesystem::create_directories(root);
        benchPackages::write(root, packageCount, 2);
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
