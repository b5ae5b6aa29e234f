#pragma once

// The program's one event connection to the X server, shared by the X11 backends. It opens the
// display, learns what the server offers of the extensions the backends use (XInput 2, XFixes,
// XTest), and hands each event to the handlers registered for its type, in the order they were
// registered. A backend opens a connection of its own only where it must block for one answer (the
// pasteboard's conversions): waiting on this one would hold up every other backend's events.
//
// A lost connection (the server ended or the socket broke) does not end the process, as Xlib's
// default would: the connection turns `lost`, its descriptor becomes -1, and the next dispatch
// calls the handlers registered with `onLost` once. From then on dispatching does nothing and
// requests fail at once; the owner drops its descriptor watcher and goes on without X or quits.
//
// Pumping: the owner watches `fileDescriptor` (a socket notifier on the application's main loop)
// and calls `dispatchPending` when it is readable and before its loop sleeps, since a request with
// a reply, made on any thread, can read events into Xlib's queue and leave the descriptor quiet.
// Tests and programs without such a loop hold an X11EventPump instead.
//
// Catching up: after a round trip to the server every event it sent before is queued (or in a
// dispatch under way), so a backend that must count what happened until now (the selections'
// owner notices) makes one first (`catchUp`), and reading the pointer makes one too. Checks that
// together make one decision may be read as at one moment (`atOneMoment`): the first round trip
// serves them all, the pointer is read once, and later changes count as after the decision.
//
// Counting notices: a backend that keeps an answer for as long as no notice tells of its change
// counts those notices (`countEvents`). Each counts from its arrival, queued or handed out, so two
// counts that agree, the later one made after a catch-up, say that the server sent none in between;
// the kept answer then costs no round trip. This holds because the connection's events leave its
// queue only through its dispatch.
//
// Thread contract: Xlib runs in its thread-safe mode, so backends may send requests on `display`
// from any thread. `dispatchPending` may be called from any thread; calls take turns, and handlers
// run on the dispatching thread, one event at a time, and so do the `onLost` handlers (Xlib notices
// the loss on whichever thread reads or writes next; the notice waits for the next dispatch, which a
// watcher of the descriptor makes at once, as a lost socket reads as readable). A handler may itself
// dispatch, as the pasteboard does when its count is asked inside an input handler: the nested
// dispatch runs at once on the same thread. Registrations are made and dropped from any thread,
// never inside a handler (the dispatch under way walks the handlers); once a Registration is gone
// its handler is not called again. A Registration must not outlive its connection. Without an X
// server the connection has no display, no descriptor (-1) and no extensions, and dispatching does
// nothing.

#include "Base/Mutex.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

struct _XDisplay;
union _XEvent;

namespace velmo {

namespace Platform {

// What the server offers of one extension.
struct X11Extension {
    bool present = false;
    int opcode = 0;    // major opcode: XInput 2's events arrive as generic events that name it
    int eventBase = 0; // the first event type: XFixes' selection notices count from it
    int majorVersion = 0;
    int minorVersion = 0;
};

// The pointer on the default screen's root, in its pixels, and the state of the modifier keys and
// buttons with it (Xlib's mask).
struct X11Pointer {
    int x = 0;
    int y = 0;
    unsigned state = 0;
};

class X11Connection {
public:
    using Handler = std::function<void(const _XEvent&)>;
    using LostHandler = std::function<void()>;
    // Picks events by their fields alone: it runs with Xlib's display lock held and calls no Xlib.
    using Filter = std::function<bool(const _XEvent&)>;

    // Unregisters its handler when it goes away.
    class Registration {
    public:
        Registration() = default;
        Registration(Registration&& other) noexcept;
        Registration& operator=(Registration&& other) noexcept;
        ~Registration();

    private:
        friend class X11Connection;
        Registration(X11Connection* connection, int type, std::uint64_t id);
        void drop();

        X11Connection* connection_ = nullptr;
        int type_ = 0;
        std::uint64_t id_ = 0;
    };

    // The display's name, the environment's DISPLAY when empty.
    explicit X11Connection(const std::string& displayName = {});
    ~X11Connection();
    X11Connection(const X11Connection&) = delete;
    X11Connection& operator=(const X11Connection&) = delete;

    bool connected() const { return display_ != nullptr; }
    _XDisplay* display() const { return display_; }
    // -1 without a display and once the connection is lost.
    int fileDescriptor() const;
    // The server went away or the socket broke; it stays lost.
    bool lost() const { return lost_.load(); }

