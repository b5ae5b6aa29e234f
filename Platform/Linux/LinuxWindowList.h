#pragma once

// The window list read from the X server: the root's children from front to back, each followed
// down to its client (the window carrying WM_STATE; override-redirect windows count as they are),
// viewable ones only. The owner process comes from _NET_WM_PID, else from the X resource
// extension; the owner name is the WM_CLASS class; the opacity _NET_WM_WINDOW_OPACITY. Layers:
// override-redirect windows, windows in the above state, docks, utility, toolbar and notification
// windows above 0, desktop windows below 0, the rest 0. The active window's client names the front
// application (_NET_ACTIVE_WINDOW), its WM_CLASS class the application's identifier.
//
// The requests of each step go out for all windows before the first reply is read (XCB on the
// shared connection), so a list costs a few round trips whatever its length. What does not change
// while a window is shown (the client under a frame, its process, class and type) is kept from
// one list to the next for as long as its top-level window stays; the state and opacity are read
// every time.
//
// Other programs' windows vanish while they are read (their errors come back with the replies and
// the window is skipped) and their properties may have any type or size (read only
// when type and size fit); the walk is bounded in windows, depth and children.
//
// Bounds are the top-level frames in the screen space: root pixels with the device pixel ratio
// divided out.
//
// Thread contract: main thread only; requests go on the shared connection.

#include "Platform/Linux/X11Connection.h"
#include "Platform/WindowList.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

struct xcb_connection_t;

namespace velmo {

namespace Platform {

class LinuxWindowList : public WindowList {
public:
    // `scale` tells how many root pixels make one logical pixel; without it, or where it gives no
    // positive number, a ratio of 1 holds.
    explicit LinuxWindowList(std::shared_ptr<X11Connection> connection, std::function<double()> scale = {});

    ~LinuxWindowList() override;
    LinuxWindowList(const LinuxWindowList&) = delete;
    LinuxWindowList& operator=(const LinuxWindowList&) = delete;

    std::vector<ListedWindow> onScreenWindows() override;

    // What one top-level window was found to hold (kept between lists; public for the reading code).
    struct KnownClient {
        std::uint32_t client = 0;
        std::optional<std::int32_t> ownerPID;
        std::string ownerName;
        std::vector<std::uint32_t> types;
    };

private:
    struct Atoms;
    // The atoms the list reads, interned once per list; nothing while the server does not answer.
    const Atoms* atoms(xcb_connection_t* connection);

    std::shared_ptr<X11Connection> connection_;
    std::function<double()> scale_;
    std::unique_ptr<Atoms> atoms_;
    // By top-level window.
    std::unordered_map<std::uint32_t, KnownClient> known_;
};

} // namespace Platform

} // namespace velmo
