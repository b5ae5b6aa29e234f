// The simulated screens held to the ones Qt reads from an X server: one primary screen covering
// the whole root window, the pointer where it was put and the active window's frame, all in the
// screen space (the root's own: origin at its top left, y growing downwards); and the choice of the
// main screen among several.

#include "Platform/Linux/LinuxScreens.h"
#include "Platform/Sim/SimScreens.h"
#include "Support/BackendTest.h"

#include <QGuiApplication>
#include <QScreen>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <string>

// X11 last: its macros (None, Bool, Status) clash with Qt's names.
#include "Support/X11Desktop.h"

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
    // The pointer at (x, y) of the root window.
    void putPointer(int x, int y) { sim.setMouseLocation({static_cast<double>(x), static_cast<double>(y)}); }
    // A window at (x, y) of the root window, made the active one.
    void activateWindowAt(int x, int y, int width, int height) {
        sim.setActiveWindowFrame(Rect{static_cast<double>(x), static_cast<double>(y),
                                      static_cast<double>(width), static_cast<double>(height)});
    }

    Platform::SimScreens sim;
};

// Qt on its X11 platform, connected to a private X server of 800 × 600 pixels without a window
// manager, so that the whole root is available. With no window manager to do it, the test names the
// active window on the root itself.
struct LinuxScreensBackend {
    static constexpr const char* name = "Linux";
    static std::unique_ptr<LinuxScreensBackend> start(std::string& whyNot) {
        auto desktop = X11Desktop::start(whyNot, X11Desktop::Manager::none, "800x600x24");
        if (!desktop) return nullptr;
        return std::make_unique<LinuxScreensBackend>(std::move(desktop));
    }
    explicit LinuxScreensBackend(std::unique_ptr<X11Desktop> started)
        : desktop(std::move(started)), displayBefore_(variable("DISPLAY")),
          platformBefore_(variable("QT_QPA_PLATFORM")), real(desktop->connection()) {
        ::setenv("QT_QPA_PLATFORM", "xcb", 1);
        ::setenv("DISPLAY", desktop->display().c_str(), 1);
        application = std::make_unique<QGuiApplication>(argc_, argv_);
    }
    // The next Qt application of the process finds the environment as the other tests left it.
    ~LinuxScreensBackend() {
        application.reset();
        restore("DISPLAY", displayBefore_);
        restore("QT_QPA_PLATFORM", platformBefore_);
    }
    LinuxScreensBackend(const LinuxScreensBackend&) = delete;
    LinuxScreensBackend& operator=(const LinuxScreensBackend&) = delete;

