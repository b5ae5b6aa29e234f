#include "Platform/Linux/LinuxFrontApplication.h"

#include "Platform/Linux/X11Errors.h"
#include "Platform/Linux/X11Windows.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <gio/gio.h>
#include <vector>

namespace velmo {

namespace Platform {

namespace {

// How long the session bus may take to name the file manager's process.
constexpr int busTimeoutMilliseconds = 250;
// The processes whose file-manager answer is kept; past it every answer is asked for again.
constexpr std::size_t keptProcesses = 256;

std::optional<unsigned long> cardinalProperty(Display* display, Window window, const char* name, Atom type) {
    Atom actualType = 0;
    int format = 0;
    unsigned long count = 0, remaining = 0;
    unsigned char* data = nullptr;
    Atom property = XInternAtom(display, name, False);
    if (XGetWindowProperty(display, window, property, 0, 1, False, type, &actualType, &format, &count,
                           &remaining, &data) != Success) {
        return std::nullopt;
    }
    std::optional<unsigned long> value;
    if (data && count == 1 && format == 32) value = *reinterpret_cast<unsigned long*>(data);
    if (data) XFree(data);
    return value;
}

std::optional<std::string> textProperty(Display* display, Window window, const char* name) {
    Atom actualType = 0;
    int format = 0;
    unsigned long count = 0, remaining = 0;
    unsigned char* data = nullptr;
    Atom property = XInternAtom(display, name, False);
    if (XGetWindowProperty(display, window, property, 0, 1024, False, AnyPropertyType, &actualType, &format,
                           &count, &remaining, &data) != Success) {
        return std::nullopt;
    }
    std::optional<std::string> value;
    if (data && format == 8 && count > 0) value = std::string(reinterpret_cast<const char*>(data), count);
    if (data) XFree(data);
    return value;
}

// The managed windows of the root's list `name`, bottom to top for the stacking list.
std::vector<Window> windowList(Display* display, const char* name) {
    Atom actualType = 0;
    int format = 0;
    unsigned long count = 0, remaining = 0;
    unsigned char* data = nullptr;
    Atom property = XInternAtom(display, name, False);
    if (XGetWindowProperty(display, DefaultRootWindow(display), property, 0, 65536, False, XA_WINDOW,
                           &actualType, &format, &count, &remaining, &data) != Success) {
        return {};
    }
    std::vector<Window> windows;
    if (data && format == 32) {
        const auto* ids = reinterpret_cast<const unsigned long*>(data);
        windows.assign(ids, ids + count);
    }
    if (data) XFree(data);
    return windows;
}

std::optional<Window> activeWindow(Display* display) {
    auto active = cardinalProperty(display, DefaultRootWindow(display), "_NET_ACTIVE_WINDOW", XA_WINDOW);
    if (!active || *active == 0) return std::nullopt;
    return static_cast<Window>(*active);
}

} // namespace

LinuxFrontApplication::LinuxFrontApplication(std::shared_ptr<X11Connection> connection)
    : connection_(std::move(connection)) {
    sessionBus_ = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    Display* display = connection_->display();
    if (!display) return;
    activeWindowAtom_ = XInternAtom(display, "_NET_ACTIVE_WINDOW", False);
    const Window root = DefaultRootWindow(display);
    // The shared connection selects DestroyNotify on the watched window alone.
    answerNotices_ = connection_->countEvents([root, atom = activeWindowAtom_](const XEvent& event) {
        if (event.type == DestroyNotify) return true;
        return event.type == PropertyNotify && event.xproperty.window == root && event.xproperty.atom == atom;
    });
    // The shared connection selects nothing else on the root window.
    XSelectInput(display, root, PropertyChangeMask);
    XFlush(display);
}

LinuxFrontApplication::~LinuxFrontApplication() {
    if (sessionBus_) g_object_unref(sessionBus_);
}

void LinuxFrontApplication::observeActivation(std::function<void()> activated) {
    activated_ = std::move(activated);
    Display* display = connection_->display();
    if (!display || observing_) return;
    observing_ = true;
    activeProcess_ = activeWindowProcess(display);
    const Window root = DefaultRootWindow(display);
    activeWindowChanges_ = connection_->onEvent(PropertyNotify, [this, root](const XEvent& event) {
        if (event.xproperty.window != root || event.xproperty.atom != activeWindowAtom_) return;
        const std::int32_t process = activeWindowProcess(connection_->display());
        if (process == 0 || process == activeProcess_) return;
        activeProcess_ = process;
        if (activated_) activated_();
    });
}

bool LinuxFrontApplication::activate(const RunningApplication& application) {
    Display* display = connection_->display();
    if (!display || application.processIdentifier <= 0) return false;
    X11ErrorTrap trap(display);
    auto windows = windowList(display, "_NET_CLIENT_LIST_STACKING");
    if (windows.empty()) windows = windowList(display, "_NET_CLIENT_LIST");
    for (auto window = windows.rbegin(); window != windows.rend(); ++window) {
        auto pid = cardinalProperty(display, *window, "_NET_WM_PID", XA_CARDINAL);
        const auto process = pid && *pid > 0 ? std::optional<std::int32_t>(static_cast<std::int32_t>(*pid))
                                             : X11Windows::clientProcess(display, *window);
        if (process != application.processIdentifier) continue;
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = *window;
        event.xclient.message_type = XInternAtom(display, "_NET_ACTIVE_WINDOW", False);
        event.xclient.format = 32;
        event.xclient.data.l[0] = 1; // from an application
        event.xclient.data.l[1] = CurrentTime;
        XSendEvent(display, DefaultRootWindow(display), False,
                   SubstructureRedirectMask | SubstructureNotifyMask, &event);
        XFlush(display);
        return true;
    }
    return false;
}

std::int32_t LinuxFrontApplication::activeWindowProcess(Display* display) {
    if (!display) return 0;
    X11ErrorTrap trap(display);
    auto window = activeWindow(display);
    if (!window) return 0;
    if (auto pid = cardinalProperty(display, *window, "_NET_WM_PID", XA_CARDINAL); pid && *pid > 0)
        return static_cast<std::int32_t>(*pid);
    return X11Windows::clientProcess(display, *window).value_or(0);
}

std::optional<RunningApplication> LinuxFrontApplication::frontApplication() {
    Display* display = connection_->display();
    if (!display) return std::nullopt;
    // Every notice sent until now has arrived after the catch-up.
    connection_->catchUp();
    const std::uint64_t notices = connection_->counted(answerNotices_);
    if (knownWindow_ != 0 && notices == noticesAtRead_) return knownApplication_;
    knownWindow_ = 0;
    X11ErrorTrap trap(display);
    auto window = activeWindow(display);
    if (!window) return std::nullopt;
    // Its end is told of from before its process is read: a window that ends after this request
    // comes as a notice, one gone before it as an error below.
    const unsigned long watchedBefore = watchedWindow_;
    if (*window != watchedWindow_) {
        XSelectInput(display, *window, StructureNotifyMask);
        watchedWindow_ = *window;
    }
    RunningApplication application;
    if (auto pid = cardinalProperty(display, *window, "_NET_WM_PID", XA_CARDINAL); pid && *pid > 0)
        application.processIdentifier = static_cast<std::int32_t>(*pid);
    else
        application.processIdentifier = X11Windows::clientProcess(display, *window).value_or(0);
    // The server hands a window's identifier out again once its client is gone: the answer read
    // before holds only while the window still names the same process (a window gone names none).
    const bool sameAsBefore = *window == knownApplicationWindow_ && application.processIdentifier != 0 &&
                              application.processIdentifier == knownApplication_.processIdentifier;
    if (!sameAsBefore) {
        application.identifier = textProperty(display, *window, "_GTK_APPLICATION_ID");
        XClassHint hint{};
        if (XGetClassHint(display, *window, &hint)) {
            if (!application.identifier && hint.res_name && *hint.res_name)
                application.identifier = hint.res_name;
            if (hint.res_class && *hint.res_class) application.name = hint.res_class;
            if (hint.res_name) XFree(hint.res_name);
            if (hint.res_class) XFree(hint.res_class);
        }
    }
    // A window gone in the meantime has no application to speak of. The window watched before is
    // let go only now, so that an error of its own, if it is gone too, reaches no trap read here.
    const bool gone = (!sameAsBefore || *window != watchedBefore) && !trap.synced().empty();
    if (watchedBefore != 0 && watchedBefore != watchedWindow_)
        XSelectInput(display, watchedBefore, NoEventMask);
    if (gone) return std::nullopt;
    if (sameAsBefore) {
        knownWindow_ = *window;
        noticesAtRead_ = notices;
        return knownApplication_;
    }
    if (application.processIdentifier != 0)
        application.isFileManager = isFileManager(application.processIdentifier);
    // Without a process the window is no answer to keep.
    knownApplicationWindow_ = *window;
    knownApplication_ = application;
    if (application.processIdentifier != 0) {
        knownWindow_ = *window;
        noticesAtRead_ = notices;
    }
    return application;
}

bool LinuxFrontApplication::isFileManager(std::int32_t process) {
    if (auto known = fileManagers_.find(process); known != fileManagers_.end()) return known->second;
    auto manager = fileManagerProcess();
    const bool answer = manager && *manager == process;
    if (fileManagers_.size() >= keptProcesses) fileManagers_.clear();
    fileManagers_.emplace(process, answer);
    return answer;
}

std::optional<std::int32_t> LinuxFrontApplication::fileManagerProcess() {
    if (!sessionBus_) return std::nullopt;
    GVariant* reply = g_dbus_connection_call_sync(
        sessionBus_, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
        "GetConnectionUnixProcessID", g_variant_new("(s)", "org.freedesktop.FileManager1"),
        G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NO_AUTO_START, busTimeoutMilliseconds, nullptr, nullptr);
    if (!reply) return std::nullopt;
    guint32 pid = 0;
    g_variant_get(reply, "(u)", &pid);
    g_variant_unref(reply);
    return static_cast<std::int32_t>(pid);
}

} // namespace Platform

} // namespace velmo
