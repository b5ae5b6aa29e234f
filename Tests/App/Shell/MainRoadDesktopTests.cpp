// The main use of the built program on a private desktop: a selection in another application gets
// the bar, Copy fills the clipboard (in terminals too, without a key that would interrupt them), the hot key
// brings the bar back for the same selection, a shell action's result replaces the selection, the tray's
// Settings item opens the settings window whose start-at-login switch writes the autostart entry, and the
// tray's Quit ends the program; with sense mode on, what a selection shows first. The controls are found as a
// screen reader finds them, by their names on the accessibility bus, and clicked with the pointer.

#include "Platform/Linux/LinuxAccessibility.h"
#include "Support/Xclip.h"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <gio/gio.h>
#include <gtest/gtest.h>
#include <map>
#include <sqlite3.h>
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

using Frame = DesktopWindows::Placed;

// How many cases the case store at `database` holds, read over a connection of the test's own; -1
// when it cannot be read.
long long storedCases(const fs::path& database) {
    sqlite3* db = nullptr;
    long long count = -1;
    if (sqlite3_open_v2(database.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT COUNT(*) FROM cases", -1, &statement, nullptr) == SQLITE_OK &&
            sqlite3_step(statement) == SQLITE_ROW)
            count = sqlite3_column_int64(statement, 0);
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    return count;
}

// Every mapped window of the program that takes no part in the window manager's stacking.
std::vector<Frame> shownFloating(Display* display) {
    return DesktopWindows::floating(display, "velmo");
}

// The program's bar as the X server shows it: a mapped window of its own that takes no part in
// the window manager's stacking, as large as a bar is.
std::optional<Frame> shownBar(Display* display) {
    for (const auto& frame : shownFloating(display))
        if (frame.width >= 60 && frame.height >= 30) return frame;
    return std::nullopt;
}

// The program's window titled `title` while it is mapped, where it is on the screen.
std::optional<Frame> shownTitled(Display* display, const std::string& title) {
    return DesktopWindows::placedTitled(display, title);
}

// The lightness of a pixel of a 24-bit image, 0 to 255.
int lightness(unsigned long pixel) {
    const int red = static_cast<int>((pixel >> 16) & 0xff), green = static_cast<int>((pixel >> 8) & 0xff),
              blue = static_cast<int>(pixel & 0xff);
    return (std::max({red, green, blue}) + std::min({red, green, blue})) / 2;
}

// The summon dot: a small mapped window of the program outside the window manager's stacking.
std::optional<Frame> shownDot(Display* display) {
    for (const auto& frame : shownFloating(display))
        if (frame.width <= 40 && frame.height <= 40) return frame;
    return std::nullopt;
}

// The first element named `name` below `element` whose frame lies inside `within`, depth first;
// the element itself goes to `found` when given.
std::optional<Rect> findNamed(Platform::Accessibility& ax, const Platform::AccessibleElement& element,
                              const std::string& name, const Frame& within, int depth = 0,
                              std::optional<Platform::AccessibleRole> role = std::nullopt,
                              Platform::AccessibleElement* found = nullptr) {
    if (depth > 12) return std::nullopt;
    if (ax.name(element) == name && (!role || ax.role(element) == role)) {
        auto frame = ax.frame(element);
        if (frame && frame->width > 0 && frame->x >= within.x &&
            frame->maxX() <= within.x + within.width + 1 && frame->y >= within.y &&
            frame->maxY() <= within.y + within.height + 1) {
            if (found) *found = element;
            return frame;
        }
    }
    auto children = ax.children(element);
    if (!children) return std::nullopt;
    for (const auto& child : *children)
        if (auto frame = findNamed(ax, child, name, within, depth + 1, role, found)) return frame;
    return std::nullopt;
}

// What a screen reader hears of the programs' states on the accessibility bus: every state change
// signal, with its sender, object, state and new value, in the order the bus delivered them. It
// asks the registry for the showing state's changes, which toolkits send only to listeners.
class StateChangeLog {
public:
    struct Change {
        std::string sender, path, state;
        int value = 0;
    };

    // The log on the accessibility bus of the session bus at `address`, or nothing with the reason.
    static std::unique_ptr<StateChangeLog> open(const std::string& address, std::string& whyNot) {
        std::unique_ptr<StateChangeLog> log(new StateChangeLog());
        whyNot = log->connect(address);
        if (!whyNot.empty()) return nullptr;
        return log;
    }
    ~StateChangeLog() {
        if (bus_) {
            if (subscription_) g_dbus_connection_signal_unsubscribe(bus_, subscription_);
            g_object_unref(bus_);
        }
        while (g_main_context_iteration(context_, FALSE)) {
        }
        g_main_context_unref(context_);
    }
    StateChangeLog(const StateChangeLog&) = delete;
    StateChangeLog& operator=(const StateChangeLog&) = delete;

    // The changes delivered so far, once the program whose object `element` is has answered a call on
    // the log's connection: the bus delivers what the program sent before its answer first.
    const std::vector<Change>& changesBefore(const Platform::AccessibleElement& element) {
        GVariant* reply = g_dbus_connection_call_sync(
            bus_, element.bus.c_str(), element.path.c_str(), "org.a11y.atspi.Accessible", "GetRole", nullptr,
            nullptr, G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr);
        if (reply) g_variant_unref(reply);
        return changes();
    }
    void clear() {
        changes();
        changes_.clear();
    }

private:
    const std::vector<Change>& changes() {
        while (g_main_context_iteration(context_, FALSE)) {
        }
        return changes_;
    }
    StateChangeLog() : context_(g_main_context_new()) {}

    static GDBusConnection* connectTo(const std::string& address) {
        return g_dbus_connection_new_for_address_sync(
            address.c_str(),
            GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                 G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
            nullptr, nullptr, nullptr);
    }

    std::string connect(const std::string& sessionAddress) {
        GDBusConnection* session = connectTo(sessionAddress);
        if (!session) return "no session bus connection";
        GVariant* reply = g_dbus_connection_call_sync(
            session, "org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress", nullptr,
            G_VARIANT_TYPE("(s)"), G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr);
        g_object_unref(session);
        if (!reply) return "the accessibility bus gave no address";
        const char* address = nullptr;
        g_variant_get(reply, "(&s)", &address);
        bus_ = connectTo(address);
        g_variant_unref(reply);
        if (!bus_) return "no accessibility bus connection";
        g_main_context_push_thread_default(context_);
        subscription_ = g_dbus_connection_signal_subscribe(
            bus_, nullptr, "org.a11y.atspi.Event.Object", "StateChanged", nullptr, nullptr,
            G_DBUS_SIGNAL_FLAGS_NONE,
            [](GDBusConnection*, const gchar* sender, const gchar* path, const gchar*, const gchar*,
               GVariant* parameters, gpointer self) {
                // Toolkits differ in what follows the state and its value.
                if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE_TUPLE) ||
                    g_variant_n_children(parameters) < 2)
                    return;
                GVariant* first = g_variant_get_child_value(parameters, 0);
                GVariant* second = g_variant_get_child_value(parameters, 1);
                const bool known = g_variant_is_of_type(first, G_VARIANT_TYPE_STRING) &&
                                   g_variant_is_of_type(second, G_VARIANT_TYPE_INT32);
                const std::string state = known ? g_variant_get_string(first, nullptr) : "";
                const gint32 value = known ? g_variant_get_int32(second) : 0;
                g_variant_unref(first);
                g_variant_unref(second);
                if (!known) return;
                static_cast<StateChangeLog*>(self)->changes_.push_back({sender, path, state, value});
            },
            this, nullptr);
        g_main_context_pop_thread_default(context_);
        GVariant* registered = g_dbus_connection_call_sync(
            bus_, "org.a11y.atspi.Registry", "/org/a11y/atspi/registry", "org.a11y.atspi.Registry",
            "RegisterEvent", g_variant_new("(s)", "object:state-changed:showing"), nullptr,
            G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr);
        if (!registered) return "the accessibility registry refused the listener";
        g_variant_unref(registered);
        return {};
    }

    GMainContext* context_;
    GDBusConnection* bus_ = nullptr;
    unsigned subscription_ = 0;
    std::vector<Change> changes_;
};

