#pragma once

// A stand-in for a tray on a bare X server (no session bus): it owns the screen's system-tray
// selection, announces itself to the root window as trays do, and records each request to dock
// an icon (with the moment it came). It embeds nothing: the request is the moment a program has
// its icon ready for the tray. Its event reading runs on a thread of its own; the caller's thread
// waits on what it records.

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <poll.h>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace velmo {

class StandInXEmbedTray {
public:
    struct Request {
        unsigned long window = 0;
        std::chrono::steady_clock::time_point at;
    };

    // The tray on `display`, or nothing with the reason in `whyNot`.
    static std::unique_ptr<StandInXEmbedTray> start(const std::string& display, std::string& whyNot) {
        std::unique_ptr<StandInXEmbedTray> tray(new StandInXEmbedTray());
        tray->display_ = XOpenDisplay(display.c_str());
        if (!tray->display_) {
            whyNot = "the tray cannot open the display " + display;
            return nullptr;
        }
        Display* x = tray->display_;
        const Window root = DefaultRootWindow(x);
        const Atom selection = XInternAtom(x, "_NET_SYSTEM_TRAY_S0", False);
        tray->opcode_ = XInternAtom(x, "_NET_SYSTEM_TRAY_OPCODE", False);
        tray->window_ = XCreateSimpleWindow(x, root, 0, 0, 1, 1, 0, 0, 0);
        unsigned long horizontal = 0;
        XChangeProperty(x, tray->window_, XInternAtom(x, "_NET_SYSTEM_TRAY_ORIENTATION", False), XA_CARDINAL,
                        32, PropModeReplace, reinterpret_cast<unsigned char*>(&horizontal), 1);
        XSetSelectionOwner(x, selection, tray->window_, CurrentTime);
        if (XGetSelectionOwner(x, selection) != tray->window_) {
            whyNot = "another tray owns the screen's tray selection";
            return nullptr;
        }
        XEvent announce{};
        announce.xclient.type = ClientMessage;
        announce.xclient.window = root;
        announce.xclient.message_type = XInternAtom(x, "MANAGER", False);
        announce.xclient.format = 32;
        announce.xclient.data.l[0] = CurrentTime;
        announce.xclient.data.l[1] = static_cast<long>(selection);
        announce.xclient.data.l[2] = static_cast<long>(tray->window_);
        XSendEvent(x, root, False, StructureNotifyMask, &announce);
        XFlush(x);
        if (::pipe(tray->wake_) != 0) {
            whyNot = "no pipe for the tray's thread";
            return nullptr;
        }
        tray->thread_ = std::thread([raw = tray.get()] { raw->serve(); });
        return tray;
    }

    ~StandInXEmbedTray() {
        if (thread_.joinable()) {
            char stop = 0;
            (void)!::write(wake_[1], &stop, 1);
            thread_.join();
        }
        for (int end : wake_)
            if (end >= 0) ::close(end);
        if (display_) XCloseDisplay(display_);
    }
    StandInXEmbedTray(const StandInXEmbedTray&) = delete;
    StandInXEmbedTray& operator=(const StandInXEmbedTray&) = delete;

    // The request numbered `index` (from 0) once it came within `limit`.
    std::optional<Request> waitForRequest(std::chrono::milliseconds limit, std::size_t index = 0) {
        std::unique_lock<std::mutex> lock(lock_);
        if (!changed_.wait_for(lock, limit, [&] { return requests_.size() > index; })) return std::nullopt;
        return requests_[index];
    }

private:
    StandInXEmbedTray() = default;

    void serve() {
        pollfd ready[2] = {{ConnectionNumber(display_), POLLIN, 0}, {wake_[0], POLLIN, 0}};
        for (;;) {
            while (XPending(display_) > 0) {
                XEvent event;
                XNextEvent(display_, &event);
                // The dock request: data.l[1] is the opcode, 0 asking to dock the window in l[2].
                if (event.type == ClientMessage && event.xclient.message_type == opcode_ &&
                    event.xclient.data.l[1] == 0) {
                    std::lock_guard<std::mutex> lock(lock_);
                    requests_.push_back({static_cast<unsigned long>(event.xclient.data.l[2]),
                                         std::chrono::steady_clock::now()});
                    changed_.notify_all();
                }
            }
            if (::poll(ready, 2, -1) < 0 || (ready[1].revents & POLLIN)) return;
        }
    }

    Display* display_ = nullptr;
    Window window_ = 0;
    Atom opcode_ = 0;
    int wake_[2] = {-1, -1};
    std::thread thread_;
    std::mutex lock_;
    std::condition_variable changed_;
    std::vector<Request> requests_;
};

} // namespace velmo
