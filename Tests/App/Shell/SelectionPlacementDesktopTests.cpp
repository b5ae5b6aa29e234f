// Where the built program puts the bar and the intent circles on a private desktop: text selected
// in a Qt window, a GTK window and xterm gets a bar whose whole window, and circles whose windows,
// leave the selected text uncovered, selection after selection. The selected text's rectangle is
// the one the application reports on the accessibility bus, or, in xterm, its row of cells.

#include "Platform/Linux/LinuxAccessibility.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>

// X11 last: its macros (None, Bool, Status) clash with ordinary names.
#include "Support/ProgramDesktop.h"

namespace velmo {

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

using DesktopWindows::eventually;
using DesktopWindows::patience;

// Selections per kind of window.
constexpr int runs = 10;
const std::string text = "https://example.com/docs/start";

// A mapped window of the program outside the window manager's stacking: the bar, a circle, a dot.
struct Floating {
    Rect frame;
    unsigned long window = 0;
};

std::vector<Floating> shownFloating(Display* display) {
    std::vector<Floating> shown;
    for (const auto& window : DesktopWindows::floating(display, "velmo"))
        shown.push_back({Rect{static_cast<double>(window.x), static_cast<double>(window.y),
                              static_cast<double>(window.width), static_cast<double>(window.height)},
                         window.window});
    return shown;
}

// The bar's window: the program's floating window as large as a bar is.
std::optional<Rect> barOf(const std::vector<Floating>& shown) {
    for (const auto& floating : shown)
        if (floating.frame.width >= 150 && floating.frame.height >= 50) return floating.frame;
    return std::nullopt;
}

// The circles' windows: a 30-point circle with a 10-point margin.
std::vector<Rect> circlesOf(const std::vector<Floating>& shown) {
    std::vector<Rect> circles;
    for (const auto& floating : shown)
        if (floating.frame.width == 50 && floating.frame.height == 50) circles.push_back(floating.frame);
    return circles;
}

std::string describe(const Rect& rect) {
    std::ostringstream out;
    out << rect.x << "," << rect.y << " " << rect.width << "x" << rect.height;
    return out.str();
}

class SelectionPlacementDesktopTest : public velmo::testing::ProgramDesktopTest {
protected:
    SelectionPlacementDesktopTest() : ProgramDesktopTest({.screen = "1280x800x24"}) {}

    void SetUp() override {
        ProgramDesktopTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        ax = std::make_unique<Platform::LinuxAccessibility>(
            Platform::LinuxAccessibility::Options{session->busAddress(), 5000ms});
    }

    // A user of sense mode with the intent circles on and nothing else shown first.
    std::vector<std::string> senseUser() {
        return userFolders(R"({"sense": {"enabled": true, "basicBar": false, "basicBarDoubleClick": false, )"
                           R"("intentCircles": true, "showDot": false}})");
    }

    // The client window titled `title` and where it is on the root, once the manager shows it.
    std::optional<std::pair<Window, Rect>> windowTitled(const std::string& title) {
        std::optional<std::pair<Window, Rect>> found;
        eventually([&] {
            const auto window = DesktopWindows::placedTitled(display, title);
            if (!window) return false;
            found = {window->window,
                     Rect{static_cast<double>(window->x), static_cast<double>(window->y),
                          static_cast<double>(window->width), static_cast<double>(window->height)}};
            return true;
        });
        return found;
    }

    // Brings the window to the front and clicks at `point` in it, which ends the selection and any
    // bar of the program. The pointer then rests past the double-click time, so that the next press
    // starts a selection of its own rather than a second click.
    bool clearAt(Window window, Point point) {
        if (!session->run({"xdotool", "windowactivate", "--sync", std::to_string(window)})) return false;
        if (!session->run({"xdotool", "mousemove", std::to_string(static_cast<int>(point.x)),
                           std::to_string(static_cast<int>(point.y)), "click", "1", "sleep", "0.6"}))
            return false;
        return eventually([&] { return !barOf(shownFloating(display)); });
    }

