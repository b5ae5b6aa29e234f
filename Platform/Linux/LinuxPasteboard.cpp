#include "Platform/Linux/LinuxPasteboard.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>
#include <algorithm>
#include <climits>
#include <poll.h>

namespace velmo {

namespace Platform {

namespace {

// Program types with a MIME counterpart; the first target of each is the one asked first.
const std::vector<std::pair<std::string, std::vector<std::string>>>& typeTargets() {
    static const std::vector<std::pair<std::string, std::vector<std::string>>> table = {
        {PasteboardType::plainText, {"UTF8_STRING", "text/plain;charset=utf-8", "text/plain"}},
        {"public.html", {"text/html"}},
        {"public.rtf", {"text/rtf"}},
        {"public.png", {"image/png"}},
        {"public.jpeg", {"image/jpeg"}},
        {"public.tiff", {"image/tiff"}},
        {"public.file-url", {"text/uri-list"}},
        {PasteboardType::concealed, {"x-kde-passwordManagerHint"}},
    };
    return table;
}

// KDE's value of the concealed marker; the program's marker itself carries no data.
constexpr const char* concealedValue = "secret";

// Targets that describe the selection rather than offer content.
bool isMetaTarget(const std::string& target) {
    static const char* const meta[] = {"TARGETS", "TIMESTAMP",       "MULTIPLE",         "SAVE_TARGETS",
                                       "DELETE",  "INSERT_PROPERTY", "INSERT_SELECTION", "LENGTH"};
    return std::any_of(std::begin(meta), std::end(meta), [&](const char* name) { return target == name; });
}

std::string atomName(Display* display, Atom atom) {
    char* name = XGetAtomName(display, atom);
    if (!name) return {};
    std::string text(name);
    XFree(name);
    return text;
}

} // namespace

std::vector<std::string> LinuxPasteboard::targetsFor(const std::string& type) {
    for (const auto& [known, targets] : typeTargets()) {
        if (known == type) return targets;
    }
    return {type};
}

std::optional<std::string> LinuxPasteboard::typeFor(const std::string& target) {
    if (isMetaTarget(target)) return std::nullopt;
    if (target == "STRING" || target == "TEXT" || target == "COMPOUND_TEXT") return PasteboardType::plainText;
    for (const auto& [type, targets] : typeTargets()) {
        if (std::find(targets.begin(), targets.end(), target) != targets.end()) return type;
    }
    return target;
}

LinuxPasteboard::LinuxPasteboard(std::shared_ptr<X11Connection> connection,
                                 std::chrono::milliseconds answerTimeout)
    : connection_(std::move(connection)), answerTimeout_(answerTimeout) {
    Display* serving = connection_->display();
    if (!serving) return;
    reading_ = XOpenDisplay(DisplayString(serving));
    if (!reading_) return;
    serving_ = serving;
    servingWindow_ = XCreateSimpleWindow(serving_, DefaultRootWindow(serving_), 0, 0, 1, 1, 0, 0, 0);
    readingWindow_ = XCreateSimpleWindow(reading_, DefaultRootWindow(reading_), 0, 0, 1, 1, 0, 0, 0);
    auto handle = [this](int type, void (LinuxPasteboard::*handler)(const XEvent&)) {
        handlers_.push_back(
            connection_->onEvent(type, [this, handler](const XEvent& event) { (this->*handler)(event); }));
        eventTypes_.push_back(type);
    };
    handle(SelectionRequest, &LinuxPasteboard::answer);
    handle(SelectionClear, &LinuxPasteboard::lose);
    if (const auto& fixes = connection_->xFixes(); fixes.present) {
        handle(fixes.eventBase + XFixesSelectionNotify, &LinuxPasteboard::noteOwner);
        XFixesSelectSelectionInput(serving_, servingWindow_, XInternAtom(serving_, "CLIPBOARD", False),
                                   XFixesSetSelectionOwnerNotifyMask |
                                       XFixesSelectionWindowDestroyNotifyMask |
                                       XFixesSelectionClientCloseNotifyMask);
    }
    XFlush(serving_);
    XFlush(reading_);
}

LinuxPasteboard::~LinuxPasteboard() {
    if (!serving_) return;
    // Waits for a handler call in progress; the connection outlives the pasteboard, so its window
    // goes with it, and with the window the selection it owns.
    handlers_.clear();
    XDestroyWindow(serving_, servingWindow_);
    XFlush(serving_);
    XCloseDisplay(reading_);
}

void LinuxPasteboard::lose(const XEvent& event) {
    if (event.xselectionclear.window != servingWindow_) return;
    MutexLock lock(lock_);
    owned_ = false;
}

void LinuxPasteboard::noteOwner(const XEvent& event) {
    const auto& notice = reinterpret_cast<const XFixesSelectionNotifyEvent&>(event);
    if (notice.window != servingWindow_) return;
    MutexLock lock(lock_);
    if (notice.owner != servingWindow_) {
        owned_ = false;
        ++changeCount_;
    }
}

void LinuxPasteboard::answer(const XEvent& event) {
    const auto& request = event.xselectionrequest;
    if (request.owner != servingWindow_) return;
    XSelectionEvent reply{};
    reply.type = SelectionNotify;
    reply.display = request.display;
    reply.requestor = request.requestor;
    reply.selection = request.selection;
    reply.target = request.target;
    reply.time = request.time;
    reply.property = None;
    Atom property = request.property == None ? request.target : request.property;
    std::string target = atomName(serving_, request.target);
    // Leaves room for the request's own header.
    auto limit = static_cast<std::size_t>(XMaxRequestSize(serving_)) * 4 - 256;
    MutexLock lock(lock_);
    if (owned_ && target == "TARGETS") {
        std::vector<Atom> atoms = {XInternAtom(serving_, "TARGETS", False),
                                   XInternAtom(serving_, "TIMESTAMP", False)};
        for (const auto& [name, bytes] : targets_)
            atoms.push_back(XInternAtom(serving_, name.c_str(), False));
        XChangeProperty(serving_, request.requestor, property, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(atoms.data()), static_cast<int>(atoms.size()));
        reply.property = property;
    } else if (auto found = targets_.find(target);
               owned_ && found != targets_.end() && found->second.size() <= limit) {
        XChangeProperty(serving_, request.requestor, property, request.target, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(found->second.data()),
                        static_cast<int>(found->second.size()));
        reply.property = property;
    }
    XSendEvent(serving_, request.requestor, False, 0, reinterpret_cast<XEvent*>(&reply));
    XFlush(serving_);
}

bool LinuxPasteboard::ownsSelection() {
    Window owner = XGetSelectionOwner(reading_, XInternAtom(reading_, "CLIPBOARD", False));
    MutexLock lock(lock_);
    if (owned_ && owner != servingWindow_) {
        // Another program copied; its notice may still be on the way.
        owned_ = false;
        ++changeCount_;
    }
    return owned_;
}

std::int64_t LinuxPasteboard::changeCount() {
    if (!serving_) return 0;
    // After a round trip every notice the server sent before this call is queued or in a
    // dispatch under way; taking the pasteboard's events in here means a copy made elsewhere
    // counts however late the connection's pump or main loop comes to it.
    XSync(serving_, False);
    connection_->dispatchPending(eventTypes_);
    ownsSelection();
    MutexLock lock(lock_);
    return changeCount_;
}

std::optional<std::string> LinuxPasteboard::convert(const std::string& target) {
    Atom property = XInternAtom(reading_, "VELMO_CLIPBOARD", False);
    XDeleteProperty(reading_, readingWindow_, property);
    XConvertSelection(reading_, XInternAtom(reading_, "CLIPBOARD", False),
                      XInternAtom(reading_, target.c_str(), False), property, readingWindow_, CurrentTime);
    XFlush(reading_);
    auto deadline = std::chrono::steady_clock::now() + answerTimeout_;
    XEvent event;
    while (!XCheckTypedWindowEvent(reading_, readingWindow_, SelectionNotify, &event)) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline -
                                                                          std::chrono::steady_clock::now());
        if (left.count() <= 0) return std::nullopt; // the owner does not answer
        pollfd readable{ConnectionNumber(reading_), POLLIN, 0};
        ::poll(&readable, 1, static_cast<int>(left.count()));
        XPending(reading_);
    }
    if (event.xselection.property == None) return std::nullopt;
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, remaining = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(reading_, readingWindow_, property, 0, LONG_MAX / 4, True, AnyPropertyType, &type,
                           &format, &count, &remaining, &data) != Success) {
        return std::nullopt;
    }
    std::optional<std::string> bytes;
    if (type == XInternAtom(reading_, "INCR", False)) {
        // Content sent in parts is not read.
    } else if (format == 32) {
        // Atom lists: one name per line.
        std::string names;
        for (unsigned long index = 0; index < count; ++index)
            names += atomName(reading_, reinterpret_cast<const Atom*>(data)[index]) + "\n";
        bytes = names;
    } else if (data) {
        bytes =
            std::string(reinterpret_cast<const char*>(data), count * static_cast<unsigned long>(format / 8));
    } else {
        bytes = std::string();
    }
    if (data) XFree(data);
    return bytes;
}

