// From the start of a program to its tray icon, the built program (with 20 extensions installed)
// beside the peer, CopyQ, started alike with a fresh home each time. Two desktops:
// - with a session bus: the tests' private desktop (Xvfb, openbox, its own session and
//   accessibility buses) with a stand-in tray host; the time runs to the item's registration;
// - a bare X server (Xvfb and openbox, no session bus) with a stand-in XEmbed tray; the time runs
//   to the icon's request to dock.
// Each program starts once before its ten measured starts, uncounted, so that every measured start
// finds its libraries in the page cache.

#include "Bench/BenchPackages.h"
#include "Bench/StandInXEmbedTray.h"
#include "Support/OpenboxSession.h"
#include "Support/PrivateDesktopSession.h"
#include "Support/StandInTrayWatcher.h"
#include "Support/TemporaryFolder.h"
#include "Support/XvfbServer.h"

#include <benchmark/benchmark.h>
#include <functional>
#include <sys/stat.h>

namespace velmo {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

enum class Peer { velmo, copyq };

std::vector<std::string> command(Peer peer) {
    if (peer == Peer::copyq) return {"copyq"};
    return {(fs::read_symlink("/proc/self/exe").parent_path() / "velmo").string()};
}

// A fresh home for each start; the program's extensions in its data root.
std::vector<std::string> freshHome(Peer peer, const fs::path& home) {
    if (peer == Peer::velmo) benchPackages::write(home / "data" / "Velmo" / "Extensions", 20, 3);
    fs::create_directories(home / "runtime");
    ::chmod((home / "runtime").c_str(), 0700);
    return {"QT_QPA_PLATFORM=xcb",
            "HOME=" + home.string(),
            "XDG_DATA_HOME=" + (home / "data").string(),
            "XDG_CONFIG_HOME=" + (home / "config").string(),
            "XDG_CACHE_HOME=" + (home / "cache").string(),
            "XDG_STATE_HOME=" + (home / "state").string(),
            "XDG_RUNTIME_DIR=" + (home / "runtime").string()};
}

void stop(pid_t pid) {
    ::kill(pid, SIGTERM);
    int status = 0;
    ::waitpid(pid, &status, 0);
}

// The milliseconds from the spawn to the tray's notice of the start numbered `run` (from 0), with
// the program ended again; nothing where no notice came.
using StartOnce = std::function<std::optional<double>(std::size_t run)>;

// Ten measured starts after one uncounted.
void measureStarts(benchmark::State& state, const StartOnce& start) {
    if (!start(0)) {
        state.SkipWithError("the program's icon never reached the tray");
        return;
    }
    std::size_t runs = 1;
    for (auto _ : state) {
        auto took = start(runs++);
        if (!took) {
            state.SkipWithError("the program's icon never reached the tray");
            return;
        }
        state.SetIterationTime(*took / 1000);
    }
}

void StartToTrayItemOnSessionBus(benchmark::State& state, Peer peer) {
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
    measureStarts(state, [&](std::size_t run) -> std::optional<double> {
        auto variables = freshHome(peer, folder.path() / ("home" + std::to_string(run)));
        auto started = std::chrono::steady_clock::now();
        auto pid = session->spawn(command(peer), variables);
        if (!pid) return std::nullopt;
        auto item = watcher->waitForItem(30s, run);
        stop(*pid);
        if (!item) return std::nullopt;
        return std::chrono::duration<double, std::milli>(item->at - started).count();
    });
}
BENCHMARK_CAPTURE(StartToTrayItemOnSessionBus, Velmo20Extensions, Peer::velmo)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);
BENCHMARK_CAPTURE(StartToTrayItemOnSessionBus, CopyQ, Peer::copyq)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);

// The program on `display` with no session bus: the address names none (the program sets the same
// itself where it finds no bus), so no toolkit starts one of its own.
std::optional<pid_t> spawnBare(const std::vector<std::string>& arguments, const std::string& display,
                               std::vector<std::string> variables) {
    for (char** entry = environ; *entry; ++entry) {
        std::string text = *entry;
        if (text.rfind("DISPLAY=", 0) == 0 || text.rfind("DBUS_", 0) == 0 || text.rfind("QT_", 0) == 0 ||
            text.rfind("XDG_", 0) == 0 || text.rfind("HOME=", 0) == 0 || text.rfind("AT_SPI", 0) == 0)
            continue;
        variables.push_back(text);
    }
    variables.push_back("DISPLAY=" + display);
    variables.push_back("DBUS_SESSION_BUS_ADDRESS=disabled:");
    std::vector<char*> argv;
    for (const auto& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (auto& variable : variables)
        envp.push_back(variable.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    int failed = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (failed) return std::nullopt;
    return pid;
}

void StartToDockedIconOnBareXServer(benchmark::State& state, Peer peer) {
    TemporaryFolder folder;
    std::string whyNot;
    auto x = XvfbServer::start(whyNot);
    auto manager = x ? OpenboxSession::start(x->display(), whyNot) : nullptr;
    auto tray = manager ? StandInXEmbedTray::start(x->display(), whyNot) : nullptr;
    if (!tray) {
        state.SkipWithError(whyNot.c_str());
        return;
    }
    measureStarts(state, [&](std::size_t run) -> std::optional<double> {
        auto variables = freshHome(peer, folder.path() / ("home" + std::to_string(run)));
        auto started = std::chrono::steady_clock::now();
        auto pid = spawnBare(command(peer), x->display(), std::move(variables));
        if (!pid) return std::nullopt;
        auto request = tray->waitForRequest(30s, run);
        stop(*pid);
        if (!request) return std::nullopt;
        return std::chrono::duration<double, std::milli>(request->at - started).count();
    });
}
BENCHMARK_CAPTURE(StartToDockedIconOnBareXServer, Velmo20Extensions, Peer::velmo)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);
BENCHMARK_CAPTURE(StartToDockedIconOnBareXServer, CopyQ, Peer::copyq)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);

} // namespace
} // namespace velmo
