// The maker's demonstration on a private desktop: `velmo --demo-maker --step=result` shows the
// maker window with its result face drawn, as the X server shows it, and its trial run done, as a
// screen reader finds it; dragging the window's background moves it through the window manager.
//
// The window manager puts each managed window into a frame of its own, so the program's window is
// a grandchild of the root window, not a child: the window is looked for through the whole tree.

#include "Platform/Linux/LinuxAccessibility.h"

#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <thread>
#include <vector>

// X11 last: its macros (None, Bool, Status) clash with ordinary names.
#include "Support/ProgramDesktop.h"

namespace velmo {

namespace {

using namespace std::chrono_literals;

using DesktopWindows::eventually;
using DesktopWindows::patience;
using DesktopWindows::titled;

// A window's pixels as 0xRRGGBB.
struct Pixels {
    int width = 0, height = 0;
    std::vector<unsigned long> rgb;

    unsigned long at(int x, int y) const { return rgb[static_cast<std::size_t>(y * width + x)]; }
    static int red(unsigned long pixel) { return static_cast<int>((pixel >> 16) & 0xff); }
    static int green(unsigned long pixel) { return static_cast<int>((pixel >> 8) & 0xff); }
    static int blue(unsigned long pixel) { return static_cast<int>(pixel & 0xff); }