class MainRoadDesktopTest : public velmo::testing::ProgramDesktopTest {
protected:
    // Large enough for the settings window.
    MainRoadDesktopTest() : ProgramDesktopTest({.screen = "1280x800x24"}) {}

    void SetUp() override {
        probeProgram = fs::read_symlink("/proc/self/exe").parent_path() / "velmo-accessible-probe";
        ASSERT_TRUE(fs::exists(probeProgram)) << "build velmo-accessible-probe";
        if (!Xclip::installed()) GTEST_SKIP() << "xclip is not installed (scripts/setup-deps installs it)";
        ProgramDesktopTest::SetUp();
    }
    void TearDown() override {
        for (int output : probeOutputs)
            ::close(output);
        ProgramDesktopTest::TearDown();
    }

    // A user's folders of its own, with one extension whose action puts its result in place of
    // the selection, and the members of `settings` added to the settings file.
    std::vector<std::string> userFolders(const std::string& settings = {}) {
        const fs::path package = userFolder() / "data" / "Velmo" / "Extensions" / "Shout.zozuvidozi";
        fs::create_directories(package);
        std::ofstream(package / "Config.yaml")
            << "identifier: test.shout\nname: Shout\nactions:\n  - title: Shout\n"
               "    shellscript: 'printf \"%s!\" \"$DURADOR_TEXT\"'\n    interpreter: /bin/sh\n"
               "    shellmode: none\n    after: paste-result\n";
        // First in the bar, so that it is on the first page beside the field's built-ins.
        return ProgramDesktopTest::userFolders(R"({"actionOrder": ["ext.test.shout.0"])" +
                                               (settings.empty() ? "" : ", " + settings) + "}");
    }

    // A probe window, its field and where its text lies, relative to the window.
    struct Probe {
        pid_t pid = 0;
        unsigned long window = 0;
        int fieldX = 0, fieldY = 0, fieldWidth = 0, fieldHeight = 0, textLeft = 0, helloWidth = 0,
            textWidth = 0;
    };

    // Starts a probe window whose field holds `text` (its own text when empty).
    std::optional<Probe> spawnProbe(const std::string& text = {}) {
        int ends[2];
        if (::pipe(ends) != 0) return std::nullopt;
        std::vector<std::string> arguments{probeProgram.string()};
        if (!text.empty()) arguments.push_back("--text=" + text);
        auto pid =
            session->spawn(arguments, {"QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1", "QT_QPA_PLATFORM=xcb"}, ends[1]);
        ::close(ends[1]);
        probeOutputs.push_back(ends[0]);
        std::istringstream words(pid ? PrivateDesktopSession::readLine(ends[0], patience) : std::string());
        std::string ready;
        Probe probe;
        words >> ready >> probe.window >> probe.fieldX >> probe.fieldY >> probe.fieldWidth >>
            probe.fieldHeight >> probe.textLeft >> probe.helloWidth >> probe.textWidth;
        if (ready != "ready") return std::nullopt;
        probe.pid = *pid;
        return probe;
    }

