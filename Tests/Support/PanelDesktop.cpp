/*
 * Turns each query or action into Xlib requests on the single connection `other()` returns, so
 * window creation, property reads and press events share one client and one event queue. `start`
 * hands out an object only once the X server is up, which is why the other methods use the desktop
 * without a null check. `clientWindow` asks for press events when it makes a window, and
 * `buttonPresses` later drains and counts them. Window ids cross the header as 64-bit integers and
 * are cast back here.
 */
#include "Support/PanelDesktop.h"

#include <map>
#include <string>
#include <vector>

// X11 last: its macros (None, Bool, Status) clash with ordinary names.
#include "Support/X11Desktop.h"

namespace velmo {

struct PanelDesktop::State {
    std::unique_ptr<X11Desktop> desktop;
    std::vector<Window> windows;
    // Kept between calls because reading an event removes it from the queue.
    std::map<Window, int> presses;
};

std::unique_ptr<PanelDesktop> PanelDesktop::start(std::string& whyNot) {
    auto state = std::make_unique<State>();
    state->desktop = X11Desktop::start(whyNot, X11Desktop::Manager::openbox);
    if (!state->desktop) return nullptr;
    // The constructor is private, so `std::make_unique` could not call it.
    return std::unique_ptr<PanelDesktop>(new PanelDesktop(std::move(state)));
}

PanelDesktop::PanelDesktop(std::unique_ptr<State> state) : state_(std::move(state)) {}

// Defaulted here, where `State` is complete; in the header the unique_ptr could not delete it.
PanelDesktop::~PanelDesktop() = default;

bool PanelDesktop::hasCompositor() {
    Display* display = state_->desktop->other();
    // Each screen has its own selection: screen 0 gives `_NET_WM_CM_S0`.
    const std::string name = "_NET_WM_CM_S" + std::to_string(DefaultScreen(display));
    return XGetSelectionOwner(display, XInternAtom(display, name.c_str(), False)) != 0;
}

const std::string& PanelDesktop::display() const {
    return state_->desktop->display();
}

std::uint64_t PanelDesktop::clientWindow(const std::string& className, unsigned long pid, int x, int y,
                                         int width, int height, bool above) {
    X11Desktop& desktop = *state_->desktop;
    Display* display = desktop.other();
    // White and told of presses. A palette shows without taking the focus: a user time of 0 asks
    // the manager not to focus it, and it takes no keyboard input.
    const auto panelTraits = [&](Window window) {
        XSetWindowBackground(display, window, 0xFFFFFF);
        XSelectInput(display, window, ButtonPressMask);
        // An ordinary window stops here and keeps its normal focus behaviour.
        if (!above) return;
        desktop.setCardinal(window, "_NET_WM_USER_TIME", 0);
        XWMHints hints{};
        // Only fields named in `flags` count, so without `InputHint` the False below would be
        // ignored.
        hints.flags = InputHint;
        hints.input = False;
        XSetWMHints(display, window, &hints);
    };
    const Window made = desktop.window({.className = className,
                                        .instance = className,
                                        .pid = pid,
                                        .x = x,
                                        .y = y,
                                        .width = static_cast<unsigned>(width),
                                        .height = static_cast<unsigned>(height),
                                        .above = above},
                                       panelTraits);
    state_->windows.push_back(made);
    return made;
}

void PanelDesktop::destroyWindows() {
    for (Window window : state_->windows)
        XDestroyWindow(state_->desktop->other(), window);
    // Forgetting the ids lets a second call pass without destroying windows that are already gone.
    state_->windows.clear();
    // Waits until the server has handled the destroy requests, which would otherwise sit in Xlib's
    // buffer.
    XSync(state_->desktop->other(), False);
}

std::uint64_t PanelDesktop::activeWindow() {
    Display* display = state_->desktop->other();
    Atom type = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long remaining = 0;
    unsigned char* data = nullptr;
    Window active = 0;
    // Reads at most one item. Xlib returns 32-bit property items as longs, hence the unsigned long
    // read below. A missing property or one of another type gives a count of 0, and the result
    // stays 0.
    if (XGetWindowProperty(display, DefaultRootWindow(display),
                           XInternAtom(display, "_NET_ACTIVE_WINDOW", False), 0, 1, False, XA_WINDOW, &type,
                           &format, &count, &remaining, &data) == Success &&
        data && count == 1)
        active = static_cast<Window>(*reinterpret_cast<unsigned long*>(data));
    if (data) XFree(data);
    return active;
}

std::uint64_t PanelDesktop::inputFocus() {
    Window focus = 0;
    int revert = 0;
    // The answer may be None (0) or PointerRoot (1) instead of a real window.
    XGetInputFocus(state_->desktop->other(), &focus, &revert);
    return focus;
}

bool PanelDesktop::isViewable(std::uint64_t window) {
    XWindowAttributes attributes;
    // IsViewable needs every ancestor mapped too, so a mapped window inside an unmapped frame
    // gives false.
    return XGetWindowAttributes(state_->desktop->other(), static_cast<Window>(window), &attributes) &&
           attributes.map_state == IsViewable;
}

int PanelDesktop::buttonPresses(std::uint64_t window) {
    Display* display = state_->desktop->other();
    // Brings in the presses the server has already sent; without it the loop could end too early
    // and count too few.
    XSync(display, False);
    while (XPending(display) > 0) {
        XEvent event;
        XNextEvent(display, &event);
        // Counts for whichever window was pressed, so asking about one window does not lose
        // another's presses. Events of other types are dropped.
        if (event.type == ButtonPress) ++state_->presses[event.xbutton.window];
    }
    // A window without presses gets a new entry of 0.
    return state_->presses[static_cast<Window>(window)];
}

std::pair<int, int> PanelDesktop::rootPosition(std::uint64_t window) {
    Display* display = state_->desktop->other();
    Window child = 0;
    int x = 0;
    int y = 0;
    XTranslateCoordinates(display, static_cast<Window>(window), DefaultRootWindow(display), 0, 0, &x, &y,
                          &child);
    return {x, y};
}

} // namespace velmo
