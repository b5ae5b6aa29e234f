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
// every time. The questions about the windows the last list found go out with the first request,
// and serve when the root's children are still those, in the same order: then a list costs one
// round trip. A list's questions may be sent ahead (`askAhead`): their answers come in while the
// caller does other work, and the next list is the windows as the server found them when it took
// the questions in.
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
#include <unordered_set>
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

    // Sends the next list's questions now; true when it did, false while questions sent ahead wait
    // for their list, or without a server. `dropAhead` lets go of them when no list came to take
    // them: a list asked later reads the windows afresh.
    bool askAhead();
    void dropAhead();

    // What one top-level window was found to hold (kept between lists; public for the reading code).
    struct KnownClient {
        std::uint32_t client = 0;
        std::optional<std::int32_t> ownerPID;
        std::string ownerName;
        std::vector<std::uint32_t> types;
    };

private:
    struct Atoms;
    struct TopRequests;
    struct ClientRequests;
    struct Questions;
    // The atoms the list reads, interned once per list; nothing while the server does not answer.
    const Atoms* atoms(xcb_connection_t* connection);
    // A list's first questions; nothing without a server.
    std::unique_ptr<Questions> ask();
    TopRequests askTop(xcb_connection_t* connection, std::uint32_t top) const;
    ClientRequests askClient(xcb_connection_t* connection, std::uint32_t top, std::uint32_t client,
                             bool known) const;

    std::shared_ptr<X11Connection> connection_;
    std::function<double()> scale_;
    std::unique_ptr<Atoms> atoms_;
    // By top-level window.
    std::unordered_map<std::uint32_t, KnownClient> known_;
    // The root's children at the last list, front first, and those of them that were shown.
    std::vector<std::uint32_t> lastTops_;
    std::unordered_set<std::uint32_t> lastShown_;
    std::unique_ptr<Questions> ahead_;
};

} // namespace Platform

} // namespace velmo
