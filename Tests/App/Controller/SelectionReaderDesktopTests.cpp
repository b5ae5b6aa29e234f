// The selection reader against real programs: a Qt window on a private X server, read over the
// accessibility bus of a private session, through its Edit menu, and through the primary selection
// when accessibility is off; a long selection in xterm comes in parts through the primary selection.

#include "Platform/Linux/LinuxAccessibility.h"
#include "Support/PrivateDesktopSession.h"
#include "Support/ReaderDesktopParts.h"
#include "Support/TemporaryFolder.h"
#include "Support/Xclip.h"

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <sstream>

// X11 last: its macros (None, Bool, Status) clash with ordinary names.
#include "Support/DesktopWindows.h"

#include <X11/Xlib.h>

namespace velmo {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

constexpr double screenHeight = 480;

// Polls until `done` holds or ten seconds have passed.
template <typename Test> bool eventually(Test done) {
    auto end = std::chrono::steady_clock::now() + 10s;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(20ms);
    }
    return true;
}

// The probe window, as it describes itself.
struct Probe {
    pid_t pid = 0;
    unsigned long window = 0;
    int fieldX = 0, fieldY = 0, fieldWidth = 0, fieldHeight = 0, textLeft = 0, helloWidth = 0;
};

// One desktop, one probe and one accessibility client for the whole program: the buses start once.
struct Shared {
    TemporaryFolder folder;
    std::unique_ptr<PrivateDesktopSession> session;
    std::string whyNot;
    Probe probe;
};

void startShared(Shared& made) {
    {
        made.session = PrivateDesktopSession::start(made.folder.path() / "session", made.whyNot);
        if (!made.session) return;
        // The front application service asks the session bus for the file manager.
        ::setenv("DBUS_SESSION_BUS_ADDRESS", made.session->busAddress().c_str(), 1);
        int pipeEnds[2];
        if (::pipe(pipeEnds) != 0) {
            made.whyNot = "no pipe for the probe";
            return;
        }
        fs::path program = fs::read_symlink("/proc/self/exe").parent_path() / "velmo-accessible-probe";
        auto pid = made.session->spawn(
            {program.string()}, {"QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1", "QT_QPA_PLATFORM=xcb"}, pipeEnds[1]);
        ::close(pipeEnds[1]);
        std::string line = pid ? PrivateDesktopSession::readLine(pipeEnds[0], 20s) : std::string();
        ::close(pipeEnds[0]);
        std::istringstream words(line);
        std::string ready;
        words >> ready >> made.probe.window >> made.probe.fieldX >> made.probe.fieldY >>
            made.probe.fieldWidth >> made.probe.fieldHeight >> made.probe.textLeft >> made.probe.helloWidth;
        if (ready != "ready") {
            made.whyNot = "the probe window did not show (" + program.string() + ")";
            return;
        }
        made.probe.pid = *pid;
    }
}

Shared& shared() {
    static Shared state;
    static bool started = (startShared(state), true);
    (void)started;
    return state;
}

class SelectionReaderDesktopTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!shared().session || shared().probe.pid == 0) GTEST_SKIP() << shared().whyNot;
        parts =
            std::make_unique<ReaderDesktopParts>(shared().session->display(), Rect{0, 0, 640, screenHeight});
        ASSERT_TRUE(parts->connection->connected());
        ASSERT_TRUE(desktop({"xdotool", "windowactivate", "--sync", std::to_string(shared().probe.window)}));
    }

    bool desktop(const std::vector<std::string>& arguments) { return shared().session->run(arguments); }

    // Clicks into the field `x` pixels right of where its text starts.
    bool clickField(int x, int clicks) {
        const auto& probe = shared().probe;
        return desktop({"xdotool", "mousemove", "--window", std::to_string(probe.window),
                        std::to_string(probe.fieldX + probe.textLeft + x),
                        std::to_string(probe.fieldY + probe.fieldHeight / 2), "click", "--repeat",
                        std::to_string(clicks), "1"});
    }

    bool selectHello() {
        return clickField(2, 1) && desktop({"xdotool", "key", "--delay", "30", "Home", "shift+Right",
                                            "shift+Right", "shift+Right", "shift+Right", "shift+Right"});
    }

    std::optional<Selection> read(SelectionReader& reader, std::optional<Point> point = std::nullopt,
                                  std::optional<std::int64_t> countAtDown = std::nullopt,
                                  std::optional<std::int64_t> primaryAtDown = std::nullopt) {
        return readWhole(reader, point, countAtDown, primaryAtDown).selection;
    }
    SelectionRead readWhole(SelectionReader& reader, std::optional<Point> point,
                            std::optional<std::int64_t> countAtDown,
                            std::optional<std::int64_t> primaryAtDown) {
        SelectionRead result;
        reader.read(point, countAtDown, primaryAtDown, parts->front.frontApplication(),
                    [&](SelectionRead read) { result = std::move(read); });
        return result;
    }

    // The probe's client-area point on screen, as the X server places it.
    Point onScreen(int x, int y) {
        Display* display = parts->connection->display();
        int rootX = 0, rootY = 0;
        Window child = 0;
        XTranslateCoordinates(display, shared().probe.window, DefaultRootWindow(display), x, y, &rootX,
                              &rootY, &child);
        return {static_cast<double>(rootX), static_cast<double>(rootY)};
    }

    std::unique_ptr<ReaderDesktopParts> parts;
};

TEST_F(SelectionReaderDesktopTest, ReadsALineEditSelectionWithItsGlyphRectangle) {
    Platform::LinuxAccessibility accessibility({shared().session->busAddress()});
    ASSERT_TRUE(accessibility.available());
    auto reader = parts->makeReader(accessibility);
    ASSERT_TRUE(selectHello());
    std::optional<Selection> selection;
    ASSERT_TRUE(eventually([&] {
        selection = read(*reader);
        return selection && selection->context.text == "hello";
    })) << (selection ? selection->context.text : std::string("(nothing read)"));
    EXPECT_TRUE(selection->context.isEditable);
    EXPECT_TRUE(parts->poster.posted().empty());

    const auto& probe = shared().probe;
    Point glyphs = onScreen(probe.fieldX + probe.textLeft, probe.fieldY);
    const Rect rect = selection->rect;
    EXPECT_NEAR(rect.x, glyphs.x, 5);
    EXPECT_NEAR(rect.width, probe.helloWidth, 5);
    EXPECT_GE(rect.y, glyphs.y - 5);
    EXPECT_LE(rect.maxY(), glyphs.y + probe.fieldHeight + 5);
}

TEST_F(SelectionReaderDesktopTest, PressesTheEditMenuCopyItem) {
    Platform::LinuxAccessibility accessibility({shared().session->busAddress()});
    auto reader = parts->makeReader(accessibility);
    ASSERT_TRUE(selectHello());
    parts->pasteboard.clearContents();
    parts->pasteboard.writeItems({{{Platform::PasteboardType::plainText, "before"}}});
    auto app = parts->front.frontApplication();
    ASSERT_TRUE(app);
    EXPECT_EQ(app->processIdentifier, shared().probe.pid);
    bool pressed = false;
    ASSERT_TRUE(eventually([&] {
        pressed = reader->pressMenuCopy(Time::systemClock().continuousNow(), *app);
        return pressed;
    }));
    EXPECT_TRUE(eventually([&] {
        return parts->pasteboard.data(0, Platform::PasteboardType::plainText) ==
               std::optional<std::string>("hello");
    }));
    EXPECT_TRUE(parts->poster.posted().empty());
}

TEST_F(SelectionReaderDesktopTest, WithAccessibilityOffThePrimarySelectionGivesTheText) {
    Platform::LinuxAccessibility off({"unix:path=" + (parts->logFolder.path() / "no-bus").string()});
    ASSERT_FALSE(off.available());
    auto reader = parts->makeReader(off);
    auto countAtDown = parts->pasteboard.changeCount();
    auto primaryAtDown = parts->primary.changeCount();
    // A double click selects the word "accessible".
    ASSERT_TRUE(clickField(shared().probe.helloWidth + 12, 2));
    ASSERT_TRUE(eventually([&] { return parts->primary.changeCount() != primaryAtDown; }));
    auto selection = read(*reader, Point{100, 100}, countAtDown, primaryAtDown);
    ASSERT_TRUE(selection);
    EXPECT_EQ(selection->context.text, "accessible");
    EXPECT_TRUE(parts->poster.posted().empty());
}