    // XInput 2 counts as present only from version 2.0 on.
    const X11Extension& xInput2() const { return xInput2_; }
    const X11Extension& xFixes() const { return xFixes_; }
    const X11Extension& xTest() const { return xTest_; }

    // Calls `handler` for every event of `type` (an X event type) dispatched while the
    // registration lives.
    [[nodiscard]] Registration onEvent(int type, Handler handler) EXCLUDES(dispatchLock_);
    // Calls `handler` once when a dispatch finds the connection lost while the registration lives.
    [[nodiscard]] Registration onLost(LostHandler handler) EXCLUDES(dispatchLock_);
    // Counts the events `picks` accepts, of any type, from their arrival while the registration
    // lives; `counted` tells the number.
    [[nodiscard]] Registration countEvents(Filter picks) EXCLUDES(dispatchLock_);
    // How many events the counter has picked until now: those handed out and those still queued
    // (Xlib's queue takes in what the socket holds first). Unchanged between two calls, none of its
    // events arrived in between. 0 for a registration of another kind or of another connection.
    std::uint64_t counted(const Registration& counter) EXCLUDES(dispatchLock_);
    // Reads every event that has arrived and hands each to the handlers of its type.
    void dispatchPending();
    // Hands only the arrived events of these types to their handlers, in their order, and leaves
    // the others queued: for a backend that takes in its own events inside one of its calls, where
    // no other backend's handler may run.
    void dispatchPending(const std::vector<int>& types);

    // A round trip, after which every event the server sent before the call has arrived; nothing
    // is asked when the moment held on this thread has already made one.
    void catchUp() EXCLUDES(momentLock_);
    // The pointer, read with a round trip (which catches up), or the one read in the moment held on
    // this thread. Nothing while it lies on another screen, or when the server does not answer.
    std::optional<X11Pointer> pointer() EXCLUDES(momentLock_);
    // Runs `checks` with the connection read as at one moment: on this thread, its first round trip
    // catches up for all of them and its pointer is the one they get. Nested calls join the moment
    // under way; another thread's calls meanwhile ask the server as ever.
    void atOneMoment(const std::function<void()>& checks) EXCLUDES(momentLock_);

private:
    // What the moment held on `thread` has read.
    struct Moment {
        std::thread::id thread;
        int depth = 0;
        bool caughtUp = false;
        std::optional<X11Pointer> pointer;
    };
    std::optional<X11Pointer> queryPointer();
    bool inMoment() const REQUIRES(momentLock_);

    // The registration types of the `onLost` handlers and of the counters; X event types start at 2.
    static constexpr int lostType = -1;
    static constexpr int counterType = -2;
    struct Counter {
        Filter picks;
        std::uint64_t dispatched = 0;
    };

    static void connectionBroke(_XDisplay* display, void* connection);
    void unregister(int type, std::uint64_t id) EXCLUDES(dispatchLock_);
    void dispatch(const _XEvent& event) REQUIRES(dispatchLock_);
    void tellLost() REQUIRES(dispatchLock_);

    _XDisplay* display_ = nullptr;
    std::atomic<bool> lost_{false};
    X11Extension xInput2_;
    X11Extension xFixes_;
    X11Extension xTest_;

    // Held while events are dispatched, so that a dropped registration waits for a call of its
    // handler in progress; the dispatching thread takes it again for a nested dispatch.
    RecursiveMutex dispatchLock_;
    std::map<int, std::map<std::uint64_t, Handler>> handlers_ GUARDED_BY(dispatchLock_);
    std::map<std::uint64_t, LostHandler> lostHandlers_ GUARDED_BY(dispatchLock_);
    std::map<std::uint64_t, Counter> counters_ GUARDED_BY(dispatchLock_);
    bool lostTold_ GUARDED_BY(dispatchLock_) = false;
    std::uint64_t nextId_ GUARDED_BY(dispatchLock_) = 1;
    mutable Mutex momentLock_;
    Moment moment_ GUARDED_BY(momentLock_);
};

// Dispatches a connection's events on a thread of its own from construction to destruction, for
// tests, benchmarks and programs without a main loop watching the descriptor; the handlers run on
// that thread. Without an X server it starts no thread; once the connection is lost the thread
// ends after telling the `onLost` handlers.
class X11EventPump {
public:
    explicit X11EventPump(std::shared_ptr<X11Connection> connection);
    ~X11EventPump();
    X11EventPump(const X11EventPump&) = delete;
    X11EventPump& operator=(const X11EventPump&) = delete;

private:
    void run();

    std::shared_ptr<X11Connection> connection_;
    int wakePipe_[2] = {-1, -1};
    std::thread thread_;
};

} // namespace Platform

} // namespace velmo
