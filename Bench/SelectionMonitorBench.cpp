// The selection monitor's cost per input event over the in-memory source, and over a private Xvfb
// the time from an XTest button release to `onSelectionEnded`, less the 100 ms settle.

#include "Platform/Linux/LinuxInputSource.h"
#include "Platform/Linux/X11Connection.h"
#include "Platform/Sim/SimInputSource.h"
#include "Platform/Sim/SimPasteboard.h"
#include "Platform/Sim/SimPrimarySelection.h"
#include "Platform/Sim/SimScreens.h"
#include "Support/OffscreenGuiApplication.h"
#include "Support/XvfbServer.h"
#include "Velmo/Shell/QtTaskQueue.h"
#include "VelmoLogic/Controller/SelectionMonitor.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QSocketNotifier>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <chrono>

// X11 last: its macros (None, Bool, Status) clash with ordinary names.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

using namespace velmo;

namespace {

using Platform::InputEvent;
using Platform::InputEventType;

// A press, a run of movements, a release, and the report it arms: the events a drag is made of.
void SelectionMonitorPerEvent(benchmark::State& state) {
    // The queue is built on this clock, so delays in the monitor cost no real waiting.
    velmo::Time::FakeClock clock;
    ManualQueue queue(clock);
    Platform::SimInputSource input;
    Platform::SimPasteboard pasteboard;
    Platform::SimPrimarySelection primary;
    Platform::SimScreens screens;
    SelectionMonitor monitor(input, pasteboard, primary, screens, queue);
    std::int64_t reports = 0;
    monitor.onSelectionEnded = [&](std::optional<Point>, SelectionGesture) { ++reports; };
    monitor.onDismiss = [](std::optional<Point>) {};
    monitor.start();
    // With the press and the release this makes 64 events per iteration. The drag runs from x = 10
    // to x = 72, and the release lands where the last movement ended.
    constexpr int movements = 62;
    for (auto _ : state) {
        input.deliver({InputEventType::leftMouseDown, {10, 10}, 1, {}});
        for (int step = 1; step <= movements; ++step)
            input.deliver({InputEventType::leftMouseDragged, {10.0 + step, 10}, 0, {}});
        input.deliver({InputEventType::leftMouseUp, {10.0 + movements, 10}, 1, {}});
    }
    // One second covers the settle delay of the last release. It stands outside the timed loop, so
    // the advance adds nothing to the figure.
    queue.advance(std::chrono::seconds(1));
    benchmark::DoNotOptimize(reports);
    // Counts events, not drags: 1,000 iterations give 64,000 items.
    state.SetItemsProcessed(state.iterations() * (movements + 2));
}
BENCHMARK(SelectionMonitorPerEvent);

// Built on the first call and kept until exit, because Qt allows one application object per
// process while a benchmark function may be entered more than once.
OffscreenGuiApplication& qtApplication() {
    static OffscreenGuiApplication application;
    return application;
}

void SelectionMonitorReleaseToReport(benchmark::State& state) {
    std::string whyNot;
    std::unique_ptr<XvfbServer> server = XvfbServer::start(whyNot);
    if (!server) {
        state.SkipWithError(whyNot.c_str());
        return;
    }
    qtApplication();
    auto connection = std::make_shared<Platform::X11Connection>(server->display());
    Platform::LinuxInputSource input(connection, {});
    Platform::SimPasteboard pasteboard;
    Platform::SimPrimarySelection primary;
    Platform::SimScreens screens;
    QtTaskQueue queue;
    SelectionMonitor monitor(input, pasteboard, primary, screens, queue);
    if (!monitor.start()) {
        state.SkipWithError("the server reports no raw input");
        return;
    }
    // Raw input reaches the monitor only through this notifier, and so only while a Qt event loop
    // runs.
    QSocketNotifier notifier(input.fileDescriptor(), QSocketNotifier::Read);
    QObject::connect(&notifier, &QSocketNotifier::activated, [&] { input.dispatchPendingEvents(); });
    // The clicks go out on a connection of their own, so the monitor's connection receives them
    // from the server as it would another client's.
    Display* poster = XOpenDisplay(server->display().c_str());

    QEventLoop loop;
    std::chrono::steady_clock::time_point reported;
    monitor.onSelectionEnded = [&](std::optional<Point>, SelectionGesture) {
        reported = std::chrono::steady_clock::now();
        loop.quit();
    };
    for (auto _ : state) {
        XTestFakeButtonEvent(poster, 1, True, CurrentTime);
        // Waits until the server has handled the press, so none of its cost falls after the clock
        // reading below.
        XSync(poster, False);
        const auto released = std::chrono::steady_clock::now();
        XTestFakeButtonEvent(poster, 1, False, CurrentTime);
        XSync(poster, False);
        QTimer timeout;
        timeout.setSingleShot(true);
        QObject::connect(&timeout, &QTimer::timeout, &loop, &QEventLoop::quit);
        // Ends the loop after five seconds if no report comes; otherwise exec() would wait
        // forever.
        timeout.start(5000);
        loop.exec();
        timeout.stop();
        // A report 100.4 ms after the release, with a settle of 100 ms, counts as 0.4 ms.
        const auto late = reported - released - SelectionMonitor::settleDelay;
        state.SetIterationTime(std::chrono::duration<double>(late).count());
        // Far apart, so that no two clicks count as one double click.
        QEventLoop pause;
        QTimer::singleShot(450, &pause, &QEventLoop::quit);
        pause.exec();
    }
    XCloseDisplay(poster);
}
// Manual time leaves the 450 ms pause out of the result. The count is fixed because each iteration
// takes at least 550 ms of real time, about 11 s for 20, which a count chosen from the tiny
// measured times would multiply.
BENCHMARK(SelectionMonitorReleaseToReport)->UseManualTime()->Iterations(20)->Unit(benchmark::kMicrosecond);

} // namespace
