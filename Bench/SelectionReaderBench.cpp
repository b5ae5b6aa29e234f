// The selection reader against a Qt window on the tests' private desktop: one read over the
// accessibility bus, and one through the primary selection with accessibility off. Beside them, the
// focused field's facts asked in one snapshot and, as the baseline, one question at a time.

#include "Actions/KeySender.h"
#include "Base/VelmoLog.h"
#include "Platform/Linux/LinuxAccessibility.h"
#include "Platform/Linux/LinuxFrontApplication.h"
#include "Platform/Linux/LinuxPasteboard.h"
#include "Platform/Linux/LinuxPrimarySelection.h"
#include "Platform/Linux/X11Connection.h"
#include "Platform/Sim/SimKeyEventPoster.h"
#include "Platform/Sim/SimScreens.h"
#include "Platform/Sim/SimSpellChecker.h"
#include "Support/PrivateDesktopSession.h"
#include "Support/TemporaryFolder.h"
#include "VelmoLogic/Controller/SelectionReader.h"

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <filesystem>
#include <sstream>

namespace velmo {
namespace {

using namespace std::chrono_literals;

// The desktop, the probe window with "hello" selected, and the services the reader reads through.
struct ReaderDesk {
    // Declared first because the log's initializer below uses its path, and so destroyed last,
    // after the session and the log that live under it.
    TemporaryFolder folder;
    std::unique_ptr<PrivateDesktopSession> session;
    std::string whyNot;
    pid_t probe = 0;
    std::shared_ptr<Platform::X11Connection> connection;
    std::unique_ptr<Platform::X11EventPump> pump;
    std::unique_ptr<Platform::LinuxPasteboard> pasteboard;
    std::unique_ptr<Platform::LinuxPrimarySelection> primary;
    std::unique_ptr<Platform::LinuxFrontApplication> front;
    std::unique_ptr<Platform::LinuxAccessibility> accessibility;
    // Pointed at a bus address where nothing listens, to force the road through the primary
    // selection.
    std::unique_ptr<Platform::LinuxAccessibility> accessibilityOff;
    Platform::SimKeyEventPoster poster;
    Platform::SimScreens screens;
    Platform::SimSpellChecker speller;
    VelmoLog log{folder.path() / "bench.log", 1 << 20, true};
    ManualQueue queue;
    std::unique_ptr<KeySender> sender;

    // Brings the desk up in a fixed order: session, probe window, selection, then the services
    // that read it. After a false return the later pointers are still null, so the desk must not
    // be used.
    bool start() {
        session = PrivateDesktopSession::start(folder.path() / "session", whyNot);
        if (!session) return false;
        ::setenv("DBUS_SESSION_BUS_ADDRESS", session->busAddress().c_str(), 1);
        int pipeEnds[2];
        if (::pipe(pipeEnds) != 0) return false;
        // Looked up beside the running benchmark's own executable, so the working directory does
        // not matter.
        auto program =
            std::filesystem::read_symlink("/proc/self/exe").parent_path() / "velmo-accessible-probe";
        auto pid = session->spawn({program.string()},
                                  {"QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1", "QT_QPA_PLATFORM=xcb"}, pipeEnds[1]);
        ::close(pipeEnds[1]);
        // The write end is closed here by now; if it stayed open, the pipe would never reach end
        // of file when the probe exits. A failed spawn gives an empty line, which the check for
        // "ready" below turns down before `pid` is dereferenced.
        std::string line = pid ? PrivateDesktopSession::readLine(pipeEnds[0], 20s) : std::string();
        ::close(pipeEnds[0]);
        std::istringstream words(line);
        std::string ready, window;
        int fieldX = 0, fieldY = 0, width = 0, height = 0, textLeft = 0;
        // A line "ready 77 20 30 200 40 6" gives window 77, a field at 20,30 of 200 by 40, and
        // text starting 6 in from its left edge. The click below then lands at x = 20 + 6 + 2 =
        // 28, y = 30 + 40 / 2 = 50.
        words >> ready >> window >> fieldX >> fieldY >> width >> height >> textLeft;
        if (ready != "ready") {
            whyNot = "the probe window did not show";
            return false;
        }
        probe = *pid;
        // The window must be active before the keys are sent, since they go to whatever has the
        // focus; --sync waits for that.
        session->run({"xdotool", "windowactivate", "--sync", window});
        session->run({"xdotool", "mousemove", "--window", window, std::to_string(fieldX + textLeft + 2),
                      std::to_string(fieldY + height / 2), "click", "1"});
        // Home puts the caret at the start wherever the click left it, and five steps to the right
        // with shift held select the five letters of "hello", the text that the benchmarks check
        // for.
        session->run({"xdotool", "key", "--delay", "30", "Home", "shift+Right", "shift+Right", "shift+Right",
                      "shift+Right", "shift+Right"});
        // One connection is shared by the pump, the pasteboard, the primary selection and the
        // front application.
        connection = std::make_shared<Platform::X11Connection>(session->display());
        pump = std::make_unique<Platform::X11EventPump>(connection);
        pasteboard = std::make_unique<Platform::LinuxPasteboard>(connection);
        primary = std::make_unique<Platform::LinuxPrimarySelection>(connection);
        front = std::make_unique<Platform::LinuxFrontApplication>(connection);
        accessibility = std::make_unique<Platform::LinuxAccessibility>(
            Platform::LinuxAccessibility::Options{session->busAddress()});
        accessibilityOff = std::make_unique<Platform::LinuxAccessibility>(
            Platform::LinuxAccessibility::Options{"unix:path=" + (folder.path() / "no-bus").string()});
        screens.setScreens({{{0, 0, 640, 480}, {0, 0, 640, 480}}});
        // Dereferences the services made above, so it has to come after them.
        sender = std::make_unique<KeySender>(
            KeySender::Environment{*pasteboard, poster, queue, log, *front, *accessibility});
        return true;
    }

