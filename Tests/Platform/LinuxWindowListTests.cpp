// The window list from a private X server managed by openbox: clients found under their frames,
// owners, layers, opacity, order, and properties of the wrong kind.

#include "Platform/Linux/LinuxWindowList.h"

#include <algorithm>
#include <chrono>
#include <functional>
#include <gtest/gtest.h>
#include <thread>
#include <unistd.h>

// X11 last: its macros (None, Bool, Status) clash with ordinary names.
#include "Support/X11Desktop.h"

namespace velmo {

namespace {

using Platform::LinuxWindowList;
using Platform::ListedWindow;

// Another program's windows, framed by the window manager.
struct LinuxWindowListTest : ::testing::Test {
    std::unique_ptr<X11Desktop> desktop;
    Display* other = nullptr; // the client whose windows are listed
    std::shared_ptr<Platform::X11Connection> connection;

    void SetUp() override {
        std::string whyNot;
        desktop = X11Desktop::start(whyNot, X11Desktop::Manager::openbox);
        if (!desktop) GTEST_SKIP() << whyNot;
        other = desktop->other();
        connection = desktop->connection();
        ASSERT_TRUE(connection->connected());
    }

    // A window of the other program at (20, 20), with its class and what `before` sets, mapped.
    Window window(const std::string& className, unsigned width, unsigned height,
                  const std::function<void(Window)>& before = {}, bool overrideRedirect = false) {
        return desktop->window(
            {.className = className, .width = width, .height = height, .overrideRedirect = overrideRedirect},
            before);
    }

    // Lists until `done` holds or the patience runs out: the manager maps and frames windows on its
    // own time.
    std::vector<ListedWindow> listUntil(LinuxWindowList& list,
                                        const std::function<bool(const std::vector<ListedWindow>&)>& done) {
        return X11Desktop::askUntil([&] { return list.onScreenWindows(); }, done);
    }