std::vector<std::vector<std::string>> LinuxPasteboard::itemTypes() {
    if (!serving_) return {};
    if (ownsSelection()) {
        MutexLock lock(lock_);
        if (!item_) return {};
        std::vector<std::string> types;
        for (const auto& [type, bytes] : *item_)
            types.push_back(type);
        return {types};
    }
    if (XGetSelectionOwner(reading_, XInternAtom(reading_, "CLIPBOARD", False)) == None) return {};
    auto names = convert("TARGETS");
    if (!names) return {};
    std::vector<std::string> types;
    std::size_t start = 0;
    while (start < names->size()) {
        auto end = names->find('\n', start);
        auto type = typeFor(names->substr(start, end - start));
        if (type && std::find(types.begin(), types.end(), *type) == types.end()) types.push_back(*type);
        start = end + 1;
    }
    return {types};
}

std::optional<std::string> LinuxPasteboard::data(std::size_t item, const std::string& type) {
    if (!serving_ || item != 0) return std::nullopt;
    if (ownsSelection()) {
        MutexLock lock(lock_);
        if (!item_) return std::nullopt;
        for (const auto& [itemType, bytes] : *item_) {
            if (itemType == type) return bytes;
        }
        return std::nullopt;
    }
    for (const auto& target : targetsFor(type)) {
        if (auto bytes = convert(target)) return type == PasteboardType::concealed ? std::string() : *bytes;
    }
    return std::nullopt;
}

void LinuxPasteboard::own(std::optional<PasteboardItemData> item) {
    {
        MutexLock lock(lock_);
        targets_.clear();
        if (item) {
            for (const auto& [type, bytes] : *item) {
                for (const auto& target : targetsFor(type))
                    targets_[target] = type == PasteboardType::concealed ? concealedValue : bytes;
            }
        }
        item_ = std::move(item);
        owned_ = true;
        ++changeCount_;
    }
    XSetSelectionOwner(serving_, XInternAtom(serving_, "CLIPBOARD", False), servingWindow_, CurrentTime);
    // Waits until the server has made the change, so that the owner read over the other connection
    // right after it is already this one and the write is not taken for a loss.
    XSync(serving_, False);
}

void LinuxPasteboard::clearContents() {
    if (serving_) own(std::nullopt);
}

void LinuxPasteboard::writeItems(std::vector<PasteboardItemData> items) {
    // X's selection holds one item.
    if (serving_ && !items.empty()) own(std::move(items.front()));
}

} // namespace Platform

} // namespace velmo
