// Synthetic keys and the global hot key against a private X server: keys the poster sends arrive
// in a test window as the right characters, and the hot key fires, pauses and resumes. (Refusals
// of the hot key are held to the simulated backend's in GlobalHotKeysBackendsTests.)

#include "Actions/HotKey.h"
#include "Actions/KeySender.h"
#include "Extension/KeyCombo.h"
#include "Platform/Linux/LinuxGlobalHotKeys.h"
#include "Platform/Linux/LinuxKeyEventPoster.h"
#include "Platform/Linux/X11Connection.h"

#include <chrono>
#include <gtest/gtest.h>

// X11 last: its macros (None, Bool, Status) clash with ordinary names.
#include "Support/X11Desktop.h"

#include <X11/XKBlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace velmo {

namespace {

using Platform::KeyEventDestination;
using Platform::LinuxGlobalHotKeys;
using Platform::LinuxKeyEventPoster;
using Platform::X11Connection;

// Bounds every wait for the server; an answer comes in milliseconds.
constexpr auto patience = std::chrono::seconds(3);

// Polls until `done` holds or patience runs out.
template <typename Test> bool eventually(Test done) {
    auto end = std::chrono::steady_clock::now() + patience;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        pollfd nothing{-1, 0, 0};
        ::poll(&nothing, 0, 2);
    }
    return true;
}

// The desktop's other client receives the keys and presses them as the user.
struct XServerTest : ::testing::Test {
    std::unique_ptr<X11Desktop> desktop;
    Display* display = nullptr;

    void SetUp() override {
        std::string whyNot;
        desktop = X11Desktop::start(whyNot, X11Desktop::Manager::none);
        if (!desktop) GTEST_SKIP() << whyNot;
        display = desktop->other();
    }

    // A focused window that records the text of the key presses it receives, with their states.
    Window focusedWindow() {
        Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 100, 100, 0, 0, 0);
        XSelectInput(display, window, KeyPressMask | StructureNotifyMask);
        XMapWindow(display, window);
        XEvent event;
        do
            XNextEvent(display, &event);
        while (event.type != MapNotify);
        XSetInputFocus(display, window, RevertToParent, CurrentTime);
        XSync(display, False);
        return window;
    }

    // Key presses as (text, control held) until `count` arrived or patience ran out.
    std::vector<std::pair<std::string, bool>> presses(std::size_t count) {
        std::vector<std::pair<std::string, bool>> received;
        eventually([&] {
            while (XPending(display) > 0) {
                XEvent event;
                XNextEvent(display, &event);
                if (event.type != KeyPress) continue;
                KeySym symbol = 0;
                char text[8] = {};
                int length = XLookupString(&event.xkey, text, sizeof text, &symbol, nullptr);
                // Modifier presses give no text and are left out.
                if (IsModifierKey(symbol)) continue;
                bool control = (event.xkey.state & ControlMask) != 0;
                received.emplace_back(
                    control ? std::string(XKeysymToString(symbol)) : std::string(text, length), control);
            }
            return received.size() >= count;
        });
        return received;
    }
};

TEST_F(XServerTest, PostedKeysArriveAsTheirCharactersWithCommandAsControl) {
    focusedWindow();
    LinuxKeyEventPoster poster(desktop->connection());
    ASSERT_TRUE(poster.connected());
    const std::pair<std::uint16_t, std::uint64_t> keys[] = {
        {4, 0},                       // h
        {34, 0},                      // i
        {18, KeyComboParser::shift},  // !
        {49, 0},                      // space
        {8, KeyComboParser::command}, // copy: Control-c
        {9, KeyComboParser::control}, // Control-v
    };
    for (const auto& [keyCode, flags] : keys) {
        for (const auto& step : KeyEventSequence::build(keyCode, flags))
            EXPECT_TRUE(poster.post(step, KeySender::eventMarker, KeyEventDestination::session, 0));
    }
    auto received = presses(6);
    std::vector<std::pair<std::string, bool>> expected = {{"h", false}, {"i", false}, {"!", false},
                                                          {" ", false}, {"c", true},  {"v", true}};
    EXPECT_EQ(received, expected);

    // The watcher recognises each posted event once, and no other.
    auto h = poster.keyCodeFor(4);
    EXPECT_TRUE(poster.takeOwnEvent(h, true, KeySender::eventMarker));
    EXPECT_FALSE(poster.takeOwnEvent(h, true, KeySender::eventMarker));
    EXPECT_FALSE(poster.takeOwnEvent(h, false, 1));
}

