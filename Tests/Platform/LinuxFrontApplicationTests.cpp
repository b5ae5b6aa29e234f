// Bringing an application's window to the front on a private X server managed by openbox.

#include "Platform/Linux/LinuxFrontApplication.h"
#include "Support/OpenboxSession.h"
#include "Support/XvfbServer.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <chrono>
#include <functional>
#include <gtest/gtest.h>
#include <thread>

namespace velmo {

namespace {

struct LinuxFrontApplicationTest : ::testing::Test {
    std::unique_ptr<XvfbServer> server;
    std::unique_ptr<OpenboxSession> manager;
    Display* other = nullptr; // the client whose windows are brought forward
    std::shared_ptr<Platform::X11Connection> connection;

    void SetUp() override {
        std::string whyNot;
        server = XvfbServer::start(whyNot);
        if (!server) GTEST_SKIP() << whyNot;
        manager = OpenboxSession::start(server->display(), whyNot);
        if (!manager) GTEST_SKIP() << whyNot;
        other = XOpenDisplay(server->display().c_str());
        ASSERT_NE(other, nullptr);
        connection = std::make_shared<Platform::X11Connection>(server->display());
        ASSERT_TRUE(connection->connected());
    }
    void TearDown() override {
        if (other) XCloseDisplay(other);
    }

    // A mapped window of `other` that names process `pid`.
    void window(const std::string& className, unsigned long pid) {
        Window made = XCreateSimpleWindow(other, DefaultRootWindow(other), 20, 20, 200, 120, 0, 0, 0);
        std::string name = "test";
        XClassHint hint{name.data(), const_cast<char*>(className.c_str())};
        XSetClassHint(other, made, &hint);
        XChangeProperty(other, made, XInternAtom(other, "_NET_WM_PID", False), XA_CARDINAL, 32,
                        PropModeReplace, reinterpret_cast<unsigned char*>(&pid), 1);
        XMapWindow(other, made);
        XSync(other, False);
    }
    // Whether the active window's process becomes `pid` within 20 s.
    bool becomesActive(std::int32_t pid) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < deadline) {
            if (Platform::LinuxFrontApplication::activeWindowProcess(connection->display()) == pid)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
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

} // namespace

} // namespace velmo
