// The simulated window list held to the X11 one: another program's windows are listed front to
// back with their process, their class and where they are, a window kept above the others on a
// higher layer.

#include "Platform/Linux/LinuxWindowList.h"
#include "Platform/Sim/SimWindowList.h"
#include "Support/BackendTest.h"
#include "Support/X11Desktop.h"

#include <algorithm>

namespace velmo {

namespace {

using Platform::ListedWindow;

// One shown window: its class, its process, where it was asked to be and whether it stays above.
struct Shown {
    std::string className;
    std::int32_t pid;
    Rect bounds;
    bool above;
};

// The listed window of the process, or null.
const ListedWindow* ofProcess(const std::vector<ListedWindow>& listed, std::int32_t pid) {
    auto found = std::find_if(listed.begin(), listed.end(),
                              [&](const ListedWindow& window) { return window.ownerPID == pid; });
    return found == listed.end() ? nullptr : &*found;
}

struct SimWindowsBackend {
    static constexpr const char* name = "Sim";
    static std::unique_ptr<SimWindowsBackend> start(std::string&) {
        return std::make_unique<SimWindowsBackend>();
    }
    Platform::WindowList& list() { return sim; }
    // A new window goes in front of the others of its layer.
    void show(const Shown& window) {
        ListedWindow listed{window.pid, window.className, window.above ? 3 : 0, 1, window.bounds};
        auto windows = sim.onScreenWindows();
        auto firstOfLayer = std::find_if(windows.begin(), windows.end(), [&](const ListedWindow& other) {
            return other.layer <= listed.layer;
        });
        windows.insert(firstOfLayer, listed);
        sim.setWindows(std::move(windows));
    }
    std::vector<ListedWindow> listedOnceItHas(const std::vector<Shown>&) { return sim.onScreenWindows(); }

    Platform::SimWindowList sim;
};

// Under a private X server managed by openbox, which frames each window.
struct LinuxWindowsBackend {
    static constexpr const char* name = "Linux";
    static std::unique_ptr<LinuxWindowsBackend> start(std::string& whyNot) {
        auto desktop = X11Desktop::start(whyNot, X11Desktop::Manager::openbox);
        if (!desktop) return nullptr;
        return std::make_unique<LinuxWindowsBackend>(std::move(desktop));
    }
    explicit LinuxWindowsBackend(std::unique_ptr<X11Desktop> started)
        : desktop(std::move(started)), real(desktop->connection()) {}
    Platform::WindowList& list() { return real; }
    void show(const Shown& window) {
        desktop->window({.className = window.className,
                         .pid = static_cast<unsigned long>(window.pid),
                         .x = static_cast<int>(window.bounds.x),
                         .y = static_cast<int>(window.bounds.y),
                         .width = static_cast<unsigned>(window.bounds.width),
                         .height = static_cast<unsigned>(window.bounds.height),
                         .above = window.above});
    }
    // The manager maps and frames windows on its own time: a window counts once its frame has
    // at least the size asked for.
    std::vector<ListedWindow> listedOnceItHas(const std::vector<Shown>& shown) {
        return X11Desktop::askUntil(
            [&] { return real.onScreenWindows(); },
            [&](const std::vector<ListedWindow>& windows) {
                return std::all_of(shown.begin(), shown.end(), [&](const Shown& window) {
                    const ListedWindow* listed = ofProcess(windows, window.pid);
                    return listed && listed->bounds.width >= window.bounds.width &&
                           listed->bounds.height >= window.bounds.height;
                });
            });
    }

    std::unique_ptr<X11Desktop> desktop;
    Platform::LinuxWindowList real;
};

template <typename Backend> struct WindowListBackends : BackendTest<Backend> {};
using Backends = ::testing::Types<SimWindowsBackend, LinuxWindowsBackend>;
TYPED_TEST_SUITE(WindowListBackends, Backends, BackendName);

TYPED_TEST(WindowListBackends, WindowsAreListedFrontToBackWithOwnerPlaceAndLayer) {
    // Shown in this order: the palette stays above, the reader comes in front of the editor.
    const std::vector<Shown> shown = {{"Editor", 4321, {40, 60, 300, 200}, false},
                                      {"Palette", 4322, {400, 80, 120, 40}, true},
                                      {"Reader", 4323, {60, 90, 250, 150}, false}};
    for (const auto& window : shown)
        this->backend->show(window);
    const auto listed = this->backend->listedOnceItHas(shown);

    std::vector<const ListedWindow*> found;
    for (const auto& window : shown) {
        SCOPED_TRACE(window.className);
        const ListedWindow* listedWindow = ofProcess(listed, window.pid);
        ASSERT_NE(listedWindow, nullptr);
        EXPECT_EQ(listedWindow->ownerName, window.className);
        EXPECT_EQ(listedWindow->alpha, 1);
        EXPECT_EQ(listedWindow->layer > 0, window.above);
        // A window manager's frame holds the window: at least its size, around its place.
        const Rect& bounds = listedWindow->bounds;
        EXPECT_GE(bounds.width, window.bounds.width);
        EXPECT_GE(bounds.height, window.bounds.height);
        EXPECT_LE(bounds.x, window.bounds.x + 1);
        EXPECT_GE(bounds.x + bounds.width, window.bounds.x + window.bounds.width);
        found.push_back(listedWindow);
    }
    const ListedWindow* editor = found[0];
    const ListedWindow* palette = found[1];
    const ListedWindow* reader = found[2];
    EXPECT_LT(palette, reader) << "the window kept above comes first";
    EXPECT_LT(reader, editor) << "the later window is in front";
}

} // namespace

} // namespace velmo
