// The simulated window shapes held to the X11 ones: a compositing manager that starts and stops is
// told as it happens, with the blur it announces; the shapes and the blur region asked for a window
// are what the desktop then holds, and asking for none gives the whole window back. The X11 ones
// also cut a window after what its maker asked of it before, sent or not.

#include "Platform/Linux/LinuxWindowShapes.h"
#include "Platform/Linux/X11Connection.h"
#include "Platform/Sim/SimWindowShapes.h"
#include "Support/BackendTest.h"
#include "Support/XvfbServer.h"

#include <atomic>
#include <chrono>
#include <map>
#include <thread>

// X11 last: its macros (None, Bool, Status) clash with ordinary names.
#include <X11/Xatom.h>
#include <X11/Xlib-xcb.h>
#include <X11/Xlib.h>
#include <X11/extensions/shape.h>

namespace velmo {

namespace {

using Platform::PixelRect;
using Platform::PixelRegion;

constexpr auto patience = std::chrono::seconds(20);

template <typename Done> bool eventually(Done done) {
    const auto end = std::chrono::steady_clock::now() + patience;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

struct SimShapesBackend {
    static constexpr const char* name = "Sim";
    static std::unique_ptr<SimShapesBackend> start(std::string&) {
        return std::make_unique<SimShapesBackend>();
    }
    Platform::WindowShapes& shapes() { return *sim; }

    Platform::WindowHandle window(int width, int height) {
        sizes[++last] = {0, 0, width, height};
        return last;
    }
    void startCompositor(bool blurs) { sim->setCompositing(true, blurs); }
    void stopCompositor() { sim->setCompositing(false); }
    PixelRegion held(Platform::WindowHandle window, const std::optional<PixelRegion>& region) {
        return region ? *region : PixelRegion{sizes[window]};
    }
    PixelRegion bounding(Platform::WindowHandle window) { return held(window, sim->shapes(window).bounding); }
    PixelRegion input(Platform::WindowHandle window) { return held(window, sim->shapes(window).input); }
    std::optional<PixelRegion> blur(Platform::WindowHandle window) { return sim->shapes(window).blur; }

    std::shared_ptr<Platform::SimWindowShapes> sim = std::make_shared<Platform::SimWindowShapes>();
    std::map<Platform::WindowHandle, PixelRect> sizes;
    Platform::WindowHandle last = 0;
};

// Under a private X server, the windows made on a connection of their own, as the toolkit makes
// them; another client plays the compositing manager by owning the screen's selection, as one does
// while it runs, and ends by closing its connection.
struct LinuxShapesBackend {
    static constexpr const char* name = "Linux";
    static std::unique_ptr<LinuxShapesBackend> start(std::string& whyNot) {
        auto server = XvfbServer::start(whyNot);
        if (!server) return nullptr;
        return std::make_unique<LinuxShapesBackend>(std::move(server));
    }
    explicit LinuxShapesBackend(std::unique_ptr<XvfbServer> started)
        : server(std::move(started)),
          connection(std::make_shared<Platform::X11Connection>(server->display())),
          own(XOpenDisplay(server->display().c_str())), real(connection, XGetXCBConnection(own)),
          pump(connection) {}
    ~LinuxShapesBackend() {
        stopCompositor();
        XCloseDisplay(own);
    }
    Platform::WindowShapes& shapes() { return real; }

    Platform::WindowHandle window(int width, int height) {
        const Window made =
            XCreateSimpleWindow(own, DefaultRootWindow(own), 10, 10, static_cast<unsigned>(width),
                                static_cast<unsigned>(height), 0, 0, 0);
        XSync(own, False);
        return made;
    }
    void startCompositor(bool blurs) {
        manager = XOpenDisplay(server->display().c_str());
        const Window root = DefaultRootWindow(manager);
        const Window owner = XCreateSimpleWindow(manager, root, 0, 0, 1, 1, 0, 0, 0);
        if (blurs) {
            const long nothing = 0;
            XChangeProperty(manager, root, XInternAtom(manager, "_KDE_NET_WM_BLUR_BEHIND_REGION", False),
                            XA_CARDINAL, 32, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(&nothing), 1);
        }
        XSetSelectionOwner(manager, XInternAtom(manager, "_NET_WM_CM_S0", False), owner, CurrentTime);
        XSync(manager, False);
    }
    void stopCompositor() {
        if (!manager) return;
        const Atom blurAtom = XInternAtom(manager, "_KDE_NET_WM_BLUR_BEHIND_REGION", False);
        XDeleteProperty(manager, DefaultRootWindow(manager), blurAtom);
        XCloseDisplay(manager);
        manager = nullptr;
    }
    // Read on the windows' connection, after the backend's requests about them.
    PixelRegion region(Platform::WindowHandle window, int kind) {
        int count = 0, ordering = 0;
        XRectangle* rectangles = XShapeGetRectangles(own, window, kind, &count, &ordering);
        PixelRegion region;
        for (int index = 0; index < count; ++index)
            region.push_back({rectangles[index].x, rectangles[index].y, rectangles[index].width,
                              rectangles[index].height});
        if (rectangles) XFree(rectangles);
        return region;
    }
    PixelRegion bounding(Platform::WindowHandle window) { return region(window, ShapeBounding); }
    PixelRegion input(Platform::WindowHandle window) { return region(window, ShapeInput); }
    std::optional<PixelRegion> blur(Platform::WindowHandle window) {
        Atom type = 0;
        int format = 0;
        unsigned long items = 0, after = 0;
        unsigned char* data = nullptr;
        XGetWindowProperty(own, window, XInternAtom(own, "_KDE_NET_WM_BLUR_BEHIND_REGION", False), 0, 1024,
                           False, XA_CARDINAL, &type, &format, &items, &after, &data);
        std::optional<PixelRegion> region;
        if (data && type == XA_CARDINAL && format == 32) {
            const auto* values = reinterpret_cast<const long*>(data);
            region.emplace();
            for (unsigned long index = 0; index + 3 < items; index += 4)
                region->push_back({static_cast<int>(values[index]), static_cast<int>(values[index + 1]),
                                   static_cast<int>(values[index + 2]), static_cast<int>(values[index + 3])});
        }
        if (data) XFree(data);
        return region;
    }

    std::unique_ptr<XvfbServer> server;
    std::shared_ptr<Platform::X11Connection> connection;
    Display* own;
    Platform::LinuxWindowShapes real;
    Platform::X11EventPump pump;
    Display* manager = nullptr;
};

template <typename Backend> struct WindowShapesBackends : BackendTest<Backend> {};
using Backends = ::testing::Types<SimShapesBackend, LinuxShapesBackend>;
TYPED_TEST_SUITE(WindowShapesBackends, Backends, BackendName);

TYPED_TEST(WindowShapesBackends, ACompositingManagerIsToldAsItStartsAndStops) {
    auto& shapes = this->backend->shapes();
    std::atomic<int> changes{0};
    shapes.setOnChange([&] { ++changes; });
    EXPECT_FALSE(shapes.compositing());
    EXPECT_FALSE(shapes.offersBlur());

    struct Case {
        const char* name;
        bool blurs;
    };
    for (const Case each : {Case{"a manager without blur", false}, Case{"a manager that blurs", true}}) {
        SCOPED_TRACE(each.name);
        const int before = changes;
        this->backend->startCompositor(each.blurs);
        ASSERT_TRUE(eventually([&] { return changes > before; })) << "no change told";
        EXPECT_TRUE(shapes.compositing());
        EXPECT_EQ(shapes.offersBlur(), each.blurs);

        const int running = changes;
        this->backend->stopCompositor();
        ASSERT_TRUE(eventually([&] { return changes > running; })) << "no change told";
        EXPECT_FALSE(shapes.compositing());
        EXPECT_FALSE(shapes.offersBlur());
    }
    shapes.setOnChange(nullptr);
}

TYPED_TEST(WindowShapesBackends, AWindowHoldsTheShapesAndBlurAskedForIt) {
    auto& shapes = this->backend->shapes();
    const auto window = this->backend->window(200, 70);
    const PixelRegion whole{{0, 0, 200, 70}};
    EXPECT_EQ(this->backend->bounding(window), whole);
    EXPECT_EQ(this->backend->input(window), whole);

    // A capsule below a margin, in bands as the desktop keeps them.
    const PixelRegion capsule{{10, 35, 180, 2}, {8, 37, 184, 30}, {10, 67, 180, 2}};
    shapes.setBoundingShape(window, capsule);
    shapes.setInputShape(window, capsule);
    shapes.setBlurRegion(window, capsule);
    EXPECT_EQ(this->backend->bounding(window), capsule);
    EXPECT_EQ(this->backend->input(window), capsule);
    EXPECT_EQ(this->backend->blur(window), std::optional<PixelRegion>(capsule));

    // A window that takes no clicks; and everything given back.
    shapes.setInputShape(window, PixelRegion{});
    EXPECT_EQ(this->backend->input(window), PixelRegion{});
    shapes.setBoundingShape(window, std::nullopt);
    shapes.setInputShape(window, std::nullopt);
    shapes.setBlurRegion(window, std::nullopt);
    EXPECT_EQ(this->backend->bounding(window), whole);
    EXPECT_EQ(this->backend->input(window), whole);
    EXPECT_EQ(this->backend->blur(window), std::nullopt);

    // A window gone meanwhile is passed over.
    shapes.setBoundingShape(0xdead00, capsule);
}

// The toolkit makes a window, gives it the whole shape back and maps it, and may not have sent
// those requests yet when the window is cut before its map: the cut still comes after them.
using LinuxWindowShapesOrder = BackendTest<LinuxShapesBackend>;
TEST_F(LinuxWindowShapesOrder, AWindowIsCutAfterWhatItsMakerAskedBefore) {
    Display* maker = backend->own;
    const Window window = XCreateSimpleWindow(maker, DefaultRootWindow(maker), 10, 10, 200, 70, 0, 0, 0);
    XShapeCombineMask(maker, window, ShapeBounding, 0, 0, 0, ShapeSet);
    XMapWindow(maker, window);

    const PixelRegion centre{{100, 35, 1, 1}};
    backend->shapes().setBoundingShape(window, centre);
    backend->shapes().setInputShape(window, centre);
    EXPECT_EQ(backend->bounding(window), centre);
    EXPECT_EQ(backend->input(window), centre);
}

} // namespace

} // namespace velmo
