#include "Platform/Linux/LinuxPrimarySelection.h"

#include "Platform/Linux/X11Windows.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>
#include <climits>
#include <poll.h>

namespace velmo {

namespace Platform {

LinuxPrimarySelection::LinuxPrimarySelection(std::shared_ptr<X11Connection> connection)
    : connection_(std::move(connection)) {
    const X11Extension& fixes = connection_->xFixes();
    if (!connection_->display() || !fixes.present) return;
    display_ = connection_->display();
    window_ = XCreateSimpleWindow(display_, DefaultRootWindow(display_), 0, 0, 1, 1, 0, 0, 0);
    noticeType_ = fixes.eventBase + XFixesSelectionNotify;
    notices_ = connection_->onEvent(noticeType_, [this](const XEvent& event) { noteOwner(event); });
    XFixesSelectSelectionInput(display_, window_, XA_PRIMARY,
                               XFixesSetSelectionOwnerNotifyMask | XFixesSelectionWindowDestroyNotifyMask |
                                   XFixesSelectionClientCloseNotifyMask);
    XFlush(display_);
}

LinuxPrimarySelection::~LinuxPrimarySelection() {
    if (reading_) XCloseDisplay(reading_);
    if (!display_) return;
    notices_ = {};
    XDestroyWindow(display_, window_);
    XFlush(display_);
}

void LinuxPrimarySelection::noteOwner(const XEvent& event) {
    const auto& notice = reinterpret_cast<const XFixesSelectionNotifyEvent&>(event);
    if (notice.window != window_ || notice.selection != XA_PRIMARY) return;
    MutexLock lock(lock_);
    ++changeCount_;
}

std::int64_t LinuxPrimarySelection::changeCount() {
    if (display_) {
        XSync(display_, False);
        connection_->dispatchPending({noticeType_});
    }
    MutexLock lock(lock_);
    return changeCount_;
}

std::optional<std::int32_t> LinuxPrimarySelection::ownerProcessIdentifier() {
    return X11Windows::selectionOwnerProcess(connection_->display(), "PRIMARY");
}

std::optional<std::string> LinuxPrimarySelection::text(std::chrono::milliseconds timeout) {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    if (!connection_->display()) return std::nullopt;
    if (!reading_) {
        reading_ = XOpenDisplay(DisplayString(connection_->display()));
        if (!reading_) return std::nullopt;
        readingWindow_ = XCreateSimpleWindow(reading_, DefaultRootWindow(reading_), 0, 0, 1, 1, 0, 0, 0);
    }
    // An answer left over from an earlier read that gave up would be taken for this one's.
    XSync(reading_, False);
    XEvent event;
    while (XCheckTypedWindowEvent(reading_, readingWindow_, SelectionNotify, &event)) {
    }
    Atom property = XInternAtom(reading_, "VELMO_PRIMARY", False);
    Atom utf8 = XInternAtom(reading_, "UTF8_STRING", False);
    XDeleteProperty(reading_, readingWindow_, property);
    XConvertSelection(reading_, XA_PRIMARY, utf8, property, readingWindow_, CurrentTime);
    XFlush(reading_);
    for (;;) {
        if (XCheckTypedWindowEvent(reading_, readingWindow_, SelectionNotify, &event)) break;
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline -
                                                                          std::chrono::steady_clock::now());
        if (left.count() <= 0) return std::nullopt;
        pollfd readable{ConnectionNumber(reading_), POLLIN, 0};
        ::poll(&readable, 1, static_cast<int>(left.count()));
        XEventsQueued(reading_, QueuedAfterReading);
    }
    if (event.xselection.property == 0) return std::nullopt;
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, remaining = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(reading_, readingWindow_, property, 0, LONG_MAX / 4, True, AnyPropertyType, &type,
                           &format, &count, &remaining, &data) != Success) {
        return std::nullopt;
    }
    std::optional<std::string> text;
    if (data && format == 8 && type != XInternAtom(reading_, "INCR", False))
        text = std::string(reinterpret_cast<const char*>(data), count);
    if (data) XFree(data);
    return text;
}

} // namespace Platform

} // namespace velmo
