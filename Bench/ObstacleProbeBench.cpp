// The bar's accessibility obstacle probe against a real program: a Qt window with a tool bar above
// its text field on the private desktop, probed at the sample points of the two places beside the
// field where the bar could go, within the probe's own 60 ms budget on the real clock.

#include "Bar/AXObstacles.h"
#include "Bar/PanelGeometry.h"
#include "Platform/Linux/LinuxAccessibility.h"
#include "Support/PrivateDesktopSession.h"
#include "Support/TemporaryFolder.h"
#include "VelmoLogic/Bar/AXObstacleProbe.h"

#include <benchmark/benchmark.h>
#include <filesystem>
#include <sstream>

namespace {

using namespace velmo;
using namespace std::chrono_literals;

// Times an accessibility probe over the window of a separately started program. One desk is
// prepared on first use and kept: it starts the session, launches the program, waits for its ready
// line and then for a focused field, and derives the sample points from that field's frame. The
// measurement only reads the desk's process id, points and selection, so the setup stays out of
// the timing, and a failed setup skips the run.
constexpr double screenHeight = 480;

// Members are destroyed in reverse order, so the accessibility client goes before the session
// whose bus it uses, and the folder holding the session's files goes last.
struct ProbeDesk {
    TemporaryFolder folder;
    std::unique_ptr<PrivateDesktopSession> session;
    std::unique_ptr<Platform::LinuxAccessibility> accessibility;
    std::string whyNot;
    std::int32_t pid = 0;
    std::vector<Point> points;
    Rect selection;

    bool start() {
        session = PrivateDesktopSession::start(folder.path() / "session", whyNot);
        if (!session) return false;
        int pipeEnds[2];
        if (::pipe(pipeEnds) != 0) return false;
        const auto program =
            std::filesystem::read_symlink("/proc/self/exe").parent_path() / "velmo-accessible-probe";
        const auto spawned =
            session->spawn({program.string(), "--toolbar"},
                           {"QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1", "QT_QPA_PLATFORM=xcb"}, pipeEnds[1]);
        ::close(pipeEnds[1]);
        // The parent's write end is closed by now, so the pipe can reach its end if the child
        // exits early. A failed spawn gives an empty line, which the prefix test below rejects
        // before *spawned is read.
        const std::string line = spawned ? PrivateDesktopSession::readLine(pipeEnds[0], 20s) : std::string();
        ::close(pipeEnds[0]);
        if (line.rfind("ready ", 0) != 0) {
            whyNot = "the probe window did not show";
            return false;
        }
        pid = *spawned;
        accessibility = std::make_unique<Platform::LinuxAccessibility>(
            Platform::LinuxAccessibility::Options{session->busAddress()});
        // The selection is the focused field, once the toolkit has published its tree.
        const auto until = std::chrono::steady_clock::now() + 20s;
        std::optional<Rect> field;
        // Focus and frame must both be available; until then the tree is asked again every 50 ms.
        while (!field && std::chrono::steady_clock::now() < until) {
            if (auto focused = accessibility->focusedElement(pid)) field = accessibility->frame(*focused);
            if (!field) std::this_thread::sleep_for(50ms);
        }
        if (!field) {
            whyNot = "the probe window's tree did not show";
            return false;
        }
        selection = *field;
        auto areas = AXObstacles::candidateBarAreas(selection, {204, 44}, {0, 0, 640, screenHeight},
                                                    PanelGeometry::gap, PanelGeometry::margin);
        for (Rect& area : areas)
            area = area.grownBy(4);
        points = AXObstacles::samplePoints(areas, AXObstacles::gridColumns, AXObstacles::gridRows);
        return true;
    }
};

ProbeDesk* desk(std::string& whyNot) {
    static ProbeDesk made;
    // The result is kept too, so a failed start is not retried and later calls get the same
    // reason.
    static bool started = made.start();
    whyNot = made.whyNot;
    return started ? &made : nullptr;
}

void ObstacleProbeOnQtWindow(benchmark::State& state) {
    std::string whyNot;
    auto* d = desk(whyNot);
    if (!d) return state.SkipWithError(whyNot.c_str());
    AXObstacleProbe probe(*d->accessibility, Time::systemClock());
    std::size_t found = 0;
    for (auto _ : state)
        found = probe.probe(d->pid, d->points, d->selection).size();
    state.counters["points"] = static_cast<double>(d->points.size());
    state.counters["obstacles"] = static_cast<double>(found);
}
// Wall time is the measure because the probed program answers from another process, whose work
// this thread's CPU time would miss.
BENCHMARK(ObstacleProbeOnQtWindow)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5);

} // namespace
