// Bringing an application's window to the front on a private X server managed by openbox, reading
// where the active window's frame lies, and asking the session bus about the file manager.

#include "Platform/Linux/LinuxFrontApplication.h"
#include "Platform/Linux/X11Windows.h"
#include "Support/FileManagerStandIn.h"
#include "Support/PrivateSecretService.h"

#include <functional>
#include <gtest/gtest.h>
#include <unistd.h>

// X11 last: its macros (None, Bool, Status) clash with ordinary names.
#include "Support/X11Desktop.h"

namespace velmo {

namespace {

// Another program's windows, brought forward by the window manager.
struct LinuxFrontApplicationTest : ::testing::Test {
    std::unique_ptr<X11Desktop> desktop;
    std::shared_ptr<Platform::X11Connection> connection;

    void SetUp() override {
        std::string whyNot;
        desktop = X11Desktop::start(whyNot, X11Desktop::Manager::openbox);
        if (!desktop) GTEST_SKIP() << whyNot;
        connection = desktop->connection();
        ASSERT_TRUE(connection->connected());
    }

    // A mapped window of the other program that names process `pid`.
    Window window(const std::string& className, unsigned long pid) {
        return desktop->window({.className = className, .pid = pid});
    }
    // Whether the active window's process becomes `pid` within the desktop's patience.
    bool becomesActive(std::int32_t pid) {
        return X11Desktop::askUntil(
                   [&] {
                       return Platform::LinuxFrontApplication::activeWindowProcess(connection->display());
                   },
                   [&](std::int32_t active) { return active == pid; }) == pid;
    }
};

TEST_F(LinuxFrontApplicationTest, ActivatesTheApplicationsWindow) {
    Platform::LinuxFrontApplication front(connection);
    window("Writer", 4321);
    ASSERT_TRUE(becomesActive(4321));
    window("Reader", 4322);
    ASSERT_TRUE(becomesActive(4322));

    EXPECT_TRUE(front.activate(Platform::RunningApplication{4321, "writer", "Writer", false}));
    EXPECT_TRUE(becomesActive(4321));
    // A process without a window, or none at all, brings nothing forward.
    EXPECT_FALSE(front.activate(Platform::RunningApplication{999, "gone", "Gone", false}));
    EXPECT_FALSE(front.activate(Platform::RunningApplication{}));
    EXPECT_EQ(Platform::LinuxFrontApplication::activeWindowProcess(connection->display()), 4321);
}

TEST_F(LinuxFrontApplicationTest, TheActiveWindowsFrameHoldsTheWindowAndItsDecorations) {
    EXPECT_EQ(Platform::X11Windows::activeWindowFrame(connection->display()), std::nullopt);
    const Window made = window("Writer", 4321);
    ASSERT_TRUE(becomesActive(4321));
    const auto frame = Platform::X11Windows::activeWindowFrame(connection->display());
    ASSERT_TRUE(frame.has_value());
    int x = 0, y = 0;
    Window child = 0;
    Display* other = desktop->other();
    XTranslateCoordinates(other, made, DefaultRootWindow(other), 0, 0, &x, &y, &child);
    const Rect client{static_cast<double>(x), static_cast<double>(y), 200, 120};
    EXPECT_TRUE(frame->contains(client))
        << frame->x << ", " << frame->y << " " << frame->width << " x " << frame->height;
    EXPECT_GT(frame->height, client.height) << "the window manager's title bar belongs to the frame";
}

// The bus is asked which process owns the file manager's name once per process: a window of a
// process asked about before needs no question, even after the name has gone.
TEST_F(LinuxFrontApplicationTest, TheFileManagerIsAskedForOncePerProcess) {
    std::string whyNot;
    auto* bus = PrivateSecretService::shared(whyNot);
    if (!bus) GTEST_SKIP() << whyNot;
    auto manager = std::make_unique<FileManagerStandIn>(bus->address());
    if (!manager->whyNot().empty()) GTEST_SKIP() << manager->whyNot();
    Platform::LinuxFrontApplication front(connection);
    const std::int32_t self = ::getpid(); // the stand-in's connection is this process's

    window("Files", static_cast<unsigned long>(self));
    ASSERT_TRUE(becomesActive(self));
    auto application = front.frontApplication();
    ASSERT_TRUE(application.has_value());
    EXPECT_TRUE(application->isFileManager);

    manager.reset();
    window("Writer", 4321);
    ASSERT_TRUE(becomesActive(4321));
    application = front.frontApplication();
    ASSERT_TRUE(application.has_value());
    EXPECT_FALSE(application->isFileManager);

    window("Files", static_cast<unsigned long>(self));
    ASSERT_TRUE(becomesActive(self));
    application = front.frontApplication();
    ASSERT_TRUE(application.has_value());
    EXPECT_EQ(application->name, "Files");
    EXPECT_TRUE(application->isFileManager) << "the bus was asked again about a process it named";
}

// Without a window manager the test names the active window itself, and nothing else changes it.
struct FrontApplicationNoticesTest : ::testing::Test {
    std::unique_ptr<X11Desktop> desktop;
    std::shared_ptr<Platform::X11Connection> connection;

    void SetUp() override {
        std::string whyNot;
        desktop = X11Desktop::start(whyNot, X11Desktop::Manager::none);
        if (!desktop) GTEST_SKIP() << whyNot;
        connection = desktop->connection();
        ASSERT_TRUE(connection->connected());
    }

    // An unmapped window that names process `pid`, and nothing else.
    Window window(unsigned long pid) { return desktop->window({.pid = pid, .mapped = false}); }
    void makeActive(Window window) { desktop->makeActive(window); }
};

// The answer is kept while no notice tells of a change: in a moment that has caught up, a question
// sends nothing. Another active window, none, and the end of the kept window (while the root still
// names it) each make the next question read afresh.
TEST_F(FrontApplicationNoticesTest, TheAnswerIsKeptUntilANoticeTellsOfAChange) {
    Platform::LinuxFrontApplication front(connection);
    const Window writer = window(4321);
    const Window reader = window(4322);
    auto process = [&] {
        auto application = front.frontApplication();
        return application ? application->processIdentifier : -1;
    };
    struct Step {
        const char* change;
        std::function<void()> make;
        std::int32_t process;
    };
    const Step steps[] = {
        {"the writer active", [&] { makeActive(writer); }, 4321},
        {"another window active", [&] { makeActive(reader); }, 4322},
        {"no window active", [&] { makeActive(0); }, -1},
        {"the writer again", [&] { makeActive(writer); }, 4321},
        {"the writer gone",
         [&] {
             XDestroyWindow(desktop->other(), writer);
             XSync(desktop->other(), False);
         },
         -1},
    };
    for (const Step& step : steps) {
        step.make();
        EXPECT_EQ(process(), step.process) << step.change;
        connection->atOneMoment([&] {
            connection->catchUp();
            const auto sent = XNextRequest(connection->display());
            EXPECT_EQ(process(), step.process) << step.change;
            if (step.process != -1) {
                EXPECT_EQ(XNextRequest(connection->display()), sent) << step.change << ": asked again";
            }
        });
    }
}

} // namespace

} // namespace velmo