    bool startProbe() {
        auto probe = spawnProbe();
        if (!probe) return false;
        probeOutput = probeOutputs.back();
        probeWindow = probe->window;
        fieldX = probe->fieldX, fieldY = probe->fieldY, fieldWidth = probe->fieldWidth;
        fieldHeight = probe->fieldHeight, textLeft = probe->textLeft, helloWidth = probe->helloWidth;
        return true;
    }

    // Brings the probe's window to the front, with no bar of the program left on screen.
    bool activate(const Probe& probe) {
        // The program reads the activation and the pointer's events from one connection, in the
        // order the server sent them: a gesture made after this returns reaches it after the
        // activation, which hides any bar.
        if (!session->run({"xdotool", "windowactivate", "--sync", std::to_string(probe.window)}))
            return false;
        return eventually([&] { return !shownBar(display); });
    }

    // Drags across the probe's whole text, from just before the first glyph to well past the last;
    // the button goes up 0.3 s after the command started.
    bool dragAcrossText(const Probe& probe) {
        const std::string window = std::to_string(probe.window);
        const std::string y = std::to_string(probe.fieldY + probe.fieldHeight / 2);
        const int left = probe.fieldX + probe.textLeft - 1;
        const int right = probe.fieldX + probe.textLeft + probe.textWidth + 24;
        return session->run({"xdotool",
                             "mousemove",
                             "--window",
                             window,
                             std::to_string(left),
                             y,
                             "mousedown",
                             "1",
                             "sleep",
                             "0.1",
                             "mousemove",
                             "--window",
                             window,
                             std::to_string((left + right) / 2),
                             y,
                             "sleep",
                             "0.1",
                             "mousemove",
                             "--window",
                             window,
                             std::to_string(right),
                             y,
                             "sleep",
                             "0.1",
                             "mouseup",
                             "1"});
    }

    // Waits for the probe to say its field holds `text`.
    bool probeTextBecomes(const std::string& text) {
        const auto end = std::chrono::steady_clock::now() + patience;
        while (std::chrono::steady_clock::now() < end) {
            auto line = PrivateDesktopSession::readLine(probeOutput, 1s);
            if (line == "text " + text) return true;
        }
        return false;
    }

    std::optional<Frame> waitForBar() {
        std::optional<Frame> bar;
        eventually([&] { return (bar = shownBar(display)).has_value(); });
        return bar;
    }

    // Clicks the bar's button of that name where the accessibility bus says it is.
    bool clickButton(Platform::Accessibility& ax, pid_t velmo, const std::string& name) {
        auto bar = waitForBar();
        if (!bar) return false;
        std::optional<Rect> button;
        eventually([&] {
            auto application = ax.applicationElement(velmo);
            return application && (button = findNamed(ax, *application, name, *bar)).has_value();
        });
        if (!button) return false;
        const int x = static_cast<int>(button->midX());
        const int y = static_cast<int>(button->y + button->height / 2);
        return session->run(
            {"xdotool", "mousemove", std::to_string(x), std::to_string(y), "sleep", "0.2", "click", "1"});
    }

    // The text of the X selection `name` ("clipboard", "primary") as xclip reads it; empty when
    // xclip cannot read it.
    std::string selectionText(const std::string& name) {
        const std::string path = (folder.path() / name).string();
        pid_t pid = Xclip::start(session->display(), {"-o", "-selection", name}, {}, path);
        if (pid < 0 || Xclip::finish(pid, 5s) != 0) return {};
        return Xclip::readFile(path);
    }
    std::string clipboard() { return selectionText("clipboard"); }

    fs::path probeProgram;
    int probeOutput = -1;
    std::vector<int> probeOutputs;
    unsigned long probeWindow = 0;
    int fieldX = 0, fieldY = 0, fieldWidth = 0, fieldHeight = 0, textLeft = 0, helloWidth = 0;
};