    // Both roads get the same services and differ only in the accessibility passed in. Needs a
    // desk whose start() succeeded.
    std::shared_ptr<SelectionReader> reader(Platform::Accessibility& through) {
        return SelectionReader::make({through, *front, *pasteboard, *primary, screens, speller, *sender,
                                      queue, Time::systemClock(), std::string("org.velmo.Velmo")});
    }
};

// Start runs once per process, at the first call. A failure is remembered too: later calls get
// null and the same reason without another attempt. The benchmarks share this one desk, so none of
// them may change the selection.
ReaderDesk* desk(std::string& whyNot) {
    static ReaderDesk made;
    static bool started = made.start();
    whyNot = made.whyNot;
    return started ? &made : nullptr;
}

std::optional<Selection> readOnce(ReaderDesk& desk, SelectionReader& reader,
                                  std::optional<std::int64_t> primaryAtDown) {
    // Filled by the callback, which has to run before read() returns: this is a local, and nothing
    // here advances the queue.
    std::optional<Selection> result;
    // The road's look at the front application comes with each read.
    reader.read(std::nullopt, std::nullopt, primaryAtDown, desk.front->frontApplication(),
                [&](SelectionRead read) { result = read.selection; });
    return result;
}

void SelectionReadOverAccessibility(benchmark::State& state) {
    std::string whyNot;
    auto* d = desk(whyNot);
    if (!d) return state.SkipWithError(whyNot.c_str());
    auto reader = d->reader(*d->accessibility);
    // The toolkit publishes its tree a moment after the window shows.
    auto until = std::chrono::steady_clock::now() + 10s;
    // Retries every 50 ms for up to ten seconds, outside the timed loop. Running out of time is
    // not reported here; the first timed read then fails with "nothing read".
    while (!readOnce(*d, *reader, std::nullopt) && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(50ms);
    for (auto _ : state) {
        auto selection = readOnce(*d, *reader, std::nullopt);
        // Checked on every pass, so that a read that fails quickly is not counted as a fast one.
        if (!selection || selection->context.text != "hello") return state.SkipWithError("nothing read");
    }
}
// Real time, because much of a read is spent waiting for other processes to answer over the bus,
// which this process's CPU time would not show.
BENCHMARK(SelectionReadOverAccessibility)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5);

// The field the reader reads, once the toolkit has published it.
std::optional<Platform::AccessibleElement> focusedField(ReaderDesk& d) {
    auto until = std::chrono::steady_clock::now() + 10s;
    for (;;) {
        auto focused = d.accessibility->focusedElement(d.probe);
        // A focused element alone is not enough: its first character must be readable as well.
        // After ten seconds the last lookup is returned as it is, possibly empty, so callers check
        // it.
        if ((focused && d.accessibility->text(*focused, {0, 1})) || std::chrono::steady_clock::now() > until)
            return focused;
        std::this_thread::sleep_for(50ms);
    }
}

void TextSnapshotAtOnce(benchmark::State& state) {
    std::string whyNot;
    auto* d = desk(whyNot);
    if (!d) return state.SkipWithError(whyNot.c_str());
    // Looked up once before the loop, so the figure holds the snapshot alone and not the search
    // for the field.
    auto field = focusedField(*d);
    if (!field) return state.SkipWithError("no focused field");
    for (auto _ : state) {
        auto snapshot = d->accessibility->textSnapshot(*field);
        if (snapshot.text != "hello") return state.SkipWithError("nothing read");
    }
}
BENCHMARK(TextSnapshotAtOnce)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5);

// The same facts one question after the other, as the reader asked them before snapshots.
void TextQuestionsOneByOne(benchmark::State& state) {
    std::string whyNot;
    auto* d = desk(whyNot);
    if (!d) return state.SkipWithError(whyNot.c_str());
    auto field = focusedField(*d);
    if (!field) return state.SkipWithError("no focused field");
    auto& ax = *d->accessibility;
    for (auto _ : state) {
        auto role = ax.role(*field);
        // The range has to be known before the text and the bounds can be asked, as both take it.
        // With the role, the frame and the settable flag that makes six questions a pass, against
        // one call in the snapshot benchmark.
        auto range = ax.selectedRange(*field);
        if (!range) return state.SkipWithError("no range");
        auto text = ax.text(*field, *range);
        auto bounds = ax.bounds(*field, *range);
        auto frame = ax.frame(*field);
        auto settable = ax.isValueSettable(*field);
        if (text != "hello") return state.SkipWithError("nothing read");
        // These four answers are not used otherwise; the text already is, by the comparison above.
        benchmark::DoNotOptimize(role);
        benchmark::DoNotOptimize(bounds);
        benchmark::DoNotOptimize(frame);
        benchmark::DoNotOptimize(settable);
    }
}
BENCHMARK(TextQuestionsOneByOne)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5);

void SelectionReadThroughPrimary(benchmark::State& state) {
    std::string whyNot;
    auto* d = desk(whyNot);
    if (!d) return state.SkipWithError(whyNot.c_str());
    auto reader = d->reader(*d->accessibilityOff);
    // The change count is asked afresh on each pass and lowered by one: a current count of 7 is
    // passed as 6 at the press.
    for (auto _ : state) {
        // A count at the press that differs from the current one: the probe took the selection since.
        auto selection = readOnce(*d, *reader, d->primary->changeCount() - 1);
        if (!selection || selection->context.text != "hello") return state.SkipWithError("nothing read");
    }
}
BENCHMARK(SelectionReadThroughPrimary)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5);

} // namespace
} // namespace velmo
