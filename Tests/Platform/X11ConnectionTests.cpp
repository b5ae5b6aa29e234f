// The shared X11 event connection against a private X server: it finds the extensions the
// backends use, hands events to the handlers of their type in order while they are registered,
// and a pump dispatches on a thread of its own; a lost server is told, not fatal.

#include "Platform/Linux/X11Connection.h"
#include "Platform/Linux/X11Errors.h"

#include <chrono>
#include <cstdlib>
#include <future>
#include <gtest/gtest.h>
#include <poll.h>
#include <thread>

// X11 last: its macros (None, Bool, Status) clash with ordinary names.
#include "Support/X11Desktop.h"

namespace velmo {

namespace {

using Platform::X11Connection;
using Platform::X11EventPump;
using Platform::X11Extension;

// Each test makes the connections it checks; the desktop's other client sends to them.
struct X11ConnectionTest : ::testing::Test {
    std::unique_ptr<X11Desktop> desktop;
    Display* other = nullptr;

    void SetUp() override {
        std::string whyNot;
        desktop = X11Desktop::start(whyNot, X11Desktop::Manager::none);
        if (!desktop) GTEST_SKIP() << whyNot;
        other = desktop->other();
    }

    // A window of the connection that events can be sent to.
    static Window windowOf(X11Connection& connection) {
        Display* display = connection.display();
        Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
        XSync(display, False);
        return window;
    }

