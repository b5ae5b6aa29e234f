#include "Platform/Linux/X11SelectionReader.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <algorithm>
#include <climits>
#include <memory>
#include <optional>
#include <poll.h>

namespace velmo {

namespace Platform {

namespace {

using SteadyClock = std::chrono::steady_clock;

// A window property read whole and deleted, as a selection's answer and each of its parts are.
struct TakenProperty {
    struct Free {
        void operator()(unsigned char* data) const { XFree(data); }
    };
    Atom type = None; // None: the property was gone
    int format = 0;
    unsigned long count = 0;
    std::unique_ptr<unsigned char, Free> data;

    std::size_t size() const { return count * static_cast<std::size_t>(format / 8); }
};

std::optional<TakenProperty> takeProperty(Display* display, Window window, Atom property) {
    TakenProperty taken;
    unsigned long remaining = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, window, property, 0, LONG_MAX / 4, True, AnyPropertyType, &taken.type,
                           &taken.format, &taken.count, &remaining, &data) != Success)
        return std::nullopt;
    taken.data.reset(data);
    return taken;
}

// How long a wait sleeps at most before it looks at Xlib's queue again: another request on the
// connection may have read the awaited event into it, which leaves the descriptor quiet.
constexpr int pollInterval = 100;

std::string atomName(Display* display, Atom atom) {
    if (atom == None) return {};
    char* name = XGetAtomName(display, atom);
    if (!name) return {};
    std::string text(name);
    XFree(name);
    return text;
}

bool isSelectionNotify(const XEvent& event, unsigned long) {
    return event.type == SelectionNotify;
}

bool isNewValueOf(const XEvent& event, unsigned long property) {
    return event.type == PropertyNotify && event.xproperty.atom == property &&
           event.xproperty.state == PropertyNewValue;
}

bool isPropertyNotifyOf(const XEvent& event, unsigned long property) {
    return event.type == PropertyNotify && event.xproperty.atom == property;
}

SteadyClock::time_point after(std::chrono::milliseconds timeout) {
    return SteadyClock::now() + timeout;
}

} // namespace

X11SelectionReader::X11SelectionReader(Display* shared, std::string selection)
    : selection_(std::move(selection)) {
    if (!shared) return;
    display_ = XOpenDisplay(DisplayString(shared));
    if (!display_) return;
    window_ = XCreateSimpleWindow(display_, DefaultRootWindow(display_), 0, 0, 1, 1, 0, 0, 0);
    // Parts of a transfer and the server's time arrive as property changes on the window.
    XSelectInput(display_, window_, PropertyChangeMask);
    XSync(display_, False);
}

X11SelectionReader::~X11SelectionReader() {
    if (display_) XCloseDisplay(display_);
}

unsigned long X11SelectionReader::owner() const {
    if (!display_) return None;
    return XGetSelectionOwner(display_, XInternAtom(display_, selection_.c_str(), False));
}

bool X11SelectionReader::awaitEvent(XEvent& event, bool (*wanted)(const XEvent&, unsigned long),
                                    unsigned long argument, SteadyClock::time_point deadline) {
    struct Filter {
        bool (*wanted)(const XEvent&, unsigned long);
        unsigned long argument;
        unsigned long window;
    } filter{wanted, argument, window_};
    // Runs with Xlib's display lock held, so it only looks at the event.
    auto matches = [](Display*, XEvent* candidate, XPointer pointer) -> Bool {
        const auto& filter = *reinterpret_cast<const Filter*>(pointer);
        return candidate->xany.window == filter.window && filter.wanted(*candidate, filter.argument) ? True
                                                                                                     : False;
    };
    for (;;) {
        if (XCheckIfEvent(display_, &event, matches, reinterpret_cast<XPointer>(&filter))) return true;
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - SteadyClock::now());
        if (left.count() <= 0) return false;
        pollfd readable{ConnectionNumber(display_), POLLIN, 0};
        ::poll(&readable, 1, static_cast<int>(std::min<long>(left.count(), pollInterval)));
        // Reads what arrived into the queue.
        XEventsQueued(display_, QueuedAfterReading);
    }
}

unsigned long X11SelectionReader::serverTime(std::chrono::milliseconds timeout) {
    if (!display_) return CurrentTime;
    // An empty append changes nothing but has the server stamp a property notice with its time.
    Atom property = XInternAtom(display_, "VELMO_TIME", False);
    XChangeProperty(display_, window_, property, XA_STRING, 8, PropModeAppend, nullptr, 0);
    XEvent event;
    if (!awaitEvent(event, isPropertyNotifyOf, property, after(timeout))) return CurrentTime;
    return event.xproperty.time;
}

