// The obstacle probe against a real program: a Qt window with a tool bar on a private desktop,
// read over the session's accessibility bus.

#include "Base/Time.h"
#include "Platform/Linux/LinuxAccessibility.h"
#include "Support/PrivateDesktopSession.h"
#include "Support/TemporaryFolder.h"
#include "VelmoLogic/Bar/AXObstacleProbe.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <sstream>

// X11 last: its macros (None, Bool, Status) clash with ordinary names.
#include <X11/Xlib.h>

namespace velmo {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// Where a rectangle of the window's client area lies on the root.
std::optional<Rect> onRoot(const std::string& displayName, unsigned long window, int x, int y, int width,
                           int height) {
    Display* display = XOpenDisplay(displayName.c_str());
    if (!display) return std::nullopt;
    int rootX = 0, rootY = 0;
    Window child = 0;
    const bool translated =
        XTranslateCoordinates(display, window, DefaultRootWindow(display), x, y, &rootX, &rootY, &child);
    XCloseDisplay(display);
    if (!translated) return std::nullopt;
    return Rect{static_cast<double>(rootX), static_cast<double>(rootY), static_cast<double>(width),
                static_cast<double>(height)};
}

TEST(AXObstacleProbeDesktopTest, TheFrontApplicationsToolbarIsAnObstacle) {
    TemporaryFolder folder;
    std::string whyNot;
    auto session = PrivateDesktopSession::start(folder.path() / "session", whyNot);
    if (!session) GTEST_SKIP() << whyNot;
    int pipeEnds[2];
    ASSERT_EQ(::pipe(pipeEnds), 0);
    const fs::path program = fs::read_symlink("/proc/self/exe").parent_path() / "velmo-accessible-probe";
    const auto pid =
        session->spawn({program.string(), "--toolbar"},
                       {"QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1", "QT_QPA_PLATFORM=xcb"}, pipeEnds[1]);
    ::close(pipeEnds[1]);
    const std::string ready = pid ? PrivateDesktopSession::readLine(pipeEnds[0], 20s) : std::string();
    const std::string tools = pid ? PrivateDesktopSession::readLine(pipeEnds[0], 20s) : std::string();
    ::close(pipeEnds[0]);
    std::istringstream readyWords(ready), toolWords(tools);
    std::string word;
    unsigned long window = 0;
    int fieldX = 0, fieldY = 0, fieldWidth = 0, fieldHeight = 0;
    readyWords >> word >> window >> fieldX >> fieldY >> fieldWidth >> fieldHeight;
    ASSERT_EQ(word, "ready") << program;
    int x = 0, y = 0, width = 0, height = 0;
    toolWords >> word >> x >> y >> width >> height;
    ASSERT_EQ(word, "toolbar") << tools;
    const auto toolbar = onRoot(session->display(), window, x, y, width, height);
    const auto field = onRoot(session->display(), window, fieldX, fieldY, fieldWidth, fieldHeight);
    ASSERT_TRUE(toolbar && field);

    Platform::LinuxAccessibility accessibility(Platform::LinuxAccessibility::Options{session->busAddress()});
    // A clock that stands still: the walk is not cut short, whatever the machine's load (the budget
    // has its own tests); each read still waits at most the probe's time-out.
    Time::FakeClock clock;
    AXObstacleProbe probe(accessibility, clock);
    std::vector<Point> points;
    for (double along = 8; along < toolbar->width; along += 16)
        points.push_back({toolbar->minX() + along, toolbar->midY()});
    // The field below the tool bar, focused and holding the selection, is no obstacle.
    points.push_back({field->midX(), field->midY()});

    // The tree is published a moment after the window shows, and a read may time out on a busy
    // machine: ask until the answer comes.
    std::vector<Rect> found;
    const auto end = std::chrono::steady_clock::now() + 20s;
    while (found.empty() && std::chrono::steady_clock::now() < end) {
        found = probe.probe(*pid, points, *field);
        if (found.empty()) std::this_thread::sleep_for(100ms);
    }
    ASSERT_EQ(found.size(), 1u);
    EXPECT_NEAR(found[0].x, toolbar->x, 1);
    EXPECT_NEAR(found[0].y, toolbar->y, 1);
    EXPECT_NEAR(found[0].width, toolbar->width, 1);
    EXPECT_NEAR(found[0].height, toolbar->height, 1);
    EXPECT_EQ(accessibility.processIdentifier(*accessibility.applicationElement(*pid)), *pid);
}

} // namespace
} // namespace velmo