    // Sends a client message carrying `value` to the window from the other client.
    void send(Window window, long value) {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = XInternAtom(other, "VELMO_TEST", False);
        event.xclient.format = 32;
        event.xclient.data.l[0] = value;
        XSendEvent(other, window, False, NoEventMask, &event);
        XSync(other, False);
    }
};

TEST_F(X11ConnectionTest, FindsTheExtensionsTheBackendsUse) {
    X11Connection connection(desktop->display());
    ASSERT_TRUE(connection.connected());
    EXPECT_GE(connection.fileDescriptor(), 0);
    const std::pair<const char*, const X11Extension&> extensions[] = {
        {"XInputExtension", connection.xInput2()},
        {"XFIXES", connection.xFixes()},
        {"XTEST", connection.xTest()}};
    for (const auto& [name, extension] : extensions) {
        int opcode = 0, eventBase = 0, errorBase = 0;
        ASSERT_TRUE(XQueryExtension(other, name, &opcode, &eventBase, &errorBase)) << name;
        EXPECT_TRUE(extension.present) << name;
        EXPECT_EQ(extension.opcode, opcode) << name;
        EXPECT_EQ(extension.eventBase, eventBase) << name;
    }
    EXPECT_EQ(connection.xInput2().majorVersion, 2);
    EXPECT_GE(connection.xFixes().majorVersion, 1); // selection notices came with 1.0
    EXPECT_GE(connection.xTest().majorVersion, 2);
}

TEST_F(X11ConnectionTest, EventsReachTheHandlersOfTheirTypeInOrderWhileRegistered) {
    X11Connection connection(desktop->display());
    Window window = windowOf(connection);
    XSelectInput(connection.display(), window, PropertyChangeMask);
    XSync(connection.display(), False);
    std::vector<std::string> calls;
    auto first = connection.onEvent(ClientMessage, [&](const XEvent& event) {
        calls.push_back("first " + std::to_string(event.xclient.data.l[0]));
    });
    auto second = connection.onEvent(ClientMessage, [&](const XEvent& event) {
        calls.push_back("second " + std::to_string(event.xclient.data.l[0]));
    });
    auto property = connection.onEvent(PropertyNotify, [&](const XEvent&) { calls.push_back("property"); });
    // After a round trip of its own the connection has every event sent before it in its queue.
    auto arrived = [&] { XSync(connection.display(), False); };

    send(window, 1);
    XChangeProperty(other, window, XInternAtom(other, "VELMO_TEST", False), XA_STRING, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>("x"), 1);
    XSync(other, False);
    arrived();
    // Dispatching one type leaves the earlier message queued for the next full dispatch.
    connection.dispatchPending(std::vector<int>{PropertyNotify});
    EXPECT_EQ(calls, (std::vector<std::string>{"property"}));
    connection.dispatchPending();
    EXPECT_EQ(calls, (std::vector<std::string>{"property", "first 1", "second 1"}));

    {
        auto moved = std::move(first); // the moved-to registration is the one that unregisters
    }
    send(window, 2);
    arrived();
    connection.dispatchPending();
    EXPECT_EQ(calls, (std::vector<std::string>{"property", "first 1", "second 1", "second 2"}));
}

// The selection watch asks the pasteboard's count inside an input handler, and the pasteboard takes
// its own notices in there: the nested dispatch must run, not wait for the one around it.
TEST_F(X11ConnectionTest, AHandlerMayDispatchTheEventsOfAnotherType) {
    X11Connection connection(desktop->display());
    Window window = windowOf(connection);
    XSelectInput(connection.display(), window, PropertyChangeMask);
    XSync(connection.display(), False);
    std::vector<std::string> calls;
    auto property = connection.onEvent(PropertyNotify, [&](const XEvent&) { calls.push_back("property"); });
    auto message = connection.onEvent(ClientMessage, [&](const XEvent&) {
        calls.push_back("message");
        connection.dispatchPending(std::vector<int>{PropertyNotify});
        calls.push_back("message done");
    });

    send(window, 1);
    XChangeProperty(other, window, XInternAtom(other, "VELMO_TEST", False), XA_STRING, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>("x"), 1);
    XSync(other, False);
    XSync(connection.display(), False);
    connection.dispatchPending();
    EXPECT_EQ(calls, (std::vector<std::string>{"message", "property", "message done"}));
}

// The checks at a gesture's end read the desktop at one moment: its first round trip takes in what
// the server sent until then, and the pointer read then serves them all without asking again; once
// the moment is over, and on another thread meanwhile, each question asks the server.
TEST_F(X11ConnectionTest, AMomentCatchesUpOnceAndKeepsItsPointer) {
    X11Connection connection(desktop->display());
    Window window = windowOf(connection);
    std::vector<long> messages;
    auto registration = connection.onEvent(
        ClientMessage, [&](const XEvent& event) { messages.push_back(event.xclient.data.l[0]); });
    auto takeIn = [&] {
        connection.catchUp();
        connection.dispatchPending(std::vector<int>{ClientMessage});
    };
    auto putPointer = [&](int x, int y) {
        XWarpPointer(other, 0, DefaultRootWindow(other), 0, 0, 0, 0, x, y);
        XSync(other, False);
    };
    auto at = [](const std::optional<Platform::X11Pointer>& pointer) {
        return pointer ? std::make_pair(pointer->x, pointer->y) : std::make_pair(-1, -1);
    };
    using Messages = std::vector<long>;
    using Place = std::pair<int, int>;

    putPointer(10, 20);
    connection.atOneMoment([&] {
        send(window, 1);
        takeIn();
        EXPECT_EQ(messages, Messages{1});
        send(window, 2);
        putPointer(30, 40);
        EXPECT_EQ(at(connection.pointer()), Place(10, 20)) << "the moment's pointer, not asked again";
        connection.atOneMoment([&] { EXPECT_EQ(at(connection.pointer()), Place(10, 20)); });
        EXPECT_EQ(at(std::async(std::launch::async, [&] { return connection.pointer(); }).get()),
                  Place(30, 40));
    });
    takeIn();
    EXPECT_EQ(messages, (Messages{1, 2}));
    EXPECT_EQ(at(connection.pointer()), Place(30, 40));
}

// A counter counts its events from their arrival: queued ones at once and not again when they are
// handed out, its own event already inside a handler of it, other events never, and nothing once
// it is gone.
TEST_F(X11ConnectionTest, ACounterCountsItsEventsFromTheirArrival) {
    X11Connection connection(desktop->display());
    Window window = windowOf(connection);
    auto odd = connection.countEvents(
        [](const XEvent& event) { return event.type == ClientMessage && event.xclient.data.l[0] % 2 == 1; });
    std::vector<std::uint64_t> seenInHandler;
    auto handler = connection.onEvent(
        ClientMessage, [&](const XEvent&) { seenInHandler.push_back(connection.counted(odd)); });
    auto arrived = [&] { XSync(connection.display(), False); };

    EXPECT_EQ(connection.counted(odd), 0u);
    send(window, 1);
    send(window, 2);
    arrived();
    EXPECT_EQ(connection.counted(odd), 1u) << "a queued event counts";
    connection.dispatchPending(std::vector<int>{PropertyNotify});
    EXPECT_EQ(connection.counted(odd), 1u) << "still queued";
    connection.dispatchPending();
    EXPECT_EQ(connection.counted(odd), 1u) << "handed out, it counts once";
    EXPECT_EQ(seenInHandler, (std::vector<std::uint64_t>{1, 1}));
    send(window, 3);
    arrived();
    connection.dispatchPending();
    EXPECT_EQ(connection.counted(odd), 2u);

    auto moved = std::move(odd);
    EXPECT_EQ(connection.counted(moved), 2u) << "the moved-to registration counts on";
    moved = X11Connection::Registration();
    send(window, 5);
    arrived();
    EXPECT_EQ(connection.counted(moved), 0u);
}

TEST_F(X11ConnectionTest, APumpDispatchesOnAThreadOfItsOwn) {
    auto connection = std::make_shared<X11Connection>(desktop->display());
    Window window = windowOf(*connection);
    std::promise<std::thread::id> handled;
    auto registration = connection->onEvent(
        ClientMessage, [&](const XEvent&) { handled.set_value(std::this_thread::get_id()); });
    auto handledOn = handled.get_future();
    X11EventPump pump(connection);

    send(window, 1);
    // Bounds the wait for the server; the pump takes the event in within milliseconds.
    ASSERT_EQ(handledOn.wait_for(std::chrono::seconds(3)), std::future_status::ready);
    EXPECT_NE(handledOn.get(), std::this_thread::get_id());
}

TEST_F(X11ConnectionTest, ALostServerIsToldOnceInsteadOfEndingTheProcess) {
    X11Connection connection(desktop->display());
    int told = 0;
    auto lost = connection.onLost([&] { ++told; });
    const int descriptor = connection.fileDescriptor();
    desktop->killServer();

    pollfd broken{descriptor, POLLIN, 0};
    ASSERT_EQ(::poll(&broken, 1, 20000), 1) << "a broken socket reads as readable";
    connection.dispatchPending();
    EXPECT_TRUE(connection.lost());
    EXPECT_EQ(told, 1);
    EXPECT_EQ(connection.fileDescriptor(), -1);

    // Requests fail at once from now on, and the loss is told only once.
    Window root = 0, child = 0;
    int x = 0, y = 0, windowX = 0, windowY = 0;
    unsigned state = 0;
    EXPECT_FALSE(XQueryPointer(connection.display(), DefaultRootWindow(connection.display()), &root, &child,
                               &x, &y, &windowX, &windowY, &state));
    connection.dispatchPending();
    connection.dispatchPending({ClientMessage});
    EXPECT_EQ(told, 1);
}

TEST_F(X11ConnectionTest, APumpTellsTheLossFoundByAnotherThreadsRequestAndStops) {
    auto connection = std::make_shared<X11Connection>(desktop->display());
    std::promise<std::thread::id> told;
    auto lost = connection->onLost([&] { told.set_value(std::this_thread::get_id()); });
    auto toldOn = told.get_future();
    X11EventPump pump(connection);
    desktop->killServer();
    // This thread's request meets the loss first, or the pump's read does.
    XSync(connection->display(), False);
    ASSERT_EQ(toldOn.wait_for(std::chrono::seconds(20)), std::future_status::ready);
    EXPECT_NE(toldOn.get(), std::this_thread::get_id());
}

// The program's loss handler hears of a display that has no exit handler of its own (a backend's
// second connection, the toolkit's) before Xlib ends the process; the shared connection's loss it
// does not hear of, that connection taking its loss itself. Run in a child process, which the loss
// ends.
int lossStage = 0;

TEST_F(X11ConnectionTest, TheLossHandlerHearsOfOtherDisplaysBeforeXlibEndsTheProcess) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            X11Connection connection(desktop->display());
            Display* plain = XOpenDisplay(desktop->display().c_str()); // no exit handler of its own
            Platform::setX11LossHandler([] { std::_Exit(lossStage); });
            desktop->killServer();
            lossStage = 3;
            XSync(connection.display(), False);
            connection.dispatchPending();
            lossStage = 7;
            XSync(plain, False);
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(7), "");
}

// A trap made or dropped while the process ends, by an object kept in a static made before the
// first trap (as a benchmark keeps its desktop), finds the traps' list in place.
TEST(X11ErrorTrapTest, TrapsStillWorkWhileTheProcessEnds) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct KeptDesktop {
        ~KeptDesktop() {
            Platform::X11ErrorTrap late(nullptr);
            if (!late.collected().empty()) std::abort();
        }
    };
    EXPECT_EXIT(
        {
            static KeptDesktop kept;
            { Platform::X11ErrorTrap first(nullptr); }
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(X11ConnectionWithoutServerTest, HasNoDisplayNoExtensionsAndDispatchesNothing) {
    auto connection = std::make_shared<X11Connection>(":4093");
    EXPECT_FALSE(connection->connected());
    EXPECT_EQ(connection->display(), nullptr);
    EXPECT_EQ(connection->fileDescriptor(), -1);
    EXPECT_FALSE(connection->xInput2().present);
    EXPECT_FALSE(connection->xFixes().present);
    EXPECT_FALSE(connection->xTest().present);
    auto registration = connection->onEvent(ClientMessage, [](const XEvent&) { FAIL(); });
    connection->dispatchPending();
    X11EventPump pump(connection);
}

} // namespace

} // namespace velmo