    Platform::Screens& screens() { return real; }
    void putPointer(int x, int y) {
        Display* other = desktop->other();
        XWarpPointer(other, 0, DefaultRootWindow(other), 0, 0, 0, 0, x, y);
        XSync(other, False);
    }
    void activateWindowAt(int x, int y, int width, int height) {
        if (window_) XDestroyWindow(desktop->other(), window_);
        window_ = desktop->window(
            {.x = x, .y = y, .width = static_cast<unsigned>(width), .height = static_cast<unsigned>(height)});
        desktop->makeActive(window_);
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

    std::unique_ptr<X11Desktop> desktop;
    std::optional<std::string> displayBefore_, platformBefore_;
    // QGuiApplication keeps references to both for its whole life.
    int argc_ = 1;
    char name_[6] = "velmo";
    char* argv_[2] = {name_, nullptr};
    std::unique_ptr<QGuiApplication> application;
    Platform::LinuxScreens real;
    Window window_ = 0;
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

TYPED_TEST(ScreensBackends, ThePointerCountsFromTheTopLeftDownwards) {
    const struct {
        int x, y;
        Point expected;
    } cases[] = {
        {0, 0, {0, 0}},         // the root's top left corner
        {799, 599, {799, 599}}, // its bottom right pixel
        {400, 10, {400, 10}},
        {10, 590, {10, 590}},
    };
    for (const auto& c : cases) {
        this->backend->putPointer(c.x, c.y);
        EXPECT_EQ(this->backend->screens().mouseLocation(), c.expected) << c.x << ", " << c.y;
    }
}

TYPED_TEST(ScreensBackends, TheActiveWindowsFrameIsReadInTheScreensSpace) {
    EXPECT_EQ(this->backend->screens().activeWindowFrame(), std::nullopt);
    this->backend->activateWindowAt(500, 100, 200, 150);
    EXPECT_EQ(this->backend->screens().activeWindowFrame(), (Rect{500, 100, 200, 150}));
    // With one screen, that screen is the main one wherever the pointer is.
    this->backend->putPointer(10, 10);
    const auto main = this->backend->screens().mainScreen();
    ASSERT_TRUE(main.has_value());
    EXPECT_EQ(main->frame, (Rect{0, 0, rootWidth, rootHeight}));
}

// Under a scale of 2 the root's 800 × 600 pixels are 400 × 300 of Qt's coordinates, and the pointer
// is read in those, wherever on the screen it lies.
TEST(LinuxScreensScaled, ThePointerAndTheActiveFrameAreReadInTheToolkitsCoordinates) {
    const auto scaleBefore = LinuxScreensBackend::variable("QT_SCALE_FACTOR");
    ::setenv("QT_SCALE_FACTOR", "2", 1);
    std::string whyNot;
    auto backend = LinuxScreensBackend::start(whyNot);
    LinuxScreensBackend::restore("QT_SCALE_FACTOR", scaleBefore);
    if (!backend) GTEST_SKIP() << whyNot;
    const struct {
        int x, y;
        Point expected;
    } cases[] = {
        {0, 0, {0, 0}},
        {799, 599, {399, 299}},
        {401, 21, {200, 10}},
    };
    for (const auto& c : cases) {
        backend->putPointer(c.x, c.y);
        EXPECT_EQ(backend->screens().mouseLocation(), c.expected) << c.x << ", " << c.y;
    }
    // The active window's frame goes through the same conversion.
    backend->activateWindowAt(500, 100, 200, 150);
    EXPECT_EQ(backend->screens().activeWindowFrame(), (Rect{250, 50, 100, 75}));
}

// Two screens side by side with their tops aligned, the primary on the left, each with a strip of 20
// at its top kept from windows.
TEST(MainScreen, IsTheScreenOfTheActiveWindowThenThePointersThenThePrimary) {
    const ScreenGeometry left{{0, 0, 1000, 800}, {0, 20, 1000, 780}};
    const ScreenGeometry right{{1000, 0, 1200, 900}, {1000, 20, 1200, 880}};
    const std::vector<ScreenGeometry> two{left, right};
    const struct {
        const char* name;
        std::vector<ScreenGeometry> screens;
        std::optional<Rect> active;
        Point pointer;
        std::optional<ScreenGeometry> expected;
    } cases[] = {
        {"the active window on the right, the pointer on the left",
         two,
         Rect{1200, 100, 300, 200},
         {10, 10},
         right},
        {"a window across both goes with its larger part", two, Rect{900, 100, 300, 200}, {10, 10}, right},
        {"equal parts go to the screen listed first", two, Rect{900, 100, 200, 200}, {1500, 10}, left},
        {"no active window: the pointer's screen", two, std::nullopt, {1500, 10}, right},
        {"an active window on no screen: the pointer's screen",
         two,
         Rect{5000, 0, 10, 10},
         {1500, 10},
         right},
        {"a window only touching a screen's edge is not on it", two, Rect{1000, 900, 50, 50}, {10, 10}, left},
        {"an unreadable frame counts as none", two, Rect{0, 0, std::nan(""), 10}, {1500, 10}, right},
        {"neither: the primary", two, std::nullopt, {-50, -50}, left},
        {"no screen at all", {}, Rect{0, 0, 10, 10}, {0, 0}, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Platform::mainScreen(c.screens, c.active, c.pointer), c.expected) << c.name;
}

} // namespace

} // namespace velmo
