// The simulated screens held to the ones Qt reads from an X server: one primary screen covering
// the whole root window, and the pointer where it was put, both in the screens' space (origin at
// the primary's bottom left, y growing upwards).

#include "Platform/Linux/LinuxScreens.h"
#include "Platform/Sim/SimScreens.h"
#include "Support/BackendTest.h"
#include "Support/XvfbServer.h"

#include <QGuiApplication>
#include <QScreen>
#include <cstdlib>
#include <optional>
#include <string>

// X11 last: its macros (None, Bool, Status) clash with Qt's names.
#include <X11/Xlib.h>

namespace velmo {

namespace {

constexpr int rootWidth = 800;
constexpr int rootHeight = 600;

struct SimScreensBackend {
    static constexpr const char* name = "Sim";
    static std::unique_ptr<SimScreensBackend> start(std::string&) {
        auto backend = std::make_unique<SimScreensBackend>();
        const Rect whole{0, 0, rootWidth, rootHeight};
        backend->sim.setScreens({{whole, whole}});
        return backend;
    }
    Platform::Screens& screens() { return sim; }
    // The pointer at (x, y) of the root window, whose origin is its top left.
    void putPointer(int x, int y) {
        sim.setMouseLocation({static_cast<double>(x), static_cast<double>(rootHeight - y)});
    }

    Platform::SimScreens sim;
};

// Qt on its X11 platform, connected to a private X server of 800 × 600 pixels without a window
// manager, so that the whole root is available.
struct LinuxScreensBackend {
    static constexpr const char* name = "Linux";
    static std::unique_ptr<LinuxScreensBackend> start(std::string& whyNot) {
        auto server = XvfbServer::start(whyNot, "800x600x24");
        if (!server) return nullptr;
        Display* display = XOpenDisplay(server->display().c_str());
        if (!display) {
            whyNot = "cannot connect to the private X server";
            return nullptr;
        }
        return std::make_unique<LinuxScreensBackend>(std::move(server), display);
    }
    LinuxScreensBackend(std::unique_ptr<XvfbServer> started, Display* display)
        : server(std::move(started)), display_(display), displayBefore_(variable("DISPLAY")),
          platformBefore_(variable("QT_QPA_PLATFORM")) {
        ::setenv("QT_QPA_PLATFORM", "xcb", 1);
        ::setenv("DISPLAY", server->display().c_str(), 1);
        application = std::make_unique<QGuiApplication>(argc_, argv_);
    }
    // The next Qt application of the process finds the environment as the other tests left it.
    ~LinuxScreensBackend() {
        application.reset();
        XCloseDisplay(display_);
        restore("DISPLAY", displayBefore_);
        restore("QT_QPA_PLATFORM", platformBefore_);
    }
    LinuxScreensBackend(const LinuxScreensBackend&) = delete;
    LinuxScreensBackend& operator=(const LinuxScreensBackend&) = delete;

    Platform::Screens& screens() { return real; }
    void putPointer(int x, int y) {
        XWarpPointer(display_, 0, DefaultRootWindow(display_), 0, 0, 0, 0, x, y);
        XSync(display_, False);
    }

    static std::optional<std::string> variable(const char* name) {
        const char* value = std::getenv(name);
        return value ? std::optional<std::string>(value) : std::nullopt;
    }
    static void restore(const char* name, const std::optional<std::string>& value) {
        if (value)
            ::setenv(name, value->c_str(), 1);
        else
            ::unsetenv(name);
    }

    std::unique_ptr<XvfbServer> server;
    Display* display_;
    std::optional<std::string> displayBefore_, platformBefore_;
    // QGuiApplication keeps references to both for its whole life.
    int argc_ = 1;
    char name_[6] = "velmo";
    char* argv_[2] = {name_, nullptr};
    std::unique_ptr<QGuiApplication> application;
    Platform::LinuxScreens real;
};

template <typename Backend> struct ScreensBackends : BackendTest<Backend> {};
using Backends = ::testing::Types<SimScreensBackend, LinuxScreensBackend>;
TYPED_TEST_SUITE(ScreensBackends, Backends, BackendName);

TYPED_TEST(ScreensBackends, OnePrimaryScreenCoversTheRoot) {
    const auto screens = this->backend->screens().screens();
    ASSERT_EQ(screens.size(), 1u);
    const Rect whole{0, 0, rootWidth, rootHeight};
    EXPECT_EQ(screens.front().frame, whole);
    EXPECT_EQ(screens.front().visibleFrame, whole);
}

TYPED_TEST(ScreensBackends, ThePointerCountsFromTheBottomLeftUpwards) {
    const struct {
        int x, y;
        Point expected;
    } cases[] = {
        {0, 0, {0, 600}},     // the root's top left corner
        {799, 599, {799, 1}}, // its bottom right pixel
        {400, 10, {400, 590}},
        {10, 590, {10, 10}},
    };
    for (const auto& c : cases) {
        this->backend->putPointer(c.x, c.y);
        EXPECT_EQ(this->backend->screens().mouseLocation(), c.expected) << c.x << ", " << c.y;
    }
}

} // namespace

} // namespace velmo