    // Destroys a managed window and waits until the manager has taken its frame down too, so that
    // no list is read while the frame goes.
    void destroyManaged(Window client) {
        Window root = 0, frame = client, parent = 0;
        Window* children = nullptr;
        unsigned int count = 0;
        while (XQueryTree(other, frame, &root, &parent, &children, &count) && parent != root) {
            if (children) XFree(children);
            children = nullptr;
            frame = parent;
        }
        if (children) XFree(children);
        XDestroyWindow(other, client);
        XSync(other, False);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        XWindowAttributes attributes;
        while (std::chrono::steady_clock::now() < deadline) {
            const auto ignored = XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
            const bool present = frame != client && XGetWindowAttributes(other, frame, &attributes);
            XSetErrorHandler(ignored);
            if (!present) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }

    static const ListedWindow* named(const std::vector<ListedWindow>& listed, const std::string& name) {
        auto found = std::find_if(listed.begin(), listed.end(),
                                  [&](const ListedWindow& window) { return window.ownerName == name; });
        return found == listed.end() ? nullptr : &*found;
    }
};

TEST_F(LinuxWindowListTest, ListsClientsWithOwnersLayersAndOpacity) {
    window("Editor", 300, 200, [&](Window made) { desktop->setCardinal(made, "_NET_WM_PID", 4321); });
    window("Palette", 120, 40, [&](Window made) {
        desktop->setCardinal(made, "_NET_WM_PID", 4322);
        desktop->setAtom(made, "_NET_WM_STATE", "_NET_WM_STATE_ABOVE");
        desktop->setCardinal(made, "_NET_WM_WINDOW_OPACITY", 0x7FFFFFFF);
    });
    window("Panel", 200, 30,
           [&](Window made) { desktop->setAtom(made, "_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_DOCK"); });
    window("Backdrop", 200, 30, [&](Window made) {
        desktop->setAtom(made, "_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_DESKTOP");
    });
    // Wrong kinds: a process number as text, an opacity of 16-bit items.
    window("Odd", 100, 50, [&](Window made) {
        XChangeProperty(other, made, desktop->atom("_NET_WM_PID"), XA_STRING, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>("4323"), 4);
        short opacity[2] = {1, 2};
        XChangeProperty(other, made, desktop->atom("_NET_WM_WINDOW_OPACITY"), XA_CARDINAL, 16,
                        PropModeReplace, reinterpret_cast<unsigned char*>(opacity), 2);
    });
    window("Popup", 80, 60, {}, true);
    // Made, never mapped.
    desktop->window({.className = "Hidden", .x = 0, .y = 0, .width = 50, .height = 50, .mapped = false});

    LinuxWindowList list(connection);
    const auto listed = listUntil(list, [&](const std::vector<ListedWindow>& windows) {
        for (const char* name : {"Editor", "Palette", "Panel", "Backdrop", "Odd", "Popup"})
            if (!named(windows, name)) return false;
        // The manager frames the editor on its own time; until then its frame is a stub.
        const ListedWindow* framing = named(windows, "Editor");
        return framing->bounds.width >= 300 && framing->bounds.height >= 200;
    });
    const ListedWindow* editor = named(listed, "Editor");
    const ListedWindow* palette = named(listed, "Palette");
    const ListedWindow* panel = named(listed, "Panel");
    const ListedWindow* backdrop = named(listed, "Backdrop");
    const ListedWindow* odd = named(listed, "Odd");
    const ListedWindow* popup = named(listed, "Popup");
    ASSERT_TRUE(editor && palette && panel && backdrop && odd && popup);
    EXPECT_EQ(editor->ownerPID, 4321);
    EXPECT_EQ(editor->layer, 0);
    EXPECT_EQ(editor->alpha, 1);
    // The frame holds the client.
    EXPECT_GE(editor->bounds.width, 300);
    EXPECT_GE(editor->bounds.height, 200);
    EXPECT_EQ(palette->ownerPID, 4322);
    EXPECT_GT(palette->layer, 0);
    EXPECT_NEAR(palette->alpha, 0.5, 0.001);
    EXPECT_GT(panel->layer, 0);
    EXPECT_LT(backdrop->layer, 0);
    // Without a usable process number the server names the client's process: this one.
    EXPECT_EQ(odd->ownerPID, static_cast<std::int32_t>(::getpid()));
    EXPECT_EQ(odd->alpha, 1);
    EXPECT_EQ(odd->layer, 0);
    // Override-redirect windows count as they are, above the others, first in the list.
    EXPECT_GT(popup->layer, 0);
    EXPECT_EQ(popup->bounds, (Rect{20, 20, 80, 60}));
    EXPECT_EQ(popup->ownerPID, static_cast<std::int32_t>(::getpid()));
    EXPECT_LT(popup - listed.data(), editor - listed.data());
    EXPECT_EQ(named(listed, "Hidden"), nullptr);
}

TEST_F(LinuxWindowListTest, FrontToBack) {
    window("First", 100, 100, [&](Window made) { desktop->setCardinal(made, "_NET_WM_PID", 5001); });
    window("Second", 100, 100, [&](Window made) { desktop->setCardinal(made, "_NET_WM_PID", 5002); });
    LinuxWindowList list(connection);
    const auto listed = listUntil(list, [&](const std::vector<ListedWindow>& windows) {
        return named(windows, "First") && named(windows, "Second");
    });
    ASSERT_TRUE(named(listed, "First") && named(listed, "Second"));
    EXPECT_LT(named(listed, "Second") - listed.data(), named(listed, "First") - listed.data());
}

// One list after another, as every placement asks: what a window shows changes and windows come and
// go in between.
TEST_F(LinuxWindowListTest, EachListSeesWhatChangedSinceTheLast) {
    const Window editor =
        window("Editor", 200, 100, [&](Window made) { desktop->setCardinal(made, "_NET_WM_PID", 6001); });
    const Window leaving =
        window("Leaving", 100, 80, [&](Window made) { desktop->setCardinal(made, "_NET_WM_PID", 6002); });
    const Window popup = window("Popup", 80, 60, {}, true);
    LinuxWindowList list(connection);
    auto listed = listUntil(list, [&](const auto& windows) {
        return named(windows, "Editor") && named(windows, "Leaving") && named(windows, "Popup");
    });
    ASSERT_TRUE(named(listed, "Editor") && named(listed, "Leaving") && named(listed, "Popup"));
    EXPECT_EQ(named(listed, "Editor")->layer, 0);
    EXPECT_EQ(named(listed, "Editor")->alpha, 1);

    // Asked to stay above (through the manager, which owns the state of a window it manages) and
    // made see-through; one window closes, another opens; the popup moves. A list that kept what it
    // read before would never see all of it.
    XEvent above{};
    above.xclient.type = ClientMessage;
    above.xclient.window = editor;
    above.xclient.message_type = desktop->atom("_NET_WM_STATE");
    above.xclient.format = 32;
    above.xclient.data.l[0] = 1; // add
    above.xclient.data.l[1] = static_cast<long>(desktop->atom("_NET_WM_STATE_ABOVE"));
    above.xclient.data.l[3] = 1; // from an application
    XSendEvent(other, DefaultRootWindow(other), False, SubstructureRedirectMask | SubstructureNotifyMask,
               &above);
    desktop->setCardinal(editor, "_NET_WM_WINDOW_OPACITY", 0x7FFFFFFF);
    destroyManaged(leaving);
    window("Arriving", 100, 80, [&](Window made) { desktop->setCardinal(made, "_NET_WM_PID", 6003); });
    XMoveWindow(other, popup, 30, 40);
    XSync(other, False);
    listed = listUntil(list, [&](const auto& windows) {
        const ListedWindow* changed = named(windows, "Editor");
        return !named(windows, "Leaving") && named(windows, "Arriving") && changed && changed->layer > 0 &&
               changed->alpha < 1;
    });
    ASSERT_TRUE(named(listed, "Editor") && named(listed, "Arriving") && named(listed, "Popup"));
    EXPECT_EQ(named(listed, "Leaving"), nullptr);
    EXPECT_GT(named(listed, "Editor")->layer, 0);
    EXPECT_NEAR(named(listed, "Editor")->alpha, 0.5, 0.001);
    EXPECT_EQ(named(listed, "Editor")->ownerPID, 6001);
    EXPECT_EQ(named(listed, "Arriving")->ownerPID, 6003);
    EXPECT_EQ(named(listed, "Popup")->bounds, (Rect{30, 40, 80, 60}));

    // Gone and back under the same class: listed again, with its new process.
    destroyManaged(editor);
    listed = listUntil(list, [&](const auto& windows) { return !named(windows, "Editor"); });
    EXPECT_EQ(named(listed, "Editor"), nullptr);
    window("Editor", 200, 100, [&](Window made) { desktop->setCardinal(made, "_NET_WM_PID", 6004); });
    listed = listUntil(list, [&](const auto& windows) { return named(windows, "Editor") != nullptr; });
    ASSERT_TRUE(named(listed, "Editor"));
    EXPECT_EQ(named(listed, "Editor")->ownerPID, 6004);
    EXPECT_EQ(named(listed, "Editor")->layer, 0);
}

// The questions of a list go out before its answers are read, for the windows the last list found.
// Sent ahead, they answer with the windows as they were then; the next list sees what changed
// since, a restacking too, with each window's own place; questions dropped unanswered leave the
// next list to read afresh; a window hidden at one list and shown at the next is listed again. The
// popups are the server's alone to move, at once.
TEST_F(LinuxWindowListTest, QuestionsSentAheadAnswerAsOfTheirSending) {
    const Window high = window("High", 80, 60, {}, true);
    const Window low = window("Low", 50, 30, {}, true);
    XRaiseWindow(other, high);
    XSync(other, False);
    LinuxWindowList list(connection);
    auto listed =
        listUntil(list, [&](const auto& windows) { return named(windows, "High") && named(windows, "Low"); });
    ASSERT_TRUE(named(listed, "High") && named(listed, "Low"));
    auto place = [&](const std::vector<ListedWindow>& windows, const char* name) {
        const ListedWindow* found = named(windows, name);
        return found ? found->bounds : Rect{};
    };
    auto highFirst = [&](const std::vector<ListedWindow>& windows) {
        return named(windows, "High") < named(windows, "Low");
    };
    EXPECT_TRUE(highFirst(listed));

    // A round trip of the list's connection after the questions: the server has answered them
    // before the other client's change.
    auto askAhead = [&] {
        const bool asked = list.askAhead();
        XSync(connection->display(), False);
        return asked;
    };
    ASSERT_TRUE(askAhead());
    EXPECT_FALSE(list.askAhead()) << "the questions sent wait for their list";
    XMoveWindow(other, high, 30, 40);
    XSync(other, False);
    EXPECT_EQ(place(list.onScreenWindows(), "High"), (Rect{20, 20, 80, 60})) << "as when asked";
    EXPECT_EQ(place(list.onScreenWindows(), "High"), (Rect{30, 40, 80, 60}));

    ASSERT_TRUE(askAhead());
    XMoveWindow(other, high, 50, 60);
    XSync(other, False);
    list.dropAhead();
    EXPECT_EQ(place(list.onScreenWindows(), "High"), (Rect{50, 60, 80, 60})) << "read afresh";

    ASSERT_TRUE(askAhead());
    XRaiseWindow(other, low);
    XSync(other, False);
    EXPECT_TRUE(highFirst(list.onScreenWindows())) << "as when asked";
    listed = list.onScreenWindows();
    EXPECT_FALSE(highFirst(listed));
    EXPECT_EQ(place(listed, "High"), (Rect{50, 60, 80, 60}));
    EXPECT_EQ(place(listed, "Low"), (Rect{20, 20, 50, 30}));

    // Hidden at one list and shown again at the next, under the same children of the root.
    XUnmapWindow(other, low);
    XSync(other, False);
    EXPECT_EQ(named(list.onScreenWindows(), "Low"), nullptr);
    XMoveWindow(other, low, 5, 6);
    XMapWindow(other, low);
    XSync(other, False);
    EXPECT_EQ(place(list.onScreenWindows(), "Low"), (Rect{5, 6, 50, 30}));
}

TEST_F(LinuxWindowListTest, BoundsInLogicalPixels) {
    window("Popup", 80, 60, {}, true);
    LinuxWindowList list(connection, [] { return 2.0; });
    const auto listed =
        listUntil(list, [&](const auto& windows) { return named(windows, "Popup") != nullptr; });
    ASSERT_TRUE(named(listed, "Popup"));
    EXPECT_EQ(named(listed, "Popup")->bounds, (Rect{10, 10, 40, 30}));
}

TEST(LinuxWindowListWithoutServerTest, ListsNothing) {
    auto connection = std::make_shared<Platform::X11Connection>(":65000");
    LinuxWindowList list(connection);
    EXPECT_TRUE(list.onScreenWindows().empty());
}

} // namespace

} // namespace velmo