    // The box of the pixels `wanted` picks inside `x0..x1` x `y0..y1`, or nothing.
    struct Box {
        int left, top, right, bottom, count;
    };
    std::optional<Box> box(const std::function<bool(unsigned long)>& wanted, int x0, int y0, int x1,
                           int y1) const {
        Box found{x1, y1, x0, y0, 0};
        for (int y = std::max(y0, 0); y < std::min(y1, height); ++y)
            for (int x = std::max(x0, 0); x < std::min(x1, width); ++x)
                if (wanted(at(x, y))) {
                    found.left = std::min(found.left, x), found.right = std::max(found.right, x);
                    found.top = std::min(found.top, y), found.bottom = std::max(found.bottom, y);
                    ++found.count;
                }
        if (found.count == 0) return std::nullopt;
        return found;
    }
};

Pixels pixelsOf(XImage* image, int width, int height) {
    Pixels pixels{width, height, {}};
    pixels.rgb.reserve(static_cast<std::size_t>(width * height));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            pixels.rgb.push_back(XGetPixel(image, x, y) & 0xffffff);
    return pixels;
}

class MakerDemoDesktopTest : public velmo::testing::ProgramDesktopTest {
protected:
    MakerDemoDesktopTest() : ProgramDesktopTest({.screen = "1024x768x24", .trayHost = false}) {}
};

// The first element named `name` below `element`, depth first.
std::optional<Platform::AccessibleElement> findNamed(Platform::Accessibility& ax,
                                                     const Platform::AccessibleElement& element,
                                                     const std::string& name, int depth = 0) {
    if (depth > 16) return std::nullopt;
    if (ax.name(element) == name) return element;
    auto children = ax.children(element);
    if (!children) return std::nullopt;
    for (const auto& child : *children)
        if (auto found = findNamed(ax, child, name, depth + 1)) return found;
    return std::nullopt;
}

TEST_F(MakerDemoDesktopTest, TheResultStepShowsTheMadeExtensionTriedAndReadyToInstall) {
    auto velmo = session->spawn({program.string(), "--demo-maker", "--step=result"}, userFolders());
    ASSERT_TRUE(velmo);
    std::optional<Window> window;
    ASSERT_TRUE(eventually([&] {
        return (window = titled(display, DefaultRootWindow(display), "Make an extension")).has_value();
    })) << "no maker window";
    XWindowAttributes attributes{};
    ASSERT_TRUE(XGetWindowAttributes(display, *window, &attributes));
    // At least as wide as the maker's content, and grown from 420 points to hold the result.
    EXPECT_GE(attributes.width, 480);
    EXPECT_GT(attributes.height, 420);
    int left = 0, top = 0;
    Window child = 0;
    XTranslateCoordinates(display, *window, DefaultRootWindow(display), 0, 0, &left, &top, &child);

    // The trial ran on the sample and pasted it in capitals; the install button is on offer.
    Platform::LinuxAccessibility ax(Platform::LinuxAccessibility::Options{session->busAddress(), 5000ms});
    ASSERT_TRUE(ax.available());
    std::optional<Rect> install;
    bool tried = false;
    eventually([&] {
        auto application = ax.applicationElement(*velmo);
        if (!application) return false;
        tried = findNamed(ax, *application, "VELMO").has_value();
        if (auto button = findNamed(ax, *application, "Install")) install = ax.frame(*button);
        return tried && install.has_value();
    });
    EXPECT_TRUE(tried) << "the trial's pasted text is not shown";
    ASSERT_TRUE(install) << "no install button";

    // As drawn: the install button filled with the accent colour at the trailing edge, inside the
    // content's 24-point margin, and the header's symbol on an accent-tinted square at the top
    // leading corner.
    const auto accent = [](unsigned long pixel) { return Pixels::blue(pixel) - Pixels::red(pixel) > 100; };
    const auto tinted = [](unsigned long pixel) {
        const int lead = Pixels::blue(pixel) - Pixels::red(pixel);
        return lead > 12 && lead <= 100;
    };
    const int x0 = static_cast<int>(install->x) - left, y0 = static_cast<int>(install->y) - top;
    const int x1 = x0 + static_cast<int>(install->width), y1 = y0 + static_cast<int>(install->height);
    // Probed as each frame is drawn, until one shows both: the face may be drawn after the
    // accessibility bus already tells of the button.
    std::optional<Pixels> shown;
    DesktopWindows::drawnFrameHolds(display, *window, [&](XImage* image, int width, int height) {
        shown = pixelsOf(image, width, height);
        const auto button = shown->box(accent, x0, y0, x1, y1);
        return button && button->count > (x1 - x0) * (y1 - y0) / 2 && shown->box(tinted, 0, 0, 100, 80);
    });
    ASSERT_TRUE(shown) << "the maker window was never drawn";
    const auto filled = shown->box(accent, x0, y0, x1, y1);
    ASSERT_TRUE(filled) << "the install button is not filled";
    EXPECT_GT(filled->count, (x1 - x0) * (y1 - y0) / 2) << "the install button is not filled";
    EXPECT_NEAR(shown->width - 1 - filled->right, 24, 3);
    EXPECT_GT(filled->left, shown->width / 2);
    const auto symbol = shown->box(tinted, 0, 0, 100, 80);
    ASSERT_TRUE(symbol) << "no header symbol";
    EXPECT_NEAR(symbol->left, 24, 3);
    EXPECT_NEAR(symbol->right - symbol->left + 1, 36, 3);
    EXPECT_NEAR(symbol->bottom - symbol->top + 1, 36, 3);

    ::kill(*velmo, SIGTERM);
    EXPECT_EQ(PrivateDesktopSession::waitForExit(*velmo, patience), 0);
}

TEST_F(MakerDemoDesktopTest, DraggingTheWindowsBackgroundMovesIt) {
    auto velmo = session->spawn({program.string(), "--demo-maker", "--step=input"}, userFolders());
    ASSERT_TRUE(velmo);
    std::optional<Window> window;
    ASSERT_TRUE(eventually([&] {
        return (window = titled(display, DefaultRootWindow(display), "Make an extension")).has_value();
    })) << "no maker window";
    const auto where = [&] {
        int left = 0, top = 0;
        Window child = 0;
        XTranslateCoordinates(display, *window, DefaultRootWindow(display), 0, 0, &left, &top, &child);
        return std::pair<int, int>{left, top};
    };
    // Placed by the window manager once mapped: the place counts once the frame's size is known and
    // two reads agree. The demonstration puts the window's own top-left 40 pixels into the screen,
    // and there it stays, though the window grows to fit its content as it is shown.
    const auto framed = [&] {
        Atom type = None;
        int format = 0;
        unsigned long items = 0, after = 0;
        unsigned char* data = nullptr;
        XGetWindowProperty(display, *window, XInternAtom(display, "_NET_FRAME_EXTENTS", False), 0, 4, False,
                           AnyPropertyType, &type, &format, &items, &after, &data);
        if (data) XFree(data);
        return type != None;
    };
    std::pair<int, int> placed{-1, -1};
    ASSERT_TRUE(eventually([&] {
        XWindowAttributes attributes{};
        if (!XGetWindowAttributes(display, *window, &attributes) || attributes.map_state != IsViewable ||
            !framed())
            return false;
        const auto now = where();
        const bool held = now == placed;
        placed = now;
        return held;
    }));
    EXPECT_EQ(placed, (std::pair<int, int>{40, 40})) << "the window is not where it was put";
    const auto [left, top] = placed;
    // Inside the content's margin, at the top leading corner: no control there.
    const int x = left + 6, y = top + 6;
    const auto run = [&](std::vector<std::string> arguments) {
        auto tool = session->spawn(arguments);
        return tool && PrivateDesktopSession::waitForExit(*tool, patience) == 0;
    };
    ASSERT_TRUE(run({"xdotool", "mousemove", std::to_string(x), std::to_string(y), "mousedown", "1"}));
    // The window manager takes the keyboard for its move (the press alone grabs only the pointer,
    // for the program).
    EXPECT_TRUE(eventually([&] {
        const int grabbed = XGrabKeyboard(display, DefaultRootWindow(display), False, GrabModeAsync,
                                          GrabModeAsync, CurrentTime);
        if (grabbed == GrabSuccess) XUngrabKeyboard(display, CurrentTime);
        XSync(display, False);
        return grabbed == AlreadyGrabbed;
    })) << "no move began";
    ASSERT_TRUE(
        run({"xdotool", "mousemove", std::to_string(x + 120), std::to_string(y + 80), "mouseup", "1"}));
    std::pair<int, int> moved;
    EXPECT_TRUE(eventually([&] {
        moved = where();
        return moved.first - left == 120 && moved.second - top == 80;
    })) << "the window did not follow: from "
        << left << "," << top << " to " << moved.first << "," << moved.second;

    ::kill(*velmo, SIGTERM);
    EXPECT_EQ(PrivateDesktopSession::waitForExit(*velmo, patience), 0);
}

} // namespace

} // namespace velmo
