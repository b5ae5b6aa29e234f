#include "Support/PanelDesktop.h"

#include "Support/OpenboxSession.h"
#include "Support/XvfbServer.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <map>
#include <string>
#include <vector>

namespace velmo {

struct PanelDesktop::State {
    std::unique_ptr<XvfbServer> server;
    std::unique_ptr<OpenboxSession> manager;
    Display* client = nullptr;
    std::vector<Window> windows;
    std::map<Window, int> presses;

    ~State() {
        if (client) XCloseDisplay(client);
    }
};

std::unique_ptr<PanelDesktop> PanelDesktop::start(std::string& whyNot) {
    auto state = std::make_unique<State>();
    state->server = XvfbServer::start(whyNot);
    if (!state->server) return nullptr;
    state->manager = OpenboxSession::start(state->server->display(), whyNot);
    if (!state->manager) return nullptr;
    state->client = XOpenDisplay(state->server->display().c_str());
    if (!state->client) {
        whyNot = "no connection to the private X server";
        return nullptr;
    }
    return std::unique_ptr<PanelDesktop>(new PanelDesktop(std::move(state)));
}

PanelDesktop::PanelDesktop(std::unique_ptr<State> state) : state_(std::move(state)) {}

PanelDesktop::~PanelDesktop() = default;

bool PanelDesktop::hasCompositor() {
    Display* display = state_->client;
    const std::string name = "_NET_WM_CM_S" + std::to_string(DefaultScreen(display));
    return XGetSelectionOwner(display, XInternAtom(display, name.c_str(), False)) != 0;
}

const std::string& PanelDesktop::display() const {
    return state_->server->display();
}

std::uint64_t PanelDesktop::clientWindow(const std::string& className, unsigned long pid, int x, int y,
                                         int width, int height, bool above) {
    Display* display = state_->client;
    Window made =
        XCreateSimpleWindow(display, DefaultRootWindow(display), x, y, width, height, 0, 0, 0xFFFFFF);
    std::string instance = className;
    XClassHint hint{instance.data(), const_cast<char*>(className.c_str())};
    XSetClassHint(display, made, &hint);
    XSizeHints size{};
    size.flags = USPosition | USSize;
    size.x = x;
    size.y = y;
    size.width = width;
    size.height = height;
    XSetWMNormalHints(display, made, &size);
    XChangeProperty(display, made, XInternAtom(display, "_NET_WM_PID", False), XA_CARDINAL, 32,
                    PropModeReplace, reinterpret_cast<unsigned char*>(&pid), 1);
    if (above) {
        // A palette shows without taking the focus: a user time of 0 asks the manager not to
        // focus it, and it takes no keyboard input.
        unsigned long never = 0;
        XChangeProperty(display, made, XInternAtom(display, "_NET_WM_USER_TIME", False), XA_CARDINAL, 32,
                        PropModeReplace, reinterpret_cast<unsigned char*>(&never), 1);
        XWMHints hints{};
        hints.flags = InputHint;
        hints.input = False;
        XSetWMHints(display, made, &hints);
        Atom state = XInternAtom(display, "_NET_WM_STATE_ABOVE", False);
        XChangeProperty(display, made, XInternAtom(display, "_NET_WM_STATE", False), XA_ATOM, 32,
                        PropModeReplace, reinterpret_cast<unsigned char*>(&state), 1);
    }
    XSelectInput(display, made, ButtonPressMask);
    XMapWindow(display, made);
    XSync(display, False);
    state_->windows.push_back(made);
    return made;
}

void PanelDesktop::destroyWindows() {
    for (Window window : state_->windows)
        XDestroyWindow(state_->client, window);
    state_->windows.clear();
    XSync(state_->client, False);
}

std::uint64_t PanelDesktop::activeWindow() {
    Display* display = state_->client;
    Atom type = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long remaining = 0;
    unsigned char* data = nullptr;
    Window active = 0;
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
    XGetInputFocus(state_->client, &focus, &revert);
    return focus;
}

bool PanelDesktop::isViewable(std::uint64_t window) {
    XWindowAttributes attributes;
    return XGetWindowAttributes(state_->client, static_cast<Window>(window), &attributes) &&
           attributes.map_state == IsViewable;
}

int PanelDesktop::buttonPresses(std::uint64_t window) {
    Display* display = state_->client;
    XSync(display, False);
    while (XPending(display) > 0) {
        XEvent event;
        XNextEvent(display, &event);
        if (event.type == ButtonPress) ++state_->presses[event.xbutton.window];
    }
    return state_->presses[static_cast<Window>(window)];
}

std::pair<int, int> PanelDesktop::rootPosition(std::uint64_t window) {
    Display* display = state_->client;
    Window child = 0;
    int x = 0;
    int y = 0;
    XTranslateCoordinates(display, static_cast<Window>(window), DefaultRootWindow(display), 0, 0, &x, &y,
                          &child);
    return {x, y};
}

} // namespace velmo