TEST_F(XServerTest, KeysOnShiftedOrAltGrLevelsOfTheLayoutArriveAsTheirSymbols) {
    focusedWindow();
    LinuxKeyEventPoster poster(desktop->connection());
    ASSERT_TRUE(poster.connected());
    auto post = [&](std::uint16_t keyCode, std::uint64_t flags) {
        bool posted = true;
        for (const auto& step : KeyEventSequence::build(keyCode, flags))
            posted = poster.post(step, KeySender::eventMarker, KeyEventDestination::session, 0) && posted;
        XSync(display, False);
        return posted;
    };
    auto shiftHeld = [&] {
        XkbStateRec state{};
        XkbGetState(display, XkbUseCoreKbd, &state);
        return (state.mods & ShiftMask) != 0;
    };
    for (const char* layout : {"us", "de"}) {
        SCOPED_TRACE(layout);
        // On the German layout "/" is Shift+7 and "[" AltGr+8.
        ASSERT_EQ(std::system(("setxkbmap -display " + desktop->display() + " " + layout).c_str()), 0);
        EXPECT_TRUE(post(44, 0));                       // /
        EXPECT_TRUE(post(44, KeyComboParser::command)); // Command+/
        EXPECT_TRUE(post(33, 0));                       // [
        std::vector<std::pair<std::string, bool>> expected = {{"/", false}, {"slash", true}, {"[", false}};
        EXPECT_EQ(presses(3), expected);
        EXPECT_FALSE(shiftHeld());

        // The user's own Shift stays down.
        XTestFakeKeyEvent(display, XKeysymToKeycode(display, XK_Shift_L), True, CurrentTime);
        XSync(display, False);
        EXPECT_TRUE(post(44, 0));
        EXPECT_TRUE(shiftHeld());
        XTestFakeKeyEvent(display, XKeysymToKeycode(display, XK_Shift_L), False, CurrentTime);
        XSync(display, False);
        EXPECT_EQ(presses(1).size(), 1u);
    }
    // The Russian layout has no Latin letters.
    ASSERT_EQ(std::system(("setxkbmap -display " + desktop->display() + " ru").c_str()), 0);
    EXPECT_FALSE(post(4, 0)); // h
}

TEST_F(XServerTest, PostedKeysFollowASwitchOfLayoutGroup) {
    focusedWindow();
    ASSERT_EQ(std::system(("setxkbmap -display " + desktop->display() + " us,ru").c_str()), 0);
    LinuxKeyEventPoster poster(desktop->connection());
    ASSERT_TRUE(poster.connected());
    const auto postH = [&] {
        bool posted = true;
        for (const auto& step : KeyEventSequence::build(4, 0)) // h
            posted = poster.post(step, KeySender::eventMarker, KeyEventDestination::session, 0) && posted;
        return posted;
    };
    // The second group, Russian, has no Latin letters; the poster learns of each switch.
    for (const auto& [group, posted] : {std::pair{0u, true}, {1u, false}, {0u, true}}) {
        SCOPED_TRACE(group);
        ASSERT_TRUE(XkbLockGroup(display, XkbUseCoreKbd, group));
        XSync(display, False);
        EXPECT_EQ(postH(), posted);
    }
    EXPECT_EQ(presses(2).size(), 2u);
}

TEST_F(XServerTest, HotKeyFiresWithAnyLockPausesAndResumes) {
    auto connection = desktop->connection();
    LinuxGlobalHotKeys hotKeys(connection);
    int pressed = 0;
    EXPECT_EQ(hotKeys.installPressHandler([&] { ++pressed; }), 0);
    auto registration = hotKeys.registerHotKey(35, HotKey::launchModifiers);
    ASSERT_TRUE(registration.has_value());

    auto press = [&](std::initializer_list<KeySym> symbols) {
        for (KeySym symbol : symbols)
            XTestFakeKeyEvent(display, XKeysymToKeycode(display, symbol), True, CurrentTime);
        for (auto symbol = std::rbegin(symbols); symbol != std::rend(symbols); ++symbol)
            XTestFakeKeyEvent(display, XKeysymToKeycode(display, *symbol), False, CurrentTime);
        XSync(display, False);
    };
    auto waitFor = [&](int count) {
        return eventually([&] {
            connection->dispatchPending();
            return pressed >= count;
        });
    };
    press({XK_Super_L, XK_Control_L, XK_Alt_L, XK_p});
    EXPECT_TRUE(waitFor(1));
    press({XK_Control_L, XK_Alt_L, XK_p}); // without Super: not the shortcut
    press({XK_Num_Lock});                  // NumLock lit
    press({XK_Super_L, XK_Control_L, XK_Alt_L, XK_p});
    EXPECT_TRUE(waitFor(2));
    EXPECT_EQ(pressed, 2);

    hotKeys.unregisterHotKey(*registration);
    press({XK_Super_L, XK_Control_L, XK_Alt_L, XK_p});
    // A grab left behind would deliver the press within this moment.
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(200);
    while (std::chrono::steady_clock::now() < end)
        connection->dispatchPending();
    EXPECT_EQ(pressed, 2);

    auto again = hotKeys.registerHotKey(35, HotKey::launchModifiers);
    ASSERT_TRUE(again.has_value());
    press({XK_Super_L, XK_Control_L, XK_Alt_L, XK_p});
    EXPECT_TRUE(waitFor(3));
}

TEST(LinuxKeysWithoutServerTest, EveryOperationFailsAtOnce) {
    auto missing = std::make_shared<X11Connection>(":4093");
    LinuxKeyEventPoster poster(missing);
    EXPECT_FALSE(poster.connected());
    EXPECT_EQ(poster.frontProcessIdentifier(), 0);
    EXPECT_FALSE(
        poster.post(KeyEventStep{8, true, false, 0}, KeySender::eventMarker, KeyEventDestination::hid, 0));
    LinuxGlobalHotKeys hotKeys(missing);
    auto registration = hotKeys.registerHotKey(35, HotKey::launchModifiers);
    ASSERT_FALSE(registration.has_value());
    EXPECT_EQ(registration.error(), LinuxGlobalHotKeys::noDisplay);
    EXPECT_EQ(missing->fileDescriptor(), -1);
    missing->dispatchPending();
}

} // namespace

} // namespace velmo