TEST_F(MainRoadDesktopTest, ASelectionGetsTheBarWhoseActionsReachTheApplication) {
    ASSERT_TRUE(startProbe()) << "the probe window did not show";
    auto velmo = session->spawn({program.string()}, userFolders());
    ASSERT_TRUE(velmo);
    auto item = waitForLaunch();
    ASSERT_TRUE(item) << "no tray item registered";
    Platform::LinuxAccessibility ax(Platform::LinuxAccessibility::Options{session->busAddress(), 5000ms});
    ASSERT_TRUE(ax.available());

    // A double click selects the first word of the field; the bar comes up beside it.
    const std::string window = std::to_string(probeWindow);
    ASSERT_TRUE(session->run({"xdotool", "windowactivate", "--sync", window}));
    ASSERT_TRUE(session->run(
        {"xdotool", "mousemove", "--window", window, std::to_string(fieldX + textLeft + helloWidth / 2),
         std::to_string(fieldY + fieldHeight / 2), "click", "--repeat", "2", "--delay", "80", "1"}));
    ASSERT_TRUE(waitForBar()) << "the selection brought no bar";
    ASSERT_TRUE(clickButton(ax, *velmo, "Copy")) << "no Copy button";
    EXPECT_TRUE(eventually([&] { return clipboard() == "hello"; })) << clipboard();
    EXPECT_TRUE(eventually([&] { return !shownBar(display); })) << "the bar stayed after Copy";

    // The hot key brings the bar back for the selection still there; the shell action's result
    // replaces it.
    ASSERT_TRUE(session->run({"xdotool", "key", "ctrl+alt+super+p"}));
    ASSERT_TRUE(waitForBar()) << "the hot key brought no bar";
    ASSERT_TRUE(clickButton(ax, *velmo, "Shout")) << "no Shout button";
    EXPECT_TRUE(probeTextBecomes("hello! accessible world"));

    // The tray's Settings item brings the settings window; its start-at-login switch writes the
    // desktop's autostart entry.
    auto menuEntry = [&](const std::string& label) {
        int id = -1;
        eventually([&] {
            auto menu = watcher->menu(item->service);
            for (const auto& entry : menu.value_or(std::vector<StandInTrayWatcher::MenuEntry>{}))
                if (entry.label == label) id = entry.id;
            return id >= 0;
        });
        return id;
    };
    ASSERT_TRUE(watcher->click(item->service, menuEntry("Settings\u2026")));
    EXPECT_TRUE(eventually([&] {
        return session->run({"xdotool", "search", "--name", "^Velmo Settings$"});
    })) << "no settings window";
    std::optional<Rect> loginSwitch;
    eventually([&] {
        auto application = ax.applicationElement(*velmo);
        return application &&
               (loginSwitch = findNamed(ax, *application, "Start at login", Frame{0, 0, 10000, 10000}, 0,
                                        Platform::AccessibleRole::checkBox))
                   .has_value();
    });
    ASSERT_TRUE(loginSwitch) << "no start-at-login switch";
    // A check box without a text of its own answers clicks on its mark, at its leading edge.
    ASSERT_TRUE(session->run(
        {"xdotool", "mousemove",
         std::to_string(static_cast<int>(loginSwitch->x + std::min(8.0, loginSwitch->width / 2))),
         std::to_string(static_cast<int>(loginSwitch->y + loginSwitch->height / 2)), "sleep", "0.2", "click",
         "1"}));
    const fs::path autostart = userFolder() / "config" / "autostart" / "velmo.desktop";
    EXPECT_TRUE(eventually([&] { return fs::exists(autostart); })) << "no autostart entry";

    // The settings changed, so the menu is built anew, its entries with new identifiers, perhaps
    // only after the test read them: Quit is clicked again, as the menu is then, until the program
    // ends.
    std::optional<int> exitCode;
    EXPECT_TRUE(eventually([&] {
        watcher->click(item->service, menuEntry("Quit Velmo"));
        return (exitCode = PrivateDesktopSession::waitForExit(*velmo, std::chrono::seconds(2))).has_value();
    })) << "Quit did not end the program";
    EXPECT_EQ(exitCode, 0);
}

// What the bar's feedback mark is in an image of its window: at the centre of the bar's body (the
// window's opaque part, inside its shadow), a red cross, a check mark in the accent colour, or
// nothing yet.
enum class Mark { none, check, cross };

Mark markIn(XImage* image, int width, int height) {
    int left = width, right = -1, top = height, bottom = -1;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (((XGetPixel(image, x, y) >> 24) & 0xff) > 200) {
                left = std::min(left, x), right = std::max(right, x);
                top = std::min(top, y), bottom = std::max(bottom, y);
            }
    int red = 0, accent = 0;
    const int side = 20, midX = (left + right) / 2, midY = (top + bottom) / 2;
    for (int y = std::max(0, midY - side / 2); right >= left && y < std::min(height, midY + side / 2); ++y)
        for (int x = std::max(0, midX - side / 2); x < std::min(width, midX + side / 2); ++x) {
            const unsigned long pixel = XGetPixel(image, x, y);
            const int r = static_cast<int>((pixel >> 16) & 0xff), g = static_cast<int>((pixel >> 8) & 0xff),
                      b = static_cast<int>(pixel & 0xff);
            if (r > 180 && g < 120 && b < 110)
                ++red;
            else if (std::max({r, g, b}) - std::min({r, g, b}) > 80)
                ++accent;
        }
    if (red >= 6) return Mark::cross;
    if (accent >= 6) return Mark::check;
    return Mark::none;
}

// Whether the process is alive and not a zombie.
bool running(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) return false;
    const auto close = line.rfind(')');
    return close != std::string::npos && close + 2 < line.size() && line[close + 2] != 'Z';
}

// Each show of the bar tells assistive technology, once, that the bar and its window are showing,
// the bar first, as Qt tells it; a show that follows a quick hide tells it again.
TEST_F(MainRoadDesktopTest, EachShowOfTheBarTellsAssistiveTechnologyOnceThatItShows) {
    ASSERT_TRUE(startProbe()) << "the probe window did not show";
    std::string whyNot;
    auto log = StateChangeLog::open(session->busAddress(), whyNot);
    ASSERT_TRUE(log) << whyNot;
    auto velmo = session->spawn({program.string()}, userFolders());
    ASSERT_TRUE(velmo);
    ASSERT_TRUE(waitForLaunch()) << "no tray item registered";
    Platform::LinuxAccessibility ax(Platform::LinuxAccessibility::Options{session->busAddress(), 5000ms});
    ASSERT_TRUE(ax.available());
    const std::string window = std::to_string(probeWindow);
    ASSERT_TRUE(session->run({"xdotool", "windowactivate", "--sync", window}));
    const std::string x = std::to_string(fieldX + textLeft + helloWidth / 2);
    const std::string y = std::to_string(fieldY + fieldHeight / 2);
    auto selectWord = [&] {
        return session->run({"xdotool", "mousemove", "--window", window, x, y, "click", "--repeat", "2",
                             "--delay", "80", "1"});
    };

    // The bar's view and window, as the bus names them: the parents of its Copy button.
    std::optional<Platform::AccessibleElement> view, barWindow;
    auto findBar = [&] {
        auto bar = waitForBar();
        if (!bar) return false;
        return eventually([&] {
            auto application = ax.applicationElement(*velmo);
            Platform::AccessibleElement copy;
            if (!application || !findNamed(ax, *application, "Copy", *bar, 0, std::nullopt, &copy))
                return false;
            view = ax.parent(copy);
            barWindow = view ? ax.parent(*view) : std::nullopt;
            return barWindow.has_value();
        });
    };
    // The bar's view and window, in the order the program said they were showing since the log
    // was cleared.
    auto showings = [&] {
        std::vector<std::string> paths;
        for (const auto& change : log->changesBefore(*view))
            if (change.sender == view->bus && change.state == "showing" && change.value == 1 &&
                (change.path == view->path || change.path == barWindow->path))
                paths.push_back(change.path);
        return paths;
    };

    for (int show = 0; show < 2; ++show) {
        SCOPED_TRACE("show " + std::to_string(show + 1));
        log->clear();
        ASSERT_TRUE(selectWord());
        ASSERT_TRUE(findBar()) << "the selection brought no bar with a Copy button";
        const std::vector<std::string> expected{view->path, barWindow->path};
        std::vector<std::string> heard;
        EXPECT_TRUE(eventually([&] {
            heard = showings();
            return heard.size() >= expected.size();
        }));
        EXPECT_EQ(heard, expected);
        // A click beside the word puts the bar away; the next double click, apart from it, brings
        // the bar back.
        ASSERT_TRUE(session->run({"xdotool", "mousemove", "--window", window,
                                  std::to_string(fieldX + fieldWidth - 8), y, "click", "1", "sleep", "0.5"}));
        ASSERT_TRUE(eventually([&] { return !shownBar(display); })) << "the bar stayed after a click outside";
    }
}

