#include "Actions/KeySender.h"
#include "Platform/Linux/LinuxInputSource.h"
#include "Platform/Linux/LinuxKeyEventPoster.h"
#include "Platform/Linux/LinuxPrimarySelection.h"
#include "Platform/Linux/X11Connection.h"
#include "Support/Xdotool.h"

#include <algorithm>
#include <chrono>
#include <functional>
#include <gtest/gtest.h>
#include <poll.h>
#include <string>
#include <vector>

// X11 last: its macros (None, Bool, Status) clash with ordinary names.
#include "Support/X11Desktop.h"

namespace velmo {
namespace {

using Platform::InputEvent;
using Platform::InputEventType;

// Generous: other builds load the machine; an event arrives in well under a millisecond.
constexpr auto patience = std::chrono::seconds(20);

TEST(LinuxInputSourceModifiers, ReadsTheHeldKeysAndLeavesLocksOut) {
    const unsigned alt = Mod1Mask;
    const unsigned super = Mod4Mask;
    struct Case {
        unsigned state;
        Modifiers expected;
    };
    const std::vector<Case> cases = {
        {ControlMask, Modifier::Control},
        {ControlMask | LockMask | Mod2Mask | Mod5Mask, Modifier::Control}, // Caps Lock, NumLock, level 3
        {ShiftMask | Mod1Mask, Modifier::Shift | Modifier::Alt},
        {ControlMask | Mod1Mask | Mod4Mask, Modifiers{Modifier::Control, Modifier::Alt, Modifier::Super}},
        {0, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Platform::LinuxInputSource::modifiersFor(c.state, alt, super), c.expected) << c.state;
}

struct LinuxInputSourceTest : ::testing::Test {
    std::unique_ptr<X11Desktop> desktop;
    std::shared_ptr<Platform::X11Connection> connection;
    std::unique_ptr<Platform::LinuxInputSource> source;
    std::vector<InputEvent> events;

    void SetUp() override {
        std::string whyNot;
        desktop = X11Desktop::start(whyNot, X11Desktop::Manager::none);
        if (!desktop) GTEST_SKIP() << whyNot;
        connection = desktop->connection();
    }

    void listen(Platform::LinuxKeyEventPoster* ownKeys = nullptr) {
        Platform::LinuxInputSource::Options options;
        options.ownKeys = ownKeys;
        options.marker = KeySender::eventMarker;
        source = std::make_unique<Platform::LinuxInputSource>(connection, options);
        ASSERT_TRUE(source->start());
        source->setHandler([this](const InputEvent& event) { events.push_back(event); });
    }

    bool xdotool(std::vector<std::string> arguments, const std::function<bool()>& done) {
        return Xdotool::run(
            desktop->display(), std::move(arguments), [this] { pump(); }, done, patience);
    }

    // Waits a little for the source's events and takes them in.
    void pump() {
        pollfd readable{source->fileDescriptor(), POLLIN, 0};
        ::poll(&readable, 1, 50);
        source->dispatchPendingEvents();
    }

    std::size_t countOf(InputEventType type) const {
        return static_cast<std::size_t>(std::count_if(
            events.begin(), events.end(), [&](const InputEvent& event) { return event.type == type; }));
    }

    const InputEvent* last(InputEventType type) const {
        for (auto event = events.rbegin(); event != events.rend(); ++event)
            if (event->type == type) return &*event;
        return nullptr;
    }
};

TEST_F(LinuxInputSourceTest, ReportsDragsClicksAndSelectAll) {
    listen();
    const auto releases = [&](std::size_t count) {
        return [this, count] { return countOf(InputEventType::leftMouseUp) == count; };
    };
    ASSERT_TRUE(xdotool({"mousemove", "100", "100", "mousedown", "1", "sleep", "0.3", "mousemove_relative",
                         "80", "20", "sleep", "0.3", "mouseup", "1"},
                        releases(1)));
    EXPECT_EQ(events.front().type, InputEventType::leftMouseDown);
    EXPECT_EQ(events.front().location, (Point{100, 100}));
    EXPECT_EQ(events.front().clickCount, 1);
    ASSERT_NE(last(InputEventType::leftMouseDragged), nullptr);
    EXPECT_EQ(last(InputEventType::leftMouseUp)->location, (Point{180, 120}));
    EXPECT_EQ(last(InputEventType::leftMouseUp)->clickCount, 1);

    // Absolute motion of the test device raises no raw motion: the release away from the press
    // still reports the drag before it.
    events.clear();
    ASSERT_TRUE(xdotool({"mousemove", "100", "100", "mousedown", "1", "sleep", "0.3", "mousemove", "180",
                         "120", "sleep", "0.3", "mouseup", "1"},
                        releases(1)));
    ASSERT_GE(events.size(), 3u);
    EXPECT_EQ(events[events.size() - 2].type, InputEventType::leftMouseDragged);
    EXPECT_EQ(events[events.size() - 2].location, (Point{180, 120}));

    events.clear();
    ASSERT_TRUE(
        xdotool({"mousemove", "300", "300", "click", "--repeat", "3", "--delay", "40", "1"}, releases(3)));
    EXPECT_EQ(last(InputEventType::leftMouseUp)->clickCount, 3);

    events.clear();
    ASSERT_TRUE(xdotool(
        {"mousemove", "50", "400", "keydown", "shift", "click", "1", "sleep", "0.3", "keyup", "shift"},
        releases(1)));
    EXPECT_EQ(last(InputEventType::leftMouseUp)->modifiers, Modifier::Shift);
    EXPECT_EQ(countOf(InputEventType::keyDown), 0u) << "a modifier pressed alone is no key press";

    events.clear();
    ASSERT_TRUE(xdotool({"key", "Num_Lock", "keydown", "ctrl", "key", "a", "sleep", "0.3", "keyup", "ctrl",
                         "key", "Num_Lock"},
                        [&] { return countOf(InputEventType::keyDown) == 1; }));
    EXPECT_EQ(events.back().keyCode, Platform::keyCodeA);
    EXPECT_EQ(events.back().modifiers, Modifier::Control);
    EXPECT_EQ(events.back().userData, 0u) << "xdotool is the user";

    events.clear();
    ASSERT_TRUE(xdotool({"click", "5"}, [&] { return countOf(InputEventType::scrollWheel) >= 1; }));
}

TEST_F(LinuxInputSourceTest, EndsQuietlyWhenTheServerGoes) {
    listen();
    desktop->killServer();
    const auto end = std::chrono::steady_clock::now() + patience;
    while (source->fileDescriptor() != -1 && std::chrono::steady_clock::now() < end)
        pump();
    EXPECT_EQ(source->fileDescriptor(), -1) << "an ended source has no descriptor to watch";
    EXPECT_TRUE(connection->lost());
    EXPECT_TRUE(events.empty());
    source.reset(); // the process is still here, and so is this test
}

TEST_F(LinuxInputSourceTest, MarksTheKeySendersOwnKeys) {
    Platform::LinuxKeyEventPoster poster(connection);
    listen(&poster);
    const std::uint16_t keyCodeC = 8;
    const std::uint64_t commandFlag = 0x100000;
    for (bool isDown : {true, false})
        ASSERT_TRUE(poster.post({keyCodeC, isDown, false, commandFlag}, KeySender::eventMarker,
                                Platform::KeyEventDestination::session, 0));
    // A user's key from the same XTest device after the program's own.
    ASSERT_TRUE(xdotool({"key", "x"}, [&] { return countOf(InputEventType::keyDown) == 2; }));
    EXPECT_EQ(events[0].userData, KeySender::eventMarker);
    EXPECT_EQ(events[1].userData, 0u);
}

TEST_F(LinuxInputSourceTest, HearsInputDuringAnotherClientsGrab) {
    Display* other = desktop->other();
    desktop->window({.x = 0, .y = 0, .width = 200, .height = 200});
    ASSERT_EQ(XGrabPointer(other, DefaultRootWindow(other), False, ButtonPressMask | ButtonReleaseMask,
                           GrabModeAsync, GrabModeAsync, 0, 0, CurrentTime),
              GrabSuccess);
    ASSERT_EQ(
        XGrabKeyboard(other, DefaultRootWindow(other), False, GrabModeAsync, GrabModeAsync, CurrentTime),
        GrabSuccess);
    XSync(other, False);
    listen();
    EXPECT_TRUE(xdotool({"mousemove", "20", "20", "click", "1", "key", "b"}, [&] {
        return countOf(InputEventType::leftMouseUp) == 1 && countOf(InputEventType::keyDown) == 1;
    }));
}

TEST_F(LinuxInputSourceTest, CountsPrimarySelectionOwners) {
    Platform::LinuxPrimarySelection primary(connection);
    const std::int64_t before = primary.changeCount();
    Display* other = desktop->other();
    const Window window = desktop->window({.mapped = false});
    XSetSelectionOwner(other, XA_PRIMARY, window, CurrentTime);
    XSync(other, False);
    const auto end = std::chrono::steady_clock::now() + patience;
    while (primary.changeCount() == before && std::chrono::steady_clock::now() < end)
        ::poll(nullptr, 0, 20);
    EXPECT_EQ(primary.changeCount(), before + 1);
    XSetSelectionOwner(other, XInternAtom(other, "CLIPBOARD", False), window, CurrentTime);
    XSync(other, False);
    EXPECT_EQ(primary.changeCount(), before + 1) << "the clipboard is not the primary selection";
}

} // namespace
} // namespace velmo