Expected<X11SelectionReader::Answer, X11SelectionReader::Failure>
X11SelectionReader::read(const std::string& target, std::chrono::milliseconds timeout, std::size_t limit) {
    if (!display_) return unexpected(Failure::unanswered);
    limit = std::min(limit, sizeLimit);
    Atom selection = XInternAtom(display_, selection_.c_str(), False);
    // Notices left by an earlier read that ended early would be taken for this one's.
    XSync(display_, False);
    XEvent stale;
    while (XCheckTypedWindowEvent(display_, window_, PropertyNotify, &stale) ||
           XCheckTypedWindowEvent(display_, window_, SelectionNotify, &stale)) {
    }
    Atom property = XInternAtom(display_, ("VELMO_" + selection_).c_str(), False);
    XDeleteProperty(display_, window_, property);
    XConvertSelection(display_, selection, XInternAtom(display_, target.c_str(), False), property, window_,
                      CurrentTime);
    XFlush(display_);
    XEvent event;
    if (!awaitEvent(event, isSelectionNotify, 0, after(timeout))) return unexpected(Failure::unanswered);
    if (event.xselection.property == None) return unexpected(Failure::refused);
    auto taken = takeProperty(display_, window_, property);
    if (!taken) return unexpected(Failure::unanswered);
    if (taken->type == XInternAtom(display_, "INCR", False)) {
        // The announcement is a lower bound of the size: one above the limit is refused at once,
        // without waiting for the parts, and a smaller one is not trusted.
        if (taken->format == 32 && taken->count >= 1 &&
            (static_cast<unsigned long>(*reinterpret_cast<const long*>(taken->data.get())) & 0xFFFFFFFFul) >
                limit)
            return unexpected(Failure::tooLarge);
        // Deleting the announcement, done by the read, asks for the first part.
        return readInParts(property, timeout, limit);
    }
    Answer answer{atomName(display_, taken->type), {}};
    if (taken->format == 32) {
        // Atom lists: one name per line.
        for (unsigned long index = 0; index < taken->count; ++index)
            answer.bytes +=
                atomName(display_, reinterpret_cast<const Atom*>(taken->data.get())[index]) + "\n";
    } else if (taken->data) {
        answer.bytes.assign(reinterpret_cast<const char*>(taken->data.get()), taken->size());
    }
    if (answer.bytes.size() > limit) return unexpected(Failure::tooLarge);
    return answer;
}

Expected<X11SelectionReader::Answer, X11SelectionReader::Failure>
X11SelectionReader::readInParts(unsigned long property, std::chrono::milliseconds timeout,
                                std::size_t limit) {
    auto giveUp = [&](Failure failure) {
        XDeleteProperty(display_, window_, property);
        XFlush(display_);
        return unexpected(failure);
    };
    // The announced size is only a lower bound, and not trusted for the buffer either. An owner that
    // trickles small parts just inside the time-out must not hold the reading thread for long.
    Answer answer;
    const auto wholeDeadline = after(timeout * wholeTransferTimeouts);
    for (;;) {
        XEvent event;
        if (!awaitEvent(event, isNewValueOf, property, std::min(after(timeout), wholeDeadline)))
            return giveUp(Failure::unanswered);
        auto part = takeProperty(display_, window_, property);
        if (!part) return giveUp(Failure::unanswered);
        // A notice of a part read already: the property is gone.
        if (part->type == None) continue;
        const std::size_t size = part->size();
        if (size == 0) return answer;
        if (answer.bytes.size() + size > limit) return giveUp(Failure::tooLarge);
        // The parts carry the content's own type.
        if (answer.type.empty()) answer.type = atomName(display_, part->type);
        answer.bytes.append(reinterpret_cast<const char*>(part->data.get()), size);
    }
}

std::string X11SelectionReader::text(const Answer& answer) {
    if (answer.type != "STRING") return answer.bytes;
    std::string utf8;
    utf8.reserve(answer.bytes.size());
    for (char byte : answer.bytes) {
        auto code = static_cast<unsigned char>(byte);
        if (code < 0x80) {
            utf8.push_back(byte);
        } else {
            utf8.push_back(static_cast<char>(0xC0 | (code >> 6)));
            utf8.push_back(static_cast<char>(0x80 | (code & 0x3F)));
        }
    }
    return utf8;
}

} // namespace Platform

} // namespace velmo
