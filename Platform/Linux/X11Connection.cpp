#include "Platform/Linux/X11Connection.h"

#include "Platform/Linux/X11Errors.h"

#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xfixes.h>
#include <algorithm>
#include <exception>
#include <poll.h>
#include <unistd.h>
#include <utility>

namespace velmo {

namespace Platform {

namespace {

// The XInput version this program speaks. The server keeps the version a client announces and
// shapes its events by it, so it is announced once, here.
constexpr int xInputMajor = 2;
constexpr int xInputMinor = 2;

// How often a pump looks at Xlib's queue while the descriptor stays quiet (milliseconds).
constexpr int queueCheckInterval = 100;

X11Extension queryXInput2(Display* display) {
    X11Extension extension;
    int error = 0;
    if (!XQueryExtension(display, "XInputExtension", &extension.opcode, &extension.eventBase, &error))
        return {};
    int major = xInputMajor, minor = xInputMinor;
    if (XIQueryVersion(display, &major, &minor) != Success || major < 2) return {};
    extension.present = true;
    extension.majorVersion = major;
    extension.minorVersion = minor;
    return extension;
}

X11Extension queryXFixes(Display* display) {
    X11Extension extension;
    int error = 0;
    if (!XQueryExtension(display, "XFIXES", &extension.opcode, &extension.eventBase, &error) ||
        !XFixesQueryVersion(display, &extension.majorVersion, &extension.minorVersion)) {
        return {};
    }
    extension.present = true;
    return extension;
}

X11Extension queryXTest(Display* display) {
    X11Extension extension;
    int event = 0, error = 0;
    if (!XQueryExtension(display, "XTEST", &extension.opcode, &extension.eventBase, &error) ||
        !XTestQueryExtension(display, &event, &error, &extension.majorVersion, &extension.minorVersion)) {
        return {};
    }
    extension.present = true;
    return extension;
}

} // namespace

X11Connection::Registration::Registration(X11Connection* connection, int type, std::uint64_t id)
    : connection_(connection), type_(type), id_(id) {}

X11Connection::Registration::Registration(Registration&& other) noexcept
    : connection_(std::exchange(other.connection_, nullptr)), type_(other.type_), id_(other.id_) {}

X11Connection::Registration& X11Connection::Registration::operator=(Registration&& other) noexcept {
    if (this != &other) {
        drop();
        connection_ = std::exchange(other.connection_, nullptr);
        type_ = other.type_;
        id_ = other.id_;
    }
    return *this;
}

X11Connection::Registration::~Registration() {
    drop();
}

void X11Connection::Registration::drop() {
    if (connection_) connection_->unregister(type_, id_);
    connection_ = nullptr;
}

X11Connection::X11Connection(const std::string& displayName) {
    // Backends send requests from several threads (the pasteboard's handlers run on whichever
    // thread dispatches).
    XInitThreads();
    // Xlib's own handler would end the process on the first error.
    installX11ErrorHandler();
    display_ = XOpenDisplay(displayName.empty() ? nullptr : displayName.c_str());
    if (!display_) return;
    // Xlib ends the process after an I/O error unless the display has an exit handler of its own;
    // with this one it marks the display dead and returns from the failed call.
    XSetIOErrorExitHandler(display_, &X11Connection::connectionBroke, this);
    handlesX11Loss(display_, true);
    xInput2_ = queryXInput2(display_);
    xFixes_ = queryXFixes(display_);
    xTest_ = queryXTest(display_);
}

X11Connection::~X11Connection() {
    if (!display_) return;
    handlesX11Loss(display_, false);
    XCloseDisplay(display_);
}

int X11Connection::fileDescriptor() const {
    return display_ && !lost_ ? ConnectionNumber(display_) : -1;
}

void X11Connection::connectionBroke(Display* display, void* connection) {
    // Runs inside the failed Xlib call, on the thread that made it. Xlib took the display's user
    // lock for this thread before calling here and, expecting the process to end, never gives it
    // back: every other thread's next call would wait for it forever. Given back, their calls
    // return at once like this thread's, the display being marked broken.
    static_cast<X11Connection*>(connection)->lost_ = true;
    XUnlockDisplay(display);
}

X11Connection::Registration X11Connection::onLost(LostHandler handler) {
    RecursiveMutexLock dispatching(dispatchLock_);
    auto id = nextId_++;
    lostHandlers_.emplace(id, std::move(handler));
    return Registration(this, lostType, id);
}

void X11Connection::tellLost() {
    if (lostTold_) return;
    lostTold_ = true;
    for (const auto& [id, handler] : lostHandlers_)
        handler();
}

X11Connection::Registration X11Connection::onEvent(int type, Handler handler) {
    RecursiveMutexLock dispatching(dispatchLock_);
    auto id = nextId_++;
    handlers_[type].emplace(id, std::move(handler));
    return Registration(this, type, id);
}

X11Connection::Registration X11Connection::countEvents(Filter picks) {
    RecursiveMutexLock dispatching(dispatchLock_);
    auto id = nextId_++;
    counters_.emplace(id, Counter{std::move(picks)});
    return Registration(this, counterType, id);
}

std::uint64_t X11Connection::counted(const Registration& counter) {
    if (counter.connection_ != this || counter.type_ != counterType) return 0;
    // Held, no dispatch on another thread has an event out of the queue and not yet counted.
    RecursiveMutexLock dispatching(dispatchLock_);
    auto found = counters_.find(counter.id_);
    if (found == counters_.end()) return 0;
    std::uint64_t count = found->second.dispatched;
    if (!display_ || lost_) return count;
    struct Look {
        const Filter& picks;
        std::uint64_t queued = 0;
    } look{found->second.picks};
    // Looks at every queued event and takes none.
    auto counts = [](Display*, XEvent* event, XPointer data) -> Bool {
        auto& look = *reinterpret_cast<Look*>(data);
        if (look.picks(*event)) ++look.queued;
        return False;
    };
    XEvent unused;
    XCheckIfEvent(display_, &unused, counts, reinterpret_cast<XPointer>(&look));
    return count + look.queued;
}

void X11Connection::unregister(int type, std::uint64_t id) {
    RecursiveMutexLock dispatching(dispatchLock_);
    if (type == lostType) {
        lostHandlers_.erase(id);
        return;
    }
    if (type == counterType) {
        counters_.erase(id);
        return;
    }
    auto found = handlers_.find(type);
    if (found == handlers_.end()) return;
    found->second.erase(id);
    if (found->second.empty()) handlers_.erase(found);
}

void X11Connection::dispatch(const XEvent& event) {
    // Counted before any handler runs, so that a handler asking a count finds its event in it.
    for (auto& [id, counter] : counters_)
        if (counter.picks(event)) ++counter.dispatched;
    auto found = handlers_.find(event.type);
    if (found == handlers_.end()) return;
    for (const auto& [id, handler] : found->second)
        handler(event);
}

void X11Connection::dispatchPending() {
    if (!display_) return;
    RecursiveMutexLock dispatching(dispatchLock_);
    while (!lost_ && XPending(display_) > 0) {
        XEvent event;
        XNextEvent(display_, &event);
        dispatch(event);
    }
    if (lost_) tellLost();
}

void X11Connection::dispatchPending(const std::vector<int>& types) {
    if (!display_) return;
    RecursiveMutexLock dispatching(dispatchLock_);
    // Runs with Xlib's display lock held, so it only looks at the event.
    auto wanted = [](Display*, XEvent* event, XPointer types) -> Bool {
        const auto& list = *reinterpret_cast<const std::vector<int>*>(types);
        return std::find(list.begin(), list.end(), event->type) != list.end() ? True : False;
    };
    XEvent event;
    while (!lost_ && XCheckIfEvent(display_, &event, wanted,
                                   reinterpret_cast<XPointer>(const_cast<std::vector<int>*>(&types)))) {
        dispatch(event);
    }
    if (lost_) tellLost();
}

bool X11Connection::inMoment() const {
    return moment_.depth > 0 && moment_.thread == std::this_thread::get_id();
}

void X11Connection::catchUp() {
    if (!display_) return;
    {
        MutexLock lock(momentLock_);
        if (inMoment() && moment_.caughtUp) return;
    }
    // The pointer's reply serves as well as any other, and a moment then has it too.
    pointer();
}

std::optional<X11Pointer> X11Connection::pointer() {
    if (!display_) return std::nullopt;
    {
        MutexLock lock(momentLock_);
        if (inMoment() && moment_.caughtUp) return moment_.pointer;
    }
    auto read = queryPointer();
    MutexLock lock(momentLock_);
    if (inMoment()) {
        moment_.caughtUp = true;
        moment_.pointer = read;
    }
    return read;
}

std::optional<X11Pointer> X11Connection::queryPointer() {
    Window root = 0, child = 0;
    int rootX = 0, rootY = 0, windowX = 0, windowY = 0;
    unsigned state = 0;
    // False also when the pointer is on another screen: its coordinates are then that root's.
    if (!XQueryPointer(display_, DefaultRootWindow(display_), &root, &child, &rootX, &rootY, &windowX,
                       &windowY, &state))
        return std::nullopt;
    return X11Pointer{rootX, rootY, state};
}

void X11Connection::atOneMoment(const std::function<void()>& checks) {
    bool held = false;
    {
        MutexLock lock(momentLock_);
        if (moment_.depth == 0) moment_ = Moment{std::this_thread::get_id(), 0, false, std::nullopt};
        if (moment_.thread == std::this_thread::get_id()) {
            ++moment_.depth;
            held = true;
        }
    }
    if (!held) return checks();
    struct Leave {
        X11Connection& connection;
        ~Leave() {
            MutexLock lock(connection.momentLock_);
            --connection.moment_.depth;
        }
    } leave{*this};
    checks();
}

X11EventPump::X11EventPump(std::shared_ptr<X11Connection> connection) : connection_(std::move(connection)) {
    if (!connection_->connected()) return;
    if (::pipe(wakePipe_) != 0) std::terminate();
    thread_ = std::thread([this] { run(); });
}

X11EventPump::~X11EventPump() {
    if (!thread_.joinable()) return;
    char stop = 0;
    if (::write(wakePipe_[1], &stop, 1) != 1) std::terminate();
    thread_.join();
    ::close(wakePipe_[0]);
    ::close(wakePipe_[1]);
}

void X11EventPump::run() {
    pollfd watched[2] = {{connection_->fileDescriptor(), POLLIN, 0}, {wakePipe_[0], POLLIN, 0}};
    for (;;) {
        connection_->dispatchPending();
        // A lost socket stays readable: polling it again would spin.
        if (connection_->lost()) return;
        // Events another thread's request read into the queue leave the descriptor quiet; the
        // interval takes them in.
        ::poll(watched, 2, queueCheckInterval);
        if (watched[1].revents != 0) return;
    }
}

} // namespace Platform

} // namespace velmo