    bool drag(int left, int right, int y) {
        return session->run({"xdotool",
                             "mousemove",
                             std::to_string(left),
                             std::to_string(y),
                             "mousedown",
                             "1",
                             "sleep",
                             "0.1",
                             "mousemove",
                             std::to_string((left + right) / 2),
                             std::to_string(y),
                             "sleep",
                             "0.1",
                             "mousemove",
                             std::to_string(right),
                             std::to_string(y),
                             "sleep",
                             "0.1",
                             "mouseup",
                             "1"});
    }

    // The text field focused in the program `pid`, and where it is.
    std::optional<std::pair<Platform::AccessibleElement, Rect>> focusedField(pid_t pid) {
        std::optional<std::pair<Platform::AccessibleElement, Rect>> found;
        eventually([&] {
            auto focused = ax->focusedElement(pid);
            if (!focused) return false;
            auto frame = ax->frame(*focused);
            if (!frame || frame->width <= 0) return false;
            found = {*focused, *frame};
            return true;
        });
        return found;
    }

    // The selected text's rectangle as the application reports it.
    std::optional<Rect> selectedBounds(const Platform::AccessibleElement& field) {
        std::optional<Rect> bounds;
        eventually([&] {
            auto range = ax->selectedRange(field);
            if (!range || range->length() <= 0) return false;
            bounds = ax->bounds(field, *range);
            return bounds && bounds->width > 0 && bounds->height > 0;
        });
        return bounds;
    }

    // Waits for the bar and its circles to come to rest (no window of the program moved, came or
    // went for longer than the circles take to open), then checks that none of them covers
    // `selection`. Gives the number of circles.
    std::size_t expectClearOf(const Rect& selection, const std::string& run) {
        constexpr auto rest = 600ms;
        std::vector<Floating> shown;
        auto since = std::chrono::steady_clock::now();
        const bool settled = eventually([&] {
            const auto now = shownFloating(display);
            const bool same =
                now.size() == shown.size() &&
                std::equal(now.begin(), now.end(), shown.begin(),
                           [](const Floating& a, const Floating& b) { return a.frame == b.frame; });
            if (!same) {
                shown = now;
                since = std::chrono::steady_clock::now();
                return false;
            }
            return barOf(shown) && std::chrono::steady_clock::now() - since >= rest;
        });
        EXPECT_TRUE(settled) << run << ": no bar came to rest; " << shown.size() << " windows of the program";
        if (!settled) return 0;
        const Rect bar = *barOf(shown);
        EXPECT_FALSE(bar.overlaps(selection)) << run << ": the bar's window " << describe(bar)
                                              << " covers the selection " << describe(selection);
        const auto circles = circlesOf(shown);
        for (const Rect& circle : circles)
            EXPECT_FALSE(circle.overlaps(selection)) << run << ": a circle's window " << describe(circle)
                                                     << " covers the selection " << describe(selection);
        return circles.size();
    }

    // Selects the text of a window whose field the accessibility bus shows, `runs` times; gives
    // the number of circles seen.
    std::size_t selectInField(pid_t pid, Window window, const std::string& kind) {
        std::size_t circles = 0;
        for (int run = 0; run < runs; ++run) {
            const std::string name = kind + " run " + std::to_string(run + 1);
            EXPECT_TRUE(session->run({"xdotool", "windowactivate", "--sync", std::to_string(window)}));
            const auto field = focusedField(pid);
            EXPECT_TRUE(field) << name << ": no focused field";
            if (!field) return circles;
            const Rect& frame = field->second;
            EXPECT_TRUE(clearAt(window, {frame.maxX() - 2, frame.midY()})) << name << ": a bar stayed";
            EXPECT_TRUE(drag(static_cast<int>(frame.x) + 4, static_cast<int>(frame.maxX()) - 4,
                             static_cast<int>(frame.midY())));
            const auto bounds = selectedBounds(field->first);
            EXPECT_TRUE(bounds) << name << ": nothing selected";
            if (bounds) circles += expectClearOf(*bounds, name);
        }
        return circles;
    }

    std::optional<pid_t> startProgram() { return ProgramDesktopTest::startProgram(senseUser()); }