// In a terminal the bar's Copy must not press Control+C (it would interrupt the program running
// there) and must still fill the clipboard: in an xterm and then an st, each running `sleep`, in one
// run of the program, so that the second terminal's selection also comes after a Copy.
TEST_F(MainRoadDesktopTest, CopyInATerminalFillsTheClipboardAndInterruptsNothing) {
    Platform::LinuxAccessibility ax(Platform::LinuxAccessibility::Options{session->busAddress(), 5000ms});
    ASSERT_TRUE(ax.available());
    auto velmo = session->spawn({program.string()}, userFolders());
    ASSERT_TRUE(velmo);
    ASSERT_TRUE(waitForLaunch()) << "no tray item registered";

    const struct {
        const char* program;
        const char* titleOption;
        const char* geometryOption;
    } terminals[] = {{"xterm", "-T", "-geometry"}, {"st", "-t", "-g"}};
    for (const auto& terminal : terminals) {
        SCOPED_TRACE(terminal.program);
        // A word of each terminal, so that its Copy is seen to fill the clipboard.
        const std::string word = std::string(terminal.program) + "word";
        const std::string title = std::string("velmo-") + terminal.program;
        const fs::path pidFile = folder.path() / (title + ".pid");
        // `exec` keeps the shell's process for sleep, so the file names sleep's process.
        auto term = session->spawn({terminal.program, terminal.titleOption, title, terminal.geometryOption,
                                    "40x6+40+60", "-e", "sh", "-c",
                                    "echo $$ > " + pidFile.string() + "; echo " + word + "; exec sleep 300"});
        ASSERT_TRUE(term) << terminal.program << " is not installed (scripts/setup-deps installs it)";
        pid_t sleeper = 0;
        ASSERT_TRUE(eventually([&] {
            std::ifstream(pidFile) >> sleeper;
            return sleeper > 0;
        })) << "the terminal ran no shell";
        std::optional<Frame> window;
        ASSERT_TRUE(eventually([&] { return (window = shownTitled(display, title)).has_value(); }));

        // A double click on the first line's word selects it (or its line, see below): the terminal
        // takes the primary selection, and the bar comes up. A busy machine may drop the gesture
        // (the double click read as two clicks): the word is selected again then, as a user would.
        std::optional<Frame> bar;
        for (int attempt = 0; attempt < 3 && !bar; ++attempt) {
            ASSERT_TRUE(
                session->run({"xdotool", "windowactivate", "--sync", std::to_string(window->window)}));
            ASSERT_TRUE(eventually([&] { return !shownBar(display); }));
            ASSERT_TRUE(session->run({"xdotool", "mousemove", std::to_string(window->x + 10),
                                      std::to_string(window->y + 8), "click", "--repeat", "2", "--delay",
                                      "80", "1"}));
            eventually([&] { return (bar = shownBar(display)).has_value(); }, 10s);
        }
        ASSERT_TRUE(bar) << "the selection brought no bar";
        // The Copy must put on the clipboard exactly what the terminal selected, which the program
        // read from it. st takes every click in its first 0.6 s for the third of a triple click (its
        // click clock starts as if two clicks had just been made): a double click as soon as its
        // window shows selects the whole line with its line end, one a moment later only the word.
        // No sign of st tells when that time is over, so either selection is taken.
        const std::string selected = selectionText("primary");
        ASSERT_TRUE(selected == word || selected == word + "\n") << ::testing::PrintToString(selected);
        // A busy machine may read the button while the bar still comes in: its place counts once
        // two reads in a row, of the bar's window and of the button, agree.
        std::optional<Rect> button, before;
        eventually([&] {
            before = button;
            button.reset();
            if (auto shown = shownBar(display)) bar = shown;
            auto application = ax.applicationElement(*velmo);
            if (application) button = findNamed(ax, *application, "Copy", *bar);
            return button && before && *button == *before;
        });
        ASSERT_TRUE(button) << "no button Copy";
        // The mark shows for a fraction of a second before the bar goes: every image of the bar is
        // looked at from before the click until it goes. The hovered button's glow may read as a
        // check mark first, so what counts is that a check mark showed and a cross never did.
        auto clicker =
            session->spawn({"xdotool", "mousemove", std::to_string(static_cast<int>(button->midX())),
                            std::to_string(static_cast<int>(button->midY())), "sleep", "0.2", "click", "1",
                            "mousemove", "0", "0"});
        ASSERT_TRUE(clicker);
        // Only the bar's own window is asked after, so that a short-lived mark is not missed.
        bool checked = false, crossed = false;
        const auto end = std::chrono::steady_clock::now() + patience;
        const DesktopWindows::PassOverErrors passOver;
        XWindowAttributes attributes{};
        while (std::chrono::steady_clock::now() < end &&
               XGetWindowAttributes(display, bar->window, &attributes) &&
               attributes.map_state == IsViewable) {
            XImage* image = XGetImage(display, bar->window, 0, 0, static_cast<unsigned>(bar->width),
                                      static_cast<unsigned>(bar->height), AllPlanes, ZPixmap);
            if (!image) continue;
            const Mark seen = markIn(image, bar->width, bar->height);
            XDestroyImage(image);
            checked = checked || seen == Mark::check;
            crossed = crossed || seen == Mark::cross;
        }
        PrivateDesktopSession::waitForExit(*clicker, patience);
        EXPECT_TRUE(checked) << "no check mark";
        EXPECT_FALSE(crossed) << "a cross";
        EXPECT_TRUE(eventually([&] { return clipboard() == selected; }))
            << ::testing::PrintToString(clipboard());
        EXPECT_TRUE(running(sleeper)) << "the click interrupted the program in the terminal";

        ::kill(sleeper, SIGTERM);
        PrivateDesktopSession::waitForExit(*term, patience);
    }
    ::kill(*velmo, SIGTERM);
    EXPECT_EQ(PrivateDesktopSession::waitForExit(*velmo, patience), 0);
}