// The real primary selection with a patient owner's time-out: a busy machine may keep xterm from
// answering within the reader's own, and what is read is the same.
class PatientPrimarySelection : public Platform::PrimarySelection {
public:
    explicit PatientPrimarySelection(Platform::PrimarySelection& primary) : primary_(primary) {}
    std::int64_t changeCount() override { return primary_.changeCount(); }
    std::optional<std::int32_t> ownerProcessIdentifier() override {
        return primary_.ownerProcessIdentifier();
    }
    Expected<std::string, Platform::SelectionTextFailure> text(std::chrono::milliseconds,
                                                               std::size_t largest) override {
        return primary_.text(DesktopWindows::patience, largest);
    }

private:
    Platform::PrimarySelection& primary_;
};

// xterm sends a selection longer than 256 kB in parts. Under the reader's limit it is read whole;
// past it the read says too large, never nothing.
TEST_F(SelectionReaderDesktopTest, ALongXtermSelectionComesInPartsThroughThePrimarySelection) {
    if (!Xclip::installed()) GTEST_SKIP() << "xterm and xclip come together (scripts/setup-deps)";
    Platform::LinuxAccessibility off({"unix:path=" + (parts->logFolder.path() / "no-bus").string()});
    PatientPrimarySelection patient(parts->primary);
    auto reader = parts->makeReader(off, &patient);
    Display* display = parts->connection->display();
    for (std::size_t size : {std::size_t{600'000}, std::size_t{2'000'000}}) {
        SCOPED_TRACE(size);
        // Lines of 90 bytes with Hangul, an emoji and Latin-1 letters.
        std::string text;
        const std::string line =
            "한😀 Grüße! " + std::string(90 - std::string("한😀 Grüße! ").size() - 1, 'x') + "\n";
        while (text.size() < size)
            text += line;
        auto file = parts->logFolder.path() / "selected.txt";
        Xclip::writeFile(file.string(), text);
        // The title changes once all of it is on the screen or in the saved lines; a triple click
        // then selects everything.
        const std::string title = "velmo-xterm-" + std::to_string(size);
        auto xterm = shared().session->spawn({"xterm", "-T", title, "-geometry", "100x30+0+0", "-sl", "60000",
                                              "-xrm", "XTerm*on3Clicks: all", "-e", "sh", "-c",
                                              "cat \"$0\"; printf '\\033]2;%s\\007' \"$1\"; exec sleep 600",
                                              file.string(), title + "-shown"},
                                             {"LC_ALL=C.UTF-8"});
        ASSERT_TRUE(xterm);
        std::optional<Window> window;
        ASSERT_TRUE(DesktopWindows::eventually([&] {
            window = DesktopWindows::titled(display, DefaultRootWindow(display), title + "-shown");
            return window.has_value();
        })) << "xterm did not show the text";
        ASSERT_TRUE(desktop({"xdotool", "windowactivate", "--sync", std::to_string(*window)}));
        auto countAtDown = parts->pasteboard.changeCount();
        auto primaryAtDown = parts->primary.changeCount();
        ASSERT_TRUE(desktop({"xdotool", "mousemove", "--window", std::to_string(*window), "100", "100",
                             "click", "--repeat", "3", "--delay", "50", "1"}));
        ASSERT_TRUE(eventually([&] { return parts->primary.changeCount() != primaryAtDown; }));
        auto read = readWhole(*reader, Point{100, 100}, countAtDown, primaryAtDown);
        if (size <= SelectionReader::largestText) {
            ASSERT_TRUE(read.selection);
            EXPECT_TRUE(read.selection->context.text == text)
                << "read " << read.selection->context.text.size();
        } else {
            EXPECT_TRUE(read.tooLarge);
            EXPECT_FALSE(read.selection);
        }
        EXPECT_TRUE(parts->poster.posted().empty());
        ::kill(*xterm, SIGTERM);
    }
}

} // namespace
} // namespace velmo
