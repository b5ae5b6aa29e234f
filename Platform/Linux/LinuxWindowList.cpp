#include "Platform/Linux/LinuxWindowList.h"

#include "Platform/Linux/X11Windows.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <algorithm>
#include <climits>
#include <cstdint>
#include <deque>

namespace velmo {

namespace Platform {

namespace {

// Bounds on the walk over other programs' windows.
constexpr unsigned maxTopLevels = 2048;
constexpr int maxClientDepth = 4;
constexpr unsigned maxChildrenPerWindow = 64;

// Layers of the windows kept above normal ones, lowest first.
constexpr std::int64_t aboveLayer = 3;
constexpr std::int64_t dockLayer = 20;
constexpr std::int64_t notificationLayer = 23;
constexpr std::int64_t overrideRedirectLayer = 25;
constexpr std::int64_t desktopLayer = -1;

struct Atoms {
    Atom wmState;
    Atom pid;
    Atom opacity;
    Atom state;
    Atom stateAbove;
    Atom type;
    Atom typeDesktop;
    Atom typeDock;
    Atom typeUtility;
    Atom typeToolbar;
    Atom typeNotification;

    explicit Atoms(Display* display) {
        const char* names[] = {"WM_STATE",
                               "_NET_WM_PID",
                               "_NET_WM_WINDOW_OPACITY",
                               "_NET_WM_STATE",
                               "_NET_WM_STATE_ABOVE",
                               "_NET_WM_WINDOW_TYPE",
                               "_NET_WM_WINDOW_TYPE_DESKTOP",
                               "_NET_WM_WINDOW_TYPE_DOCK",
                               "_NET_WM_WINDOW_TYPE_UTILITY",
                               "_NET_WM_WINDOW_TYPE_TOOLBAR",
                               "_NET_WM_WINDOW_TYPE_NOTIFICATION"};
        Atom atoms[std::size(names)] = {};
        XInternAtoms(display, const_cast<char**>(names), static_cast<int>(std::size(names)), False, atoms);
        wmState = atoms[0];
        pid = atoms[1];
        opacity = atoms[2];
        state = atoms[3];
        stateAbove = atoms[4];
        type = atoms[5];
        typeDesktop = atoms[6];
        typeDock = atoms[7];
        typeUtility = atoms[8];
        typeToolbar = atoms[9];
        typeNotification = atoms[10];
    }
};

// The 32-bit items of a property of exactly this type, at most `limit`; nothing when the window or
// the property is gone or has another type or format.
std::optional<std::vector<unsigned long>> longs(Display* display, Window window, Atom property, Atom type,
                                                long limit) {
    Atom actualType = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long remaining = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, window, property, 0, limit, False, type, &actualType, &format, &count,
                           &remaining, &data) != Success)
        return std::nullopt;
    std::optional<std::vector<unsigned long>> result;
    if (data && actualType == type && format == 32) {
        // Xlib hands 32-bit items over as longs.
        const auto* items = reinterpret_cast<const unsigned long*>(data);
        result.emplace(items, items + count);
    }
    if (data) XFree(data);
    return result;
}

std::optional<unsigned long> single(Display* display, Window window, Atom property, Atom type) {
    auto items = longs(display, window, property, type, 1);
    if (!items || items->size() != 1) return std::nullopt;
    return items->front();
}

bool hasProperty(Display* display, Window window, Atom property) {
    Atom actualType = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long remaining = 0;
    unsigned char* data = nullptr;
    const bool read = XGetWindowProperty(display, window, property, 0, 0, False, AnyPropertyType, &actualType,
                                         &format, &count, &remaining, &data) == Success;
    if (data) XFree(data);
    return read && actualType != 0;
}

std::vector<Window> children(Display* display, Window window) {
    Window root = 0;
    Window parent = 0;
    Window* list = nullptr;
    unsigned count = 0;
    std::vector<Window> result;
    if (!XQueryTree(display, window, &root, &parent, &list, &count)) return result;
    if (list) {
        result.assign(list, list + count);
        XFree(list);
    }
    return result;
}

// The window carrying WM_STATE at or below a top-level window, nearest first, the topmost first
// among siblings.
std::optional<Window> clientOf(Display* display, const Atoms& atoms, Window top) {
    std::deque<std::pair<Window, int>> waiting{{top, 0}};
    while (!waiting.empty()) {
        const auto [window, depth] = waiting.front();
        waiting.pop_front();
        if (hasProperty(display, window, atoms.wmState)) return window;
        if (depth >= maxClientDepth) continue;
        auto below = children(display, window);
        if (below.size() > maxChildrenPerWindow) below.resize(maxChildrenPerWindow);
        for (Window child : below)
            waiting.push_back({child, depth + 1});
    }
    return std::nullopt;
}

std::optional<std::int32_t> pidOf(Display* display, const Atoms& atoms, Window window) {
    if (auto pid = single(display, window, atoms.pid, XA_CARDINAL); pid && *pid > 0 && *pid <= INT32_MAX)
        return static_cast<std::int32_t>(*pid);
    return X11Windows::clientProcess(display, window);
}

// WM_CLASS is Latin-1.
std::string utf8FromLatin1(const char* text) {
    std::string result;
    for (const unsigned char* c = reinterpret_cast<const unsigned char*>(text); *c; ++c) {
        if (*c < 0x80) {
            result.push_back(static_cast<char>(*c));
        } else {
            result.push_back(static_cast<char>(0xC0 | (*c >> 6)));
            result.push_back(static_cast<char>(0x80 | (*c & 0x3F)));
        }
    }
    return result;
}

std::optional<std::string> classOf(Display* display, Window window) {
    XClassHint hint{nullptr, nullptr};
    if (!XGetClassHint(display, window, &hint)) return std::nullopt;
    std::optional<std::string> result;
    if (hint.res_class) result = utf8FromLatin1(hint.res_class);
    if (hint.res_name) XFree(hint.res_name);
    if (hint.res_class) XFree(hint.res_class);
    return result;
}

bool holds(const std::optional<std::vector<unsigned long>>& atoms, Atom atom) {
    return atoms && std::find(atoms->begin(), atoms->end(), atom) != atoms->end();
}

std::int64_t layerOf(Display* display, const Atoms& atoms, Window client) {
    const auto types = longs(display, client, atoms.type, XA_ATOM, 16);
    if (holds(types, atoms.typeDesktop)) return desktopLayer;
    if (holds(types, atoms.typeNotification)) return notificationLayer;
    if (holds(types, atoms.typeDock)) return dockLayer;
    if (holds(types, atoms.typeUtility) || holds(types, atoms.typeToolbar)) return aboveLayer;
    if (holds(longs(display, client, atoms.state, XA_ATOM, 32), atoms.stateAbove)) return aboveLayer;
    return 0;
}

double alphaOf(Display* display, const Atoms& atoms, Window top, Window client) {
    auto opacity = single(display, client, atoms.opacity, XA_CARDINAL);
    if (!opacity && top != client) opacity = single(display, top, atoms.opacity, XA_CARDINAL);
    if (!opacity) return 1;
    return static_cast<double>(*opacity & 0xFFFFFFFFul) / 4294967295.0;
}

} // namespace

