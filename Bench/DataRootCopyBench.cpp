// Carrying the extensions across when the data root moves: 200 packages (about 2 MB) copied into an
// empty "Extensions" folder with the migrator's copy, which reads both folders as libraries, copies
// each package through a temporary folder, counts both trees and reads the destination again to
// check every package arrived; against `cp -a` of the same tree in the same run. The migrator's
// copy should stay within twice the time of `cp -a`.

#include "Base/Files.h"
#include "Base/VelmoLog.h"
#include "Bench/BenchPackages.h"
#include "DataRoot/DataRootMigrator.h"

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <string>
#include <sys/wait.h>

extern char** environ;

using namespace velmo;

namespace dataRootCopyBench {

namespace fs = std::filesystem;

constexpr int packageCount = 200;
constexpr std::size_t payloadBytes = 10 * 1024;

struct SourcePackages {
    fs::path folder;
    fs::path source;
    VelmoLog log;

    SourcePackages()
        : folder(made()), source(folder / "from" / "Extensions"), log(folder / "bench.log", 1 << 20, false) {
        fs::create_directories(source);
        const std::string payload(payloadBytes, 'x');
        for (const fs::path& config : benchPackages::write(source, packageCount, 2))
            std::ofstream(config.parent_path() / "payload.txt") << payload;
    }
    ~SourcePackages() {
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }

    static fs::path made() {
        auto folder = Files::makePrivateTemporaryFolder("velmo-bench-dataroot-");
        if (!folder) std::abort();
        return *folder;
    }
};

SourcePackages& packages() {
    static SourcePackages shared;
    return shared;
}

void clear(const fs::path& folder) {
    std::error_code ignored;
    fs::remove_all(folder, ignored);
}

void BM_CopyExtensionsVerified(benchmark::State& state) {
    SourcePackages& source = packages();
    const fs::path destination = source.folder / "to" / "Extensions";
    DataRootMigrator::Context context{
        &source.log, &Time::systemClock(), std::string("0A1B2C3D-1111-4222-8333-444455556666"), {}};
    for (auto _ : state) {
        state.PauseTiming();
        clear(destination.parent_path());
        fs::create_directories(destination.parent_path());
        state.ResumeTiming();
        if (!DataRootMigrator::copyExtensions(source.source, destination, context))
            state.SkipWithError("the copy failed");
    }
    if (std::distance(fs::directory_iterator(destination), fs::directory_iterator()) != packageCount)
        state.SkipWithError("not every package arrived");
    state.SetItemsProcessed(state.iterations() * packageCount);
}
BENCHMARK(BM_CopyExtensionsVerified)->Unit(benchmark::kMillisecond);

void BM_CopyTreeWithCpA(benchmark::State& state) {
    SourcePackages& source = packages();
    const fs::path destination = source.folder / "cp" / "Extensions";
    for (auto _ : state) {
        state.PauseTiming();
        clear(destination.parent_path());
        fs::create_directories(destination.parent_path());
        state.ResumeTiming();
        std::string from = source.source.string();
        std::string to = destination.string();
        char program[] = "cp";
        char archive[] = "-a";
        char* argv[] = {program, archive, from.data(), to.data(), nullptr};
        pid_t child = 0;
        int status = 0;
        if (posix_spawnp(&child, "cp", nullptr, nullptr, argv, environ) != 0 ||
            waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
            state.SkipWithError("cp -a failed");
    }
    state.SetItemsProcessed(state.iterations() * packageCount);
}
BENCHMARK(BM_CopyTreeWithCpA)->Unit(benchmark::kMillisecond);

} // namespace dataRootCopyBench