    std::unique_ptr<Platform::LinuxAccessibility> ax;
};

TEST_F(SelectionPlacementDesktopTest, TheBarAndTheCirclesLeaveTheSelectionInQtAndGtk) {
    const fs::path probeProgram = program.parent_path() / "velmo-accessible-probe";
    ASSERT_TRUE(fs::exists(probeProgram)) << "build velmo-accessible-probe";
    if (!session->run({"sh", "-c", "command -v zenity >/dev/null"}))
        GTEST_SKIP() << "zenity is not installed (scripts/setup-deps installs it)";
    const auto velmo = startProgram();
    ASSERT_TRUE(velmo) << "the program did not start";
    ASSERT_TRUE(ax->available());

    // Qt: the probe's line edit.
    const auto qt = session->spawn({probeProgram.string(), "--text=" + text},
                                   {"QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1", "QT_QPA_PLATFORM=xcb"});
    ASSERT_TRUE(qt);
    const auto qtWindow = windowTitled("Velmo accessible probe");
    ASSERT_TRUE(qtWindow) << "the Qt window did not show";
    EXPECT_GT(selectInField(*qt, qtWindow->first, "Qt"), 0u) << "no circles came in the Qt window";

    // GTK: a dialog's entry.
    const auto gtk = session->spawn(
        {"zenity", "--entry", "--title=Entry probe", "--text=Where to?", "--entry-text=" + text});
    ASSERT_TRUE(gtk);
    const auto gtkWindow = windowTitled("Entry probe");
    ASSERT_TRUE(gtkWindow) << "the GTK window did not show";
    EXPECT_GT(selectInField(*gtk, gtkWindow->first, "GTK"), 0u) << "no circles came in the GTK window";

    ::kill(*velmo, SIGTERM);
    EXPECT_EQ(PrivateDesktopSession::waitForExit(*velmo, patience), 0);
}

// A terminal's selection has no rectangle the program can read: the bar goes beside the pointer.
// The program starts afresh for it, as a terminal's selection after other windows' has been seen
// to bring no bar on this desktop.
TEST_F(SelectionPlacementDesktopTest, TheBarAndTheCirclesLeaveTheSelectedRowInXterm) {
    if (!session->run({"sh", "-c", "command -v xterm >/dev/null"}))
        GTEST_SKIP() << "xterm is not installed (scripts/setup-deps installs it)";
    const auto velmo = startProgram();
    ASSERT_TRUE(velmo) << "the program did not start";

    // xterm, in the fixed font: the first row holds the text, 2 pixels in from the window's edges.
    // Without accessibility the selected row is known from the terminal's cells: it spans the
    // window's width, one cell high.
    constexpr int columns = 60, rows = 4, border = 2;
    ASSERT_TRUE(session->spawn({"xterm", "-fn", "fixed", "-geometry",
                                std::to_string(columns) + "x" + std::to_string(rows) + "+200+300", "-title",
                                "Terminal probe", "-e", "sh", "-c", "printf '" + text + "'; exec sleep 600"},
                               {}));
    const auto terminal = windowTitled("Terminal probe");
    ASSERT_TRUE(terminal) << "xterm did not show";
    const Rect& client = terminal->second;
    const double cellWidth = (client.width - 2 * border) / columns;
    const double cellHeight = (client.height - 2 * border) / rows;
    const Rect row{client.x + border, client.y + border, cellWidth * columns, cellHeight};
    std::size_t circles = 0;
    for (int run = 0; run < runs; ++run) {
        const std::string name = "xterm run " + std::to_string(run + 1);
        EXPECT_TRUE(clearAt(terminal->first, {row.midX(), row.maxY() + 2 * cellHeight}))
            << name << ": a bar stayed";
        const int y = static_cast<int>(row.midY());
        EXPECT_TRUE(drag(static_cast<int>(row.x + cellWidth / 2),
                         static_cast<int>(row.x + cellWidth * (static_cast<double>(text.size()) + 2)), y));
        circles += expectClearOf(row, name);
    }
    EXPECT_GT(circles, 0u) << "no circles came in xterm";

    ::kill(*velmo, SIGTERM);
    EXPECT_EQ(PrivateDesktopSession::waitForExit(*velmo, patience), 0);
}

} // namespace

} // namespace velmo