// Sense mode in the program: two letters show no bar, only the summon dot 0.6 s after the selection
// ended, and a click on it brings the full bar; arithmetic gets the answer chip; a card number gets
// the guard chip, and the full bar behind it keeps the actions that would send the text away off.
TEST_F(MainRoadDesktopTest, SenseModeQuietsTwoLettersAnswersArithmeticAndGuardsACard) {
    // Three windows, one text each, brought to the front in turn.
    auto letters = spawnProbe("hi");
    auto sum = spawnProbe("12*3+4");
    auto card = spawnProbe("4111 1111 1111 1111");
    ASSERT_TRUE(letters && sum && card) << "a probe window did not show";
    auto velmo = session->spawn(
        {program.string()},
        userFolders(R"("sense": {"enabled": true, "basicBar": false, "basicBarDoubleClick": false, )"
                    R"("intentCircles": false, "showDot": true})"));
    ASSERT_TRUE(velmo);
    ASSERT_TRUE(waitForLaunch()) << "no tray item registered";
    Platform::LinuxAccessibility ax(Platform::LinuxAccessibility::Options{session->busAddress(), 5000ms});
    ASSERT_TRUE(ax.available());
    auto buttonIn = [&](const std::string& name, const Frame& bar, Platform::AccessibleElement* element) {
        std::optional<Rect> button;
        eventually([&] {
            auto application = ax.applicationElement(*velmo);
            return application &&
                   (button = findNamed(ax, *application, name, bar, 0, {}, element)).has_value();
        });
        return button;
    };

    // Two letters: nothing at first, then the dot, no sooner than 0.6 s after the button went up.
    ASSERT_TRUE(activate(*letters));
    const auto dragStart = std::chrono::steady_clock::now();
    ASSERT_TRUE(dragAcrossText(*letters));
    bool barSeen = false;
    std::optional<Frame> dot;
    eventually([&] {
        barSeen = barSeen || shownBar(display).has_value();
        return (dot = shownDot(display)).has_value();
    });
    const auto dotSeen = std::chrono::steady_clock::now();
    ASSERT_TRUE(dot) << "no summon dot";
    EXPECT_FALSE(barSeen) << "two letters brought a bar";
    EXPECT_GE(dotSeen - dragStart, 300ms + 600ms) << "the dot came early";
    EXPECT_FALSE(shownBar(display)) << "a bar came with the dot";
    ASSERT_TRUE(session->run({"xdotool", "mousemove", std::to_string(dot->x + dot->width / 2),
                              std::to_string(dot->y + dot->height / 2), "sleep", "0.2", "click", "1"}));
    auto bar = waitForBar();
    ASSERT_TRUE(bar) << "the dot brought no bar";
    // The full bar: the extension's action is there beside the built-ins.
    EXPECT_TRUE(buttonIn("Shout", *bar, nullptr)) << "not the full bar";
    EXPECT_TRUE(buttonIn("Copy", *bar, nullptr)) << "not the full bar";

    // Arithmetic: the answer chip.
    ASSERT_TRUE(activate(*sum));
    ASSERT_TRUE(dragAcrossText(*sum));
    bar = waitForBar();
    ASSERT_TRUE(bar) << "arithmetic brought no bar";
    EXPECT_TRUE(buttonIn("= 40", *bar, nullptr)) << "no answer chip";

    // A card number: the guard chip; held under the pointer it opens the full bar, where the
    // outbound actions are off and copying is not.
    ASSERT_TRUE(activate(*card));
    ASSERT_TRUE(dragAcrossText(*card));
    bar = waitForBar();
    ASSERT_TRUE(bar) << "the card number brought no bar";
    const auto chip = buttonIn("Copy with the card number hidden", *bar, nullptr);
    ASSERT_TRUE(chip) << "no guard chip";
    if (auto application = ax.applicationElement(*velmo)) {
        EXPECT_FALSE(findNamed(ax, *application, "Copy", *bar)) << "the guard chip came with other actions";
    }
    ASSERT_TRUE(session->run({"xdotool", "mousemove", std::to_string(static_cast<int>(chip->midX())),
                              std::to_string(static_cast<int>(chip->y + chip->height / 2))}));
    std::optional<Platform::AccessibleElement> shout, copy;
    EXPECT_TRUE(eventually([&] {
        bar = shownBar(display);
        if (!bar) return false;
        Platform::AccessibleElement found;
        auto application = ax.applicationElement(*velmo);
        if (!application) return false;
        if (findNamed(ax, *application, "Shout", *bar, 0, {}, &found)) shout = found;
        if (findNamed(ax, *application, "Copy", *bar, 0, {}, &found)) copy = found;
        return shout && copy;
    })) << "the guard chip did not open the full bar";
    ASSERT_TRUE(shout && copy);
    EXPECT_EQ(ax.isEnabled(*shout), std::optional<bool>(false)) << "the shell action may send the card";
    EXPECT_EQ(ax.isEnabled(*copy), std::optional<bool>(true));

    ::kill(*velmo, SIGTERM);
    EXPECT_EQ(PrivateDesktopSession::waitForExit(*velmo, patience), 0);
    // The quiet two letters were decided: their case reached the store by the end.
    EXPECT_GE(storedCases(userFolder() / "data" / "Velmo" / "sense.db"), 1);
}

