#include "Platform/Linux/LinuxPasteboard.h"

#include "Base/Text.h"
#include "Platform/Linux/X11Errors.h"
#include "Platform/Linux/X11Windows.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>
#include <algorithm>
#include <climits>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace velmo {

namespace Platform {

namespace {

using SteadyClock = std::chrono::steady_clock;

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

// The most target and property pairs one MULTIPLE request is answered for.
constexpr long multipleLimit = 256;

// Targets that describe the selection rather than offer content.
bool isMetaTarget(const std::string& target) {
    static const char* const meta[] = {"TARGETS", "TIMESTAMP",       "MULTIPLE",         "SAVE_TARGETS",
                                       "DELETE",  "INSERT_PROPERTY", "INSERT_SELECTION", "LENGTH"};
    return std::any_of(std::begin(meta), std::end(meta), [&](const char* name) { return target == name; });
}

Atom atom(Display* display, const char* name) {
    return XInternAtom(display, name, False);
}

// The text in Latin-1, nothing when it has characters beyond it.
std::optional<std::string> latin1(const std::string& text) {
    if (!Text::isValidUTF8(text)) return std::nullopt;
    std::string bytes;
    for (char32_t character : Text::codePoints(text)) {
        if (character > 0xFF) return std::nullopt;
        bytes.push_back(static_cast<char>(character));
    }
    return bytes;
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
                                 std::chrono::milliseconds answerTimeout,
                                 std::chrono::milliseconds requestorTimeout)
    : connection_(std::move(connection)), answerTimeout_(answerTimeout), requestorTimeout_(requestorTimeout) {
    Display* shared = connection_->display();
    if (!shared) return;
    reader_ = std::make_unique<X11SelectionReader>(shared, "CLIPBOARD");
    serving_ = reader_->connected() ? XOpenDisplay(DisplayString(shared)) : nullptr;
    if (!serving_ || ::pipe2(wakePipe_, O_CLOEXEC | O_NONBLOCK) != 0) {
        if (serving_) XCloseDisplay(serving_);
        serving_ = nullptr;
        reader_.reset();
        return;
    }
    long maxRequest = XExtendedMaxRequestSize(serving_);
    if (maxRequest == 0) maxRequest = XMaxRequestSize(serving_);
    // Leaves room for the request's own header.
    wholeLimit_ = static_cast<std::size_t>(maxRequest) * 4 - 256;

    servingWindow_ = XCreateSimpleWindow(serving_, DefaultRootWindow(serving_), 0, 0, 1, 1, 0, 0, 0);
    if (const auto& fixes = connection_->xFixes(); fixes.present) {
        watchWindow_ = XCreateSimpleWindow(shared, DefaultRootWindow(shared), 0, 0, 1, 1, 0, 0, 0);
        int type = fixes.eventBase + XFixesSelectionNotify;
        handlers_.push_back(connection_->onEvent(type, [this](const XEvent& event) { noteOwner(event); }));
        eventTypes_.push_back(type);
        XFixesSelectSelectionInput(shared, watchWindow_, atom(shared, "CLIPBOARD"),
                                   XFixesSetSelectionOwnerNotifyMask |
                                       XFixesSelectionWindowDestroyNotifyMask |
                                       XFixesSelectionClientCloseNotifyMask);
        XFlush(shared);
    }
    XSync(serving_, False);
    servingThread_ = std::thread([this] { serve(); });
}

LinuxPasteboard::~LinuxPasteboard() {
    if (!serving_) return;
    // Waits for a handler call in progress.
    handlers_.clear();
    handOver();
    stopping_ = true;
    wakeServing();
    servingThread_.join();
    // Closing the serving connection gives up the selection.
    XCloseDisplay(serving_);
    reader_.reset();
    if (watchWindow_) {
        XDestroyWindow(connection_->display(), watchWindow_);
        XFlush(connection_->display());
    }
    ::close(wakePipe_[0]);
    ::close(wakePipe_[1]);
}

void LinuxPasteboard::wakeServing() {
    const char wake = 0;
    // A full pipe already wakes the thread.
    [[maybe_unused]] auto written = ::write(wakePipe_[1], &wake, 1);
}

void LinuxPasteboard::serve() {
    // A requestor can vanish between two requests that name its window.
    X11ErrorTrap errors(serving_);
    pollfd watched[2] = {{ConnectionNumber(serving_), POLLIN, 0}, {wakePipe_[0], POLLIN, 0}};
    while (!stopping_) {
        while (XPending(serving_) > 0) {
            XEvent event;
            XNextEvent(serving_, &event);
            handle(event);
        }
        for (const auto& error : errors.collected()) {
            if (error.code == BadWindow) endTransfers(error.resourceId);
        }
        expireTransfers();
        // Flushes; a large write may have read the next events into Xlib's queue meanwhile, which
        // leaves the descriptor quiet.
        if (XPending(serving_) > 0) continue;
        // Sleeps until the server or the wake pipe speaks, or the first transfer's time runs out:
        // every request another thread makes on this connection (which can read events into Xlib's
        // queue and leave the descriptor quiet) is followed by a wake.
        int timeout = -1;
        for (const auto& transfer : transfers_) {
            auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(transfer.deadline - SteadyClock::now());
            const int wait = std::max(static_cast<int>(left.count()) + 1, 0);
            timeout = timeout < 0 ? wait : std::min(timeout, wait);
        }
        ::poll(watched, 2, timeout);
        if (watched[1].revents != 0) {
            char drained[64];
            while (::read(wakePipe_[0], drained, sizeof drained) > 0) {
            }
        }
    }
}

void LinuxPasteboard::handle(const XEvent& event) {
    switch (event.type) {
    case SelectionRequest:
        answer(event);
        break;
    case SelectionClear:
        if (event.xselectionclear.window == servingWindow_ &&
            event.xselectionclear.selection == atom(serving_, "CLIPBOARD")) {
            // Transfers under way go on with the content they started with.
            MutexLock lock(lock_);
            owned_ = false;
        }
        break;
    case PropertyNotify:
        if (event.xproperty.state == PropertyDelete) {
            for (auto& transfer : transfers_) {
                if (transfer.requestor == event.xproperty.window &&
                    transfer.property == event.xproperty.atom) {
                    sendChunk(transfer);
                    break;
                }
            }
        }
        break;
    case DestroyNotify:
        endTransfers(event.xdestroywindow.window);
        break;
    case SelectionNotify:
        if (event.xselection.requestor == servingWindow_ &&
            event.xselection.selection == atom(serving_, "CLIPBOARD_MANAGER")) {
            MutexLock lock(lock_);
            managerAnswered_ = true;
            handedOver_.notifyAll();
        }
        break;
    default:
        break;
    }
}

void LinuxPasteboard::answer(const XEvent& event) {
    const auto& request = event.xselectionrequest;
    if (request.owner != servingWindow_ || request.selection != atom(serving_, "CLIPBOARD")) return;
    XSelectionEvent reply{};
    reply.type = SelectionNotify;
    reply.display = request.display;
    reply.requestor = request.requestor;
    reply.selection = request.selection;
    reply.target = request.target;
    reply.time = request.time;
    reply.property = None;
    // Obsolete requestors name no property; the target stands for it.
    Atom property = request.property == None ? request.target : request.property;
    if (request.target == atom(serving_, "MULTIPLE")) {
        // The property holds target and property pairs; each pair that gets no content has its
        // property replaced by None.
        Atom type = 0;
        int format = 0;
        unsigned long count = 0, remaining = 0;
        unsigned char* data = nullptr;
        if (request.property != None &&
            XGetWindowProperty(serving_, request.requestor, property, 0, multipleLimit * 2, False,
                               AnyPropertyType, &type, &format, &count, &remaining, &data) == Success &&
            data && format == 32) {
            std::vector<Atom> pairs(reinterpret_cast<Atom*>(data),
                                    reinterpret_cast<Atom*>(data) + count / 2 * 2);
            for (std::size_t index = 0; index < pairs.size(); index += 2) {
                if (pairs[index] == atom(serving_, "MULTIPLE") ||
                    !put(request.requestor, pairs[index], pairs[index + 1])) {
                    pairs[index + 1] = None;
                }
            }
            XChangeProperty(serving_, request.requestor, property, type, 32, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(pairs.data()),
                            static_cast<int>(pairs.size()));
            reply.property = property;
        }
        if (data) XFree(data);
    } else if (put(request.requestor, request.target, property)) {
        reply.property = property;
    }
    XSendEvent(serving_, request.requestor, False, 0, reinterpret_cast<XEvent*>(&reply));
    XFlush(serving_);
}

bool LinuxPasteboard::put(unsigned long requestor, unsigned long target, unsigned long property) {
    Content content;
    {
        MutexLock lock(lock_);
        if (!owned_) return false;
        if (target == atom(serving_, "TARGETS")) {
            std::vector<Atom> atoms = {atom(serving_, "TARGETS"), atom(serving_, "TIMESTAMP"),
                                       atom(serving_, "MULTIPLE")};
            for (const auto& [name, bytes] : targets_)
                atoms.push_back(name);
            XChangeProperty(serving_, requestor, property, XA_ATOM, 32, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(atoms.data()),
                            static_cast<int>(atoms.size()));
            return true;
        }
        if (target == atom(serving_, "TIMESTAMP")) {
            long time = static_cast<long>(ownedTime_);
            XChangeProperty(serving_, requestor, property, XA_INTEGER, 32, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(&time), 1);
            return true;
        }
        auto found = targets_.find(target);
        if (found == targets_.end()) return false;
        content = found->second;
    }
    if (content->size() <= wholeLimit_) {
        XChangeProperty(serving_, requestor, property, target, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(content->data()),
                        static_cast<int>(content->size()));
        return true;
    }
    // In parts: the requestor's deletes must reach this connection before it learns of the
    // transfer, and its window's end ends the transfer.
    XSelectInput(serving_, requestor, PropertyChangeMask | StructureNotifyMask);
    long size = static_cast<long>(std::min<std::size_t>(content->size(), LONG_MAX));
    XChangeProperty(serving_, requestor, property, atom(serving_, "INCR"), 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&size), 1);
    // A request again for the same property starts that transfer anew.
    std::erase_if(transfers_, [&](const Transfer& transfer) {
        return transfer.requestor == requestor && transfer.property == property;
    });
    transfers_.push_back(
        {requestor, property, target, std::move(content), 0, SteadyClock::now() + requestorTimeout_});
    transferCount_ = transfers_.size();
    return true;
}

void LinuxPasteboard::sendChunk(Transfer& transfer) {
    // Parts of at most 1 MiB: a requestor reads each part whole before it deletes the property,
    // and parts of a whole request's size keep both sides waiting on each other's copies far longer
    // than the round trips that smaller parts add.
    constexpr std::size_t partLimit = 1 << 20;
    auto size = std::min({wholeLimit_, partLimit, transfer.content->size() - transfer.offset});
    XChangeProperty(serving_, transfer.requestor, transfer.property, transfer.type, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(transfer.content->data() + transfer.offset),
                    static_cast<int>(size));
    if (size == 0) {
        // The empty chunk ends the transfer.
        auto requestor = transfer.requestor;
        auto property = transfer.property;
        std::erase_if(transfers_, [&](const Transfer& other) {
            return other.requestor == requestor && other.property == property;
        });
        if (std::none_of(transfers_.begin(), transfers_.end(),
                         [&](const Transfer& other) { return other.requestor == requestor; })) {
            XSelectInput(serving_, requestor, NoEventMask);
        }
        transferCount_ = transfers_.size();
        return;
    }
    transfer.offset += size;
    transfer.deadline = SteadyClock::now() + requestorTimeout_;
}

void LinuxPasteboard::endTransfers(unsigned long requestor) {
    auto before = transfers_.size();
    std::erase_if(transfers_, [&](const Transfer& transfer) { return transfer.requestor == requestor; });
    if (transfers_.size() == before) return;
    // Fails quietly when the window is gone.
    XSelectInput(serving_, requestor, NoEventMask);
    transferCount_ = transfers_.size();
}

void LinuxPasteboard::expireTransfers() {
    auto now = SteadyClock::now();
    std::vector<unsigned long> stalled;
    for (const auto& transfer : transfers_) {
        if (transfer.deadline <= now) stalled.push_back(transfer.requestor);
    }
    for (auto requestor : stalled)
        endTransfers(requestor);
}

void LinuxPasteboard::handOver() {
    std::vector<Atom> atoms;
    {
        MutexLock lock(lock_);
        if (!owned_) return;
        for (const auto& [name, bytes] : targets_)
            atoms.push_back(name);
    }
    Display* reading = reader_->display();
    if (XGetSelectionOwner(reading, atom(reading, "CLIPBOARD_MANAGER")) == None ||
        reader_->owner() != servingWindow_) {
        return;
    }
    Atom property = atom(serving_, "VELMO_SAVE_TARGETS");
    XChangeProperty(serving_, servingWindow_, property, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(atoms.data()), static_cast<int>(atoms.size()));
    XConvertSelection(serving_, atom(serving_, "CLIPBOARD_MANAGER"), atom(serving_, "SAVE_TARGETS"), property,
                      servingWindow_, CurrentTime);
    XFlush(serving_);
    wakeServing();
    // The serving thread answers the manager's requests meanwhile.
    auto deadline = SteadyClock::now() + std::chrono::seconds(1);
    MutexLock lock(lock_);
    while (!managerAnswered_ && SteadyClock::now() < deadline)
        handedOver_.waitUntil(lock_, deadline);
}

void LinuxPasteboard::noteOwner(const XEvent& event) {
    const auto& notice = reinterpret_cast<const XFixesSelectionNotifyEvent&>(event);
    if (notice.window != watchWindow_) return;
    std::shared_ptr<const std::function<void()>> tell;
    {
        MutexLock lock(lock_);
        if (notice.owner == servingWindow_) return;
        owned_ = false;
        ++changeCount_;
        tell = onChange_;
    }
    // Outside the lock: the handler reads the pasteboard.
    if (tell) (*tell)();
}

void LinuxPasteboard::setOnChange(std::function<void()> onChange) {
    MutexLock lock(lock_);
    onChange_ = onChange ? std::make_shared<const std::function<void()>>(std::move(onChange)) : nullptr;
}

bool LinuxPasteboard::ownsSelection(unsigned long owner) {
    MutexLock lock(lock_);
    if (owned_ && owner != servingWindow_) {
        // Another program copied; its notice may still be on the way.
        owned_ = false;
        ++changeCount_;
    }
    return owned_;
}

std::optional<std::int32_t> LinuxPasteboard::ownerProcessIdentifier() {
    return X11Windows::selectionOwnerProcess(connection_->display(), "CLIPBOARD");
}

std::int64_t LinuxPasteboard::changeCount() {
    if (!serving_) return 0;
    // After a round trip every notice the server sent before this call is queued or in a
    // dispatch under way; taking the pasteboard's events in here means a copy made elsewhere
    // counts however late the connection's pump or main loop comes to it. Without the notices
    // the owner itself is asked (a round trip on the reading connection).
    connection_->catchUp();
    connection_->dispatchPending(eventTypes_);
    if (!watchWindow_) ownsSelection(reader_->owner());
    MutexLock lock(lock_);
    return changeCount_;
}

std::vector<std::vector<std::string>> LinuxPasteboard::itemTypes() {
    if (!serving_) return {};
    // One question to the server serves both: whether the program still holds the clipboard, and
    // whether anyone does.
    const Window owner = reader_->owner();
    if (ownsSelection(owner)) {
        MutexLock lock(lock_);
        if (!item_) return {};
        std::vector<std::string> types;
        for (const auto& [type, bytes] : *item_)
            types.push_back(type);
        return {types};
    }
    if (owner == None) return {};
    auto answer = reader_->read("TARGETS", answerTimeout_);
    if (!answer) return {};
    const std::string* names = &answer->bytes;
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
    if (ownsSelection(reader_->owner())) {
        MutexLock lock(lock_);
        if (!item_) return std::nullopt;
        for (const auto& [itemType, bytes] : *item_) {
            if (itemType == type) return bytes;
        }
        return std::nullopt;
    }
    auto targets = targetsFor(type);
    // Plain text only in Latin-1 is the last resort of old programs.
    if (type == PasteboardType::plainText) targets.push_back("STRING");
    for (const auto& target : targets) {
        auto answer = reader_->read(target, answerTimeout_);
        if (answer) {
            if (type == PasteboardType::concealed) return std::string();
            return type == PasteboardType::plainText ? X11SelectionReader::text(*answer)
                                                     : std::move(answer->bytes);
        }
        // An owner that does not answer in time, or sends too much, does so for the other names too.
        if (answer.error() != X11SelectionReader::Failure::refused) break;
    }
    return std::nullopt;
}

void LinuxPasteboard::own(std::optional<PasteboardItemData> item) {
    std::map<unsigned long, Content> targets;
    if (item) {
        for (const auto& [type, bytes] : *item) {
            auto content = std::make_shared<const std::string>(
                type == PasteboardType::concealed ? concealedValue : bytes);
            for (const auto& target : targetsFor(type))
                targets[atom(serving_, target.c_str())] = content;
            if (type == PasteboardType::plainText) {
                if (auto narrow = latin1(bytes))
                    targets[XA_STRING] = std::make_shared<const std::string>(std::move(*narrow));
            }
        }
    }
    auto time = reader_->serverTime(answerTimeout_);
    {
        MutexLock lock(lock_);
        targets_ = std::move(targets);
        item_ = std::move(item);
        owned_ = true;
        ownedTime_ = time;
        ++changeCount_;
    }
    XSetSelectionOwner(serving_, atom(serving_, "CLIPBOARD"), servingWindow_, time);
    // Waits until the server has made the change, so that the owner read over the other connection
    // right after it is already this one and the write is not taken for a loss.
    XSync(serving_, False);
    // The round trip may have read requests into the queue while the serving thread sleeps.
    wakeServing();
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