LinuxWindowList::LinuxWindowList(std::shared_ptr<X11Connection> connection,
                                 std::function<PrimaryPlacement()> primaryPlacement)
    : connection_(std::move(connection)), primaryPlacement_(std::move(primaryPlacement)) {}

std::vector<ListedWindow> LinuxWindowList::onScreenWindows() {
    std::vector<ListedWindow> result;
    Display* display = connection_ ? connection_->display() : nullptr;
    if (!display) return result;
    const Atoms atoms(display);
    const PrimaryPlacement placement = primaryPlacement_ ? primaryPlacement_() : PrimaryPlacement{};
    const double scale = placement.scale > 0 ? placement.scale : 1;
    auto tops = children(display, DefaultRootWindow(display));
    // The tree lists the bottom first.
    std::reverse(tops.begin(), tops.end());
    if (tops.size() > maxTopLevels) tops.resize(maxTopLevels);
    for (Window top : tops) {
        XWindowAttributes attributes;
        if (!XGetWindowAttributes(display, top, &attributes) || attributes.map_state != IsViewable) continue;
        const bool overrideRedirect = attributes.override_redirect;
        const auto client = overrideRedirect ? std::optional<Window>(top) : clientOf(display, atoms, top);
        if (!client) continue;
        ListedWindow window;
        window.ownerPID = pidOf(display, atoms, *client);
        window.ownerName = classOf(display, *client).value_or("");
        window.layer = overrideRedirect ? overrideRedirectLayer : layerOf(display, atoms, *client);
        window.alpha = alphaOf(display, atoms, top, *client);
        const double border = attributes.border_width;
        window.bounds = {(attributes.x - placement.origin.x) / scale,
                         (attributes.y - placement.origin.y) / scale, (attributes.width + 2 * border) / scale,
                         (attributes.height + 2 * border) / scale};
        result.push_back(std::move(window));
    }
    return result;
}

} // namespace Platform

} // namespace velmo