// How many times each thread of the process has been put on a processor so far (the third field
// of its schedstat), by thread id and name. Reading it does not wake the thread.
std::map<std::string, unsigned long long> runSlices(pid_t pid) {
    std::map<std::string, unsigned long long> slices;
    std::error_code error;
    const fs::path tasks = fs::path("/proc") / std::to_string(pid) / "task";
    for (const auto& task : fs::directory_iterator(tasks, error)) {
        unsigned long long onCPU = 0, waiting = 0, count = 0;
        std::string name;
        std::ifstream(task.path() / "schedstat") >> onCPU >> waiting >> count;
        std::getline(std::ifstream(task.path() / "comm"), name);
        slices[task.path().filename().string() + " " + name] = count;
    }
    return slices;
}

// Sense mode's surfaces (the summon dot, chips, full bars, intent circles and the finder dot) all
// go once the bar is gone, and with them their timers: a glow or a tick left running would wake the
// main thread 30 to 60 times a second. Nothing else runs at rest either (the pasteboard is watched
// through the server's notices, idle threads sleep until they have work): once the program has
// settled, no thread of it runs at all over two seconds.
TEST_F(MainRoadDesktopTest, AfterSenseBarsTheProgramRestsWithoutWakingUp) {
    std::vector<Probe> probes;
    for (const char* text : {"hi", "12*3+4", "4111 1111 1111 1111", "https://example.com/docs/start",
                             "Guten Morgen, wie geht es dir heute?"}) {
        auto probe = spawnProbe(text);
        ASSERT_TRUE(probe) << "a probe window did not show";
        probes.push_back(*probe);
    }
    auto velmo = session->spawn(
        {program.string()},
        userFolders(R"("sense": {"enabled": true, "basicBar": false, )"
                    R"("basicBarDoubleClick": false, "intentCircles": true, "showDot": true})"));
    ASSERT_TRUE(velmo);
    ASSERT_TRUE(waitForLaunch()) << "no tray item registered";

    int shown = 0;
    for (int round = 0; round < 2; ++round) {
        for (const auto& probe : probes) {
            ASSERT_TRUE(activate(probe));
            ASSERT_TRUE(dragAcrossText(probe));
            if (eventually([&] { return !shownFloating(display).empty(); })) ++shown;
        }
    }
    EXPECT_EQ(shown, 2 * static_cast<int>(probes.size())) << "some selections showed nothing";
    ASSERT_TRUE(activate(probes.front()));
    ASSERT_TRUE(eventually([&] { return shownFloating(display).empty(); })) << "a sense surface stayed";

    // Settling (the last surface's fade, the window manager's answers) takes a moment: spans are
    // measured until one passes with no thread running, or the time runs out.
    std::map<std::string, unsigned long long> before, after;
    const bool rests = eventually(
        [&] {
            before = runSlices(*velmo);
            // The span measured, not a wait for something to happen.
            std::this_thread::sleep_for(2s);
            after = runSlices(*velmo);
            return !after.empty() && after == before;
        },
        30s);
    std::string woken;
    for (const auto& [thread, count] : after)
        if (before.count(thread) && count != before[thread])
            woken += thread + ": " + std::to_string(count - before[thread]) + "; ";
    EXPECT_TRUE(rests) << "woken in the last two seconds (thread: run slices): " << woken;
    RecordProperty("woken", woken.empty() ? "none" : woken);

    ::kill(*velmo, SIGTERM);
    EXPECT_EQ(PrivateDesktopSession::waitForExit(*velmo, patience), 0);
}

