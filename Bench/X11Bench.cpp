// The X11 backends against a private Xvfb: the cost of posting a key (finding it on the layout and
// sending it), the time from posting a key with XTest to its arrival in a focused window, a clipboard write
// by one program's pasteboard read back by another's, and a 20 MB clipboard crossing to and from xclip,
// measured against xclip crossing to itself.

#include "Extension/KeyCombo.h"
#include "Platform/Linux/LinuxKeyEventPoster.h"
#include "Platform/Linux/X11Connection.h"
#include "Support/PumpedPasteboard.h"
#include "Support/TemporaryFolder.h"
#include "Support/Xclip.h"
#include "Support/XvfbServer.h"

#include <benchmark/benchmark.h>
#include <poll.h>

// X11 last: its macros (None, Bool, Status) clash with ordinary names.
#include <X11/Xlib.h>

using namespace velmo;

namespace {

// The server for the whole run, or nothing with the reason.
XvfbServer* sharedServer(std::string& whyNot) {
    static std::string reason;
    static std::unique_ptr<XvfbServer> server = XvfbServer::start(reason);
    whyNot = reason;
    return server.get();
}

// Waits for the next key press of the window's connection; false after a second without one.
bool nextKeyPress(Display* display) {
    for (int round = 0; round < 1000; ++round) {
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == KeyPress) return true;
        }
        pollfd readable{ConnectionNumber(display), POLLIN, 0};
        ::poll(&readable, 1, 1);
    }
    return false;
}

void X11KeyPostToArrival(benchmark::State& state) {
    std::string whyNot;
    XvfbServer* server = sharedServer(whyNot);
    if (!server) {
        state.SkipWithError(whyNot.c_str());
        return;
    }
    Display* display = XOpenDisplay(server->display().c_str());
    Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 100, 100, 0, 0, 0);
    XSelectInput(display, window, KeyPressMask | StructureNotifyMask);
    XMapWindow(display, window);
    XEvent mapped;
    do
        XNextEvent(display, &mapped);
    while (mapped.type != MapNotify);
    XSetInputFocus(display, window, RevertToParent, CurrentTime);
    XSync(display, False);
    Platform::LinuxKeyEventPoster poster(std::make_shared<Platform::X11Connection>(server->display()));
    const KeyEventStep down{0, true, false, 0}, up{0, false, false, 0}; // the A key
    for (auto _ : state) {
        poster.post(down, 1, Platform::KeyEventDestination::session, 0);
        if (!nextKeyPress(display)) {
            state.SkipWithError("a posted key never arrived");
            break;
        }
        state.PauseTiming();
        poster.post(up, 1, Platform::KeyEventDestination::session, 0);
        state.ResumeTiming();
    }
    XCloseDisplay(display);
}
BENCHMARK(X11KeyPostToArrival)->Unit(benchmark::kMicrosecond)->UseRealTime();

// What the poster costs the main thread for one copy shortcut: Command (Control) down, C down and
// up, Command up, sent to the root window, which takes no key events.
void X11KeyPost(benchmark::State& state) {
    std::string whyNot;
    XvfbServer* server = sharedServer(whyNot);
    if (!server) {
        state.SkipWithError(whyNot.c_str());
        return;
    }
    Platform::LinuxKeyEventPoster poster(std::make_shared<Platform::X11Connection>(server->display()));
    const auto steps = KeyEventSequence::build(8, KeyComboParser::command);
    for (auto _ : state) {
        for (const auto& step : steps) {
            if (!poster.post(step, 1, Platform::KeyEventDestination::session, 0)) {
                state.SkipWithError("the layout has no such key");
                return;
            }
        }
    }
}
BENCHMARK(X11KeyPost)->Unit(benchmark::kMicrosecond)->UseRealTime();

void X11ClipboardWriteThenRead(benchmark::State& state) {
    std::string whyNot;
    XvfbServer* server = sharedServer(whyNot);
    if (!server) {
        state.SkipWithError(whyNot.c_str());
        return;
    }
    PumpedPasteboard writer(server->display());
    PumpedPasteboard reader(server->display());
    const std::string text(static_cast<std::size_t>(state.range(0)), 'x');
    for (auto _ : state) {
        writer.pasteboard.clearContents();
        writer.pasteboard.writeItems({{{Platform::PasteboardType::plainText, text}}});
        auto read = reader.pasteboard.data(0, Platform::PasteboardType::plainText);
        if (!read || read->size() != text.size()) {
            state.SkipWithError("the clipboard did not come back");
            break;
        }
    }
}
BENCHMARK(X11ClipboardWriteThenRead)->Arg(100)->Arg(100'000)->Unit(benchmark::kMicrosecond)->UseRealTime();

constexpr std::size_t largeClipboard = 20'000'000;
constexpr auto xclipLimit = std::chrono::seconds(60);

// Who serves the 20 MB clipboard and who reads it.
enum class Side { velmo, xclip };

void X11Clipboard20MB(benchmark::State& state, Side server, Side reader) {
    std::string whyNot;
    XvfbServer* x = sharedServer(whyNot);
    if (!x || !Xclip::installed()) {
        state.SkipWithError(x ? "xclip is not installed" : whyNot.c_str());
        return;
    }
    TemporaryFolder folder;
    auto input = (folder.path() / "in").string(), output = (folder.path() / "out").string();
    std::string text;
    while (text.size() < largeClipboard)
        text += "한😀 Grüße\n";
    Xclip::writeFile(input, text);
    PumpedPasteboard ours(x->display(), std::chrono::seconds(20));
    pid_t serving = -1;
    if (server == Side::velmo) {
        ours.pasteboard.writeItems({{{Platform::PasteboardType::plainText, text}}});
    } else {
        auto before = ours.pasteboard.changeCount();
        serving = Xclip::start(x->display(), {"-quiet", "-selection", "clipboard", "-i", input});
        for (int round = 0; round < 20000 && ours.pasteboard.changeCount() == before; ++round)
            ::poll(nullptr, 0, 1);
    }
    for (auto _ : state) {
        std::size_t size = 0;
        if (reader == Side::velmo) {
            size = ours.pasteboard.data(0, Platform::PasteboardType::plainText).value_or("").size();
        } else {
            pid_t reading = Xclip::start(x->display(), {"-selection", "clipboard", "-o"}, {}, output);
            if (Xclip::finish(reading, xclipLimit) == 0) size = Xclip::readFile(output).size();
        }
        if (size != text.size()) {
            state.SkipWithError("the clipboard did not come back whole");
            break;
        }
    }
    if (serving > 0) Xclip::stop(serving);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK_CAPTURE(X11Clipboard20MB, VelmoServesXclipReads, Side::velmo, Side::xclip)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(X11Clipboard20MB, XclipServesVelmoReads, Side::xclip, Side::velmo)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(X11Clipboard20MB, XclipServesXclipReads, Side::xclip, Side::xclip)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace
