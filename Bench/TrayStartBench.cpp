// From the start of the built program to its tray item, with 20 extensions installed: the program
// runs on the tests' private desktop (Xvfb, openbox, its own session and accessibility buses) with a
// stand-in tray host, and the time runs from the spawn to the item's registration with the host.

#include "Bench/BenchPackages.h"
#include "Support/PrivateDesktopSession.h"
#include "Support/StandInTrayWatcher.h"
#include "Support/TemporaryFolder.h"

#include <benchmark/benchmark.h>
#include <sys/stat.h>

namespace velmo {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

void StartToTrayItemWith20Extensions(benchmark::State& state) {
    fs::path program = fs::read_symlink("/proc/self/exe").parent_path() / "velmo";
    TemporaryFolder folder;
    std::string whyNot;
    auto session = PrivateDesktopSession::start(folder.path() / "session", whyNot);
    if (!session) {
        state.SkipWithError(whyNot.c_str());
        return;
    }
    auto watcher = StandInTrayWatcher::start(session->busAddress(), whyNot);
    if (!watcher) {
        state.SkipWithError(whyNot.c_str());
        return;
    }
    std::size_t runs = 0;
    for (auto _ : state) {
        // A fresh home for each start, with the extensions in its data root.
        fs::path home = folder.path() / ("home" + std::to_string(runs));
        benchPackages::write(home / "data" / "Velmo" / "Extensions", 20, 3);
        fs::create_directories(home / "runtime");
        ::chmod((home / "runtime").c_str(), 0700);
        std::vector<std::string> variables = {"QT_QPA_PLATFORM=xcb",
                                              "HOME=" + home.string(),
                                              "XDG_DATA_HOME=" + (home / "data").string(),
                                              "XDG_CONFIG_HOME=" + (home / "config").string(),
                                              "XDG_CACHE_HOME=" + (home / "cache").string(),
                                              "XDG_STATE_HOME=" + (home / "state").string(),
                                              "XDG_RUNTIME_DIR=" + (home / "runtime").string()};
        auto started = std::chrono::steady_clock::now();
        auto pid = session->spawn({program.string()}, variables);
        auto item = pid ? watcher->waitForItem(30s, runs) : std::nullopt;
        if (!item) {
            state.SkipWithError("no tray item registered");
            return;
        }
        state.SetIterationTime(std::chrono::duration<double>(item->at - started).count());
        ++runs;
        ::kill(*pid, SIGTERM);
        int status = 0;
        ::waitpid(*pid, &status, 0);
    }
}
BENCHMARK(StartToTrayItemWith20Extensions)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace
} // namespace velmo