TEST_F(MainRoadDesktopTest, TheBarDemoShowsAChromeGridOfNineItemsFullyRevealed) {
    auto arguments =
        std::vector<std::string>{program.string(), "--demo-bar", "--count=9", "--grid", "--theme=chrome"};
    auto velmo = session->spawn(arguments, userFolders());
    ASSERT_TRUE(velmo);
    auto bar = waitForBar();
    ASSERT_TRUE(bar) << "the demo showed no bar";
    // The light body of the chrome theme: its box, and how much of the box it fills, as last drawn.
    // The entrance takes well under a second and a busy machine may draw few frames of it: each
    // frame is probed until one shows the bar at rest.
    int width = 0, height = 0, light = 0;
    const bool atRest =
        DesktopWindows::drawnFrameHolds(display, bar->window, [&](XImage* image, int w, int h) {
            int left = w, right = -1, top = h, bottom = -1;
            light = 0;
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    if (lightness(XGetPixel(image, x, y)) > 150) {
                        left = std::min(left, x), right = std::max(right, x);
                        top = std::min(top, y), bottom = std::max(bottom, y);
                        ++light;
                    }
            width = std::max(right - left + 1, 0), height = std::max(bottom - top + 1, 0);
            // Wider than tall (not a circle cut out of it), two rows of tiles high, and filled.
            return width > height + 40 && height > 60 && light > width * height * 8 / 10;
        });
    EXPECT_TRUE(atRest) << "the last frame drawn: light body " << width << "x" << height << ", " << light
                        << " light pixels; wider than tall, two rows high and filled was expected";

    ::kill(*velmo, SIGTERM);
    EXPECT_EQ(PrivateDesktopSession::waitForExit(*velmo, patience), 0);
}

TEST_F(MainRoadDesktopTest, TheCirclesDemoShowsFloatingCirclesAndTheFinderBadgeBesideTheDemoBar) {
    auto velmo = session->spawn(
        {program.string(), "--demo-bar", "--circles=3", "--installed=1", "--layout=cascade"}, userFolders());
    ASSERT_TRUE(velmo);
    std::vector<Frame> floating;
    // The bar, its three circles and the finder dot.
    ASSERT_TRUE(eventually([&] { return (floating = shownFloating(display)).size() >= 5; }))
        << floating.size() << " floating windows";
    const auto bar = *std::max_element(floating.begin(), floating.end(), [](const Frame& a, const Frame& b) {
        return a.width * a.height < b.width * b.height;
    });
    // A circle's window is a 30-point circle with a 10-point margin; the dot, away from the
    // cascade, is an 18-point badge with the same margin.
    int circles = 0, badges = 0;
    for (const auto& frame : floating) {
        if (frame.window == bar.window) continue;
        const int dx = std::max({bar.x - (frame.x + frame.width), frame.x - (bar.x + bar.width), 0});
        const int dy = std::max({bar.y - (frame.y + frame.height), frame.y - (bar.y + bar.height), 0});
        EXPECT_LT(std::max(dx, dy), 200) << "a circle far from the bar";
        if (frame.width == 50 && frame.height == 50) ++circles;
        if (frame.width == 38 && frame.height == 38) {
            ++badges;
            // On the bar's trailing corner, inside the bar's window.
            const int x = frame.x + frame.width / 2, y = frame.y + frame.height / 2;
            EXPECT_GT(x, bar.x + bar.width / 2);
            EXPECT_LT(x, bar.x + bar.width);
            EXPECT_GT(y, bar.y);
            EXPECT_LT(y, bar.y + bar.height);
        }
    }
    EXPECT_EQ(circles, 3);
    EXPECT_EQ(badges, 1) << "no finder badge on the bar";

    ::kill(*velmo, SIGTERM);
    EXPECT_EQ(PrivateDesktopSession::waitForExit(*velmo, patience), 0);
}

TEST_F(MainRoadDesktopTest, TheFinderDemoShowsTheChromeFinderBelowItsPlaceAndEscapeClosesIt) {
    auto velmo =
        session->spawn({program.string(), "--demo-finder", "--theme=chrome", "--installing"}, userFolders());
    ASSERT_TRUE(velmo);
    const std::string title = "Find an action";
    std::optional<Frame> finder;
    ASSERT_TRUE(eventually([&] { return (finder = shownTitled(display, title)).has_value(); }))
        << "the demo showed no finder";
    // The page laid out and drawn: the chrome theme's light body fills most of the window.
    int light = 0, area = 0;
    EXPECT_TRUE(DesktopWindows::drawnFrameHolds(display, finder->window,
                                                [&](XImage* image, int w, int h) {
                                                    light = 0, area = w * h;
                                                    for (int y = 0; y < h; ++y)
                                                        for (int x = 0; x < w; ++x)
                                                            if (lightness(XGetPixel(image, x, y)) > 150)
                                                                ++light;
                                                    return light > area / 2;
                                                }))
        << "not the chrome body: " << light << " light pixels of " << area;
    finder = shownTitled(display, title);
    ASSERT_TRUE(finder);
    // 12 points below the made-up selection at (300, middle + 100) of the 1280 x 800 screen, whose
    // 100 points it is centred on.
    EXPECT_NEAR(finder->x + finder->width / 2, 350, 3) << finder->x << " + " << finder->width << " / 2";
    EXPECT_NEAR(finder->y, 800 - (400 + 100 - 12), 3);
    EXPECT_GT(finder->width, 200);
    EXPECT_GT(finder->height, 100);

    // Escape is the finder's close: it goes away and the program runs on.
    ASSERT_TRUE(session->run({"xdotool", "windowactivate", std::to_string(finder->window)}));
    ASSERT_TRUE(eventually([&] {
        Window focus = 0;
        int revert = 0;
        XGetInputFocus(display, &focus, &revert);
        return focus == finder->window;
    })) << "the finder never took the focus";
    ASSERT_TRUE(session->run({"xdotool", "key", "Escape"}));
    EXPECT_TRUE(eventually([&] { return !shownTitled(display, title); })) << "Escape left the finder up";
    EXPECT_FALSE(PrivateDesktopSession::waitForExit(*velmo, 100ms));

    ::kill(*velmo, SIGTERM);
    EXPECT_EQ(PrivateDesktopSession::waitForExit(*velmo, patience), 0);
}

} // namespace

} // namespace velmo
