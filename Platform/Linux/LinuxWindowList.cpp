#include "Platform/Linux/LinuxWindowList.h"

#include "Platform/Linux/X11Windows.h"

#include <X11/Xlib-xcb.h>
#include <X11/Xlib.h>
#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <unordered_map>
#include <xcb/xcb.h>

namespace velmo {

namespace Platform {

namespace {

// Bounds on the walk over other programs' windows.
constexpr std::size_t maxTopLevels = 2048;
constexpr int maxClientDepth = 4;
constexpr std::size_t maxChildrenPerWindow = 64;
// WM_CLASS is read up to this many 32-bit units (1 KiB).
constexpr std::uint32_t classUnits = 256;

// Layers of the windows kept above normal ones, lowest first.
constexpr std::int64_t aboveLayer = 3;
constexpr std::int64_t dockLayer = 20;
constexpr std::int64_t notificationLayer = 23;
constexpr std::int64_t overrideRedirectLayer = 25;
constexpr std::int64_t desktopLayer = -1;

template <typename T> struct FreeReply {
    void operator()(T* reply) const { std::free(reply); }
};
template <typename T> using ReplyPtr = std::unique_ptr<T, FreeReply<T>>;

// Replies come back with their error, if any, which is dropped here: a window that vanished while
// the list was read is simply left out.
template <typename T> ReplyPtr<T> take(T* reply, xcb_generic_error_t* error) {
    std::free(error);
    return ReplyPtr<T>(reply);
}

ReplyPtr<xcb_get_property_reply_t> propertyReply(xcb_connection_t* connection,
                                                 xcb_get_property_cookie_t cookie) {
    xcb_generic_error_t* error = nullptr;
    return take(xcb_get_property_reply(connection, cookie, &error), error);
}

xcb_get_property_cookie_t askProperty(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t property,
                                      xcb_atom_t type, std::uint32_t units) {
    return xcb_get_property(connection, 0, window, property, type, 0, units);
}

// The 32-bit items of a property of exactly this type; nothing when the window or the property is
// gone or has another type or format.
std::optional<std::vector<std::uint32_t>> propertyLongs(const xcb_get_property_reply_t* reply,
                                                        xcb_atom_t type) {
    if (!reply || reply->type != type || reply->format != 32) return std::nullopt;
    const auto* items = static_cast<const std::uint32_t*>(xcb_get_property_value(reply));
    const int count = xcb_get_property_value_length(reply) / 4;
    return std::vector<std::uint32_t>(items, items + std::max(count, 0));
}

std::optional<std::uint32_t> propertySingle(const xcb_get_property_reply_t* reply, xcb_atom_t type) {
    auto items = propertyLongs(reply, type);
    if (!items || items->size() != 1) return std::nullopt;
    return items->front();
}

// WM_CLASS holds the instance and the class, each ended by a NUL, in Latin-1.
std::optional<std::string> classFromProperty(const xcb_get_property_reply_t* reply) {
    if (!reply || reply->type != XCB_ATOM_STRING || reply->format != 8) return std::nullopt;
    const auto* bytes = static_cast<const unsigned char*>(xcb_get_property_value(reply));
    const auto length = static_cast<std::size_t>(std::max(xcb_get_property_value_length(reply), 0));
    const auto* end = bytes + length;
    const auto* start = std::find(bytes, end, 0);
    if (start == end) return std::nullopt;
    ++start;
    std::string result;
    for (const auto* c = start; c != end && *c; ++c) {
        if (*c < 0x80) {
            result.push_back(static_cast<char>(*c));
        } else {
            result.push_back(static_cast<char>(0xC0 | (*c >> 6)));
            result.push_back(static_cast<char>(0x80 | (*c & 0x3F)));
        }
    }
    return result;
}

bool holdsAtom(const std::optional<std::vector<std::uint32_t>>& atoms, xcb_atom_t atom) {
    return atoms && std::find(atoms->begin(), atoms->end(), atom) != atoms->end();
}

void discard(xcb_connection_t* connection, unsigned int sequence) {
    if (sequence != 0) xcb_discard_reply(connection, sequence);
}

// One top-level window on its way into the list.
struct TopLevel {
    xcb_window_t top = 0;
    bool overrideRedirect = false;
    xcb_get_geometry_reply_t geometry{};
    std::optional<xcb_window_t> client;
    // The client and its owner as the last list found them.
    const LinuxWindowList::KnownClient* known = nullptr;
    // The windows of the level under search, nearest first.
    std::vector<xcb_window_t> level;
};

} // namespace

struct LinuxWindowList::TopRequests {
    xcb_get_window_attributes_cookie_t attributes;
    xcb_get_geometry_cookie_t geometry;
    xcb_get_property_cookie_t wmState; // only for a top-level window whose client is not known
};

// What may change while a client is shown: its state and opacity, and the opacity of its frame;
// for a client not known before also its process, class and type.
struct LinuxWindowList::ClientRequests {
    xcb_get_property_cookie_t pid, wmClass, type, state, opacity, topOpacity;

    void discardAll(xcb_connection_t* connection) const {
        for (auto sequence : {pid.sequence, wmClass.sequence, type.sequence, state.sequence, opacity.sequence,
                              topOpacity.sequence})
            discard(connection, sequence);
    }
};

// The questions of one list, sent before any answer is read: the root's children and, for the
// top-level windows the last list found there, front first, what the next steps ask of them. Those
// answers serve while the root still has the same children in the same order.
struct LinuxWindowList::Questions {
    xcb_connection_t* connection = nullptr;
    xcb_query_tree_cookie_t tree{};
    std::vector<xcb_window_t> tops;
    std::vector<TopRequests> topRequests;
    // By top-level window whose client was known.
    std::unordered_map<xcb_window_t, ClientRequests> clientRequests;

    // Lets go of the answers about the top-level windows, which no list reads.
    void discardWindows() {
        for (const auto& requests : topRequests) {
            discard(connection, requests.attributes.sequence);
            discard(connection, requests.geometry.sequence);
            discard(connection, requests.wmState.sequence);
        }
        topRequests.clear();
        discardClients();
    }
    void discardClients() {
        for (const auto& [top, requests] : clientRequests)
            requests.discardAll(connection);
        clientRequests.clear();
    }
};

struct LinuxWindowList::Atoms {
    xcb_atom_t wmState = 0;
    xcb_atom_t pid = 0;
    xcb_atom_t opacity = 0;
    xcb_atom_t state = 0;
    xcb_atom_t stateAbove = 0;
    xcb_atom_t type = 0;
    xcb_atom_t typeDesktop = 0;
    xcb_atom_t typeDock = 0;
    xcb_atom_t typeUtility = 0;
    xcb_atom_t typeToolbar = 0;
    xcb_atom_t typeNotification = 0;
};

LinuxWindowList::LinuxWindowList(std::shared_ptr<X11Connection> connection, std::function<double()> scale)
    : connection_(std::move(connection)), scale_(std::move(scale)) {}

LinuxWindowList::~LinuxWindowList() {
    dropAhead();
}

const LinuxWindowList::Atoms* LinuxWindowList::atoms(xcb_connection_t* connection) {
    if (atoms_) return atoms_.get();
    const char* names[] = {"WM_STATE",
                           "_NET_WM_PID",
                           "_NET_WM_WINDOW_OPACITY",
                           "_NET_WM_STATE",
                           "_NET_WM_STATE_ABOVE",
                           "_NET_WM_WINDOW_TYPE",
                           "_NET_WM_WINDOW_TYPE_DESKTOP",
                           "_NET_WM_WINDOW_TYPE_DOCK",
                           "_NET_WM_WINDOW_TYPE_UTILITY",
                           "_NET_WM_WINDOW_TYPE_TOOLBAR",
                           "_NET_WM_WINDOW_TYPE_NOTIFICATION"};
    xcb_intern_atom_cookie_t cookies[std::size(names)];
    for (std::size_t index = 0; index < std::size(names); ++index)
        cookies[index] = xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(names[index])),
                                         names[index]);
    xcb_atom_t values[std::size(names)] = {};
    bool complete = true;
    for (std::size_t index = 0; index < std::size(names); ++index) {
        xcb_generic_error_t* error = nullptr;
        auto reply = take(xcb_intern_atom_reply(connection, cookies[index], &error), error);
        if (reply)
            values[index] = reply->atom;
        else
            complete = false;
    }
    if (!complete) return nullptr;
    auto made = std::make_unique<Atoms>();
    made->wmState = values[0];
    made->pid = values[1];
    made->opacity = values[2];
    made->state = values[3];
    made->stateAbove = values[4];
    made->type = values[5];
    made->typeDesktop = values[6];
    made->typeDock = values[7];
    made->typeUtility = values[8];
    made->typeToolbar = values[9];
    made->typeNotification = values[10];
    atoms_ = std::move(made);
    return atoms_.get();
}

LinuxWindowList::TopRequests LinuxWindowList::askTop(xcb_connection_t* connection, std::uint32_t top) const {
    return {xcb_get_window_attributes(connection, top), xcb_get_geometry(connection, top),
            known_.contains(top) ? xcb_get_property_cookie_t{}
                                 : askProperty(connection, top, atoms_->wmState, XCB_ATOM_ANY, 0)};
}

std::unique_ptr<LinuxWindowList::Questions> LinuxWindowList::ask() {
    Display* display = connection_ ? connection_->display() : nullptr;
    if (!display) return nullptr;
    xcb_connection_t* connection = XGetXCBConnection(display);
    if (!connection || xcb_connection_has_error(connection)) return nullptr;
    const Atoms* names = atoms(connection);
    if (!names) return nullptr;
    auto questions = std::make_unique<Questions>();
    questions->connection = connection;
    questions->tree = xcb_query_tree(connection, static_cast<xcb_window_t>(DefaultRootWindow(display)));
    questions->tops = lastTops_;
    questions->topRequests.reserve(lastTops_.size());
    for (xcb_window_t top : lastTops_) {
        // Most of the root's children are never shown: of those the last list found hidden only
        // whether they are shown now is asked, the rest only for those that are.
        if (!lastShown_.contains(top)) {
            questions->topRequests.push_back({xcb_get_window_attributes(connection, top), {}, {}});
            continue;
        }
        questions->topRequests.push_back(askTop(connection, top));
        if (auto found = known_.find(top); found != known_.end())
            questions->clientRequests.emplace(top, askClient(connection, top, found->second.client, true));
    }
    return questions;
}

LinuxWindowList::ClientRequests LinuxWindowList::askClient(xcb_connection_t* connection, std::uint32_t top,
                                                           std::uint32_t client, bool known) const {
    ClientRequests requests{};
    if (!known) {
        requests.pid = askProperty(connection, client, atoms_->pid, XCB_ATOM_CARDINAL, 1);
        requests.wmClass = askProperty(connection, client, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, classUnits);
        requests.type = askProperty(connection, client, atoms_->type, XCB_ATOM_ATOM, 16);
    }
    requests.state = askProperty(connection, client, atoms_->state, XCB_ATOM_ATOM, 32);
    requests.opacity = askProperty(connection, client, atoms_->opacity, XCB_ATOM_CARDINAL, 1);
    requests.topOpacity = askProperty(connection, top, atoms_->opacity, XCB_ATOM_CARDINAL, 1);
    return requests;
}

bool LinuxWindowList::askAhead() {
    if (ahead_) return false;
    ahead_ = ask();
    if (ahead_) xcb_flush(ahead_->connection);
    return ahead_ != nullptr;
}

void LinuxWindowList::dropAhead() {
    auto questions = std::move(ahead_);
    if (!questions) return;
    discard(questions->connection, questions->tree.sequence);
    questions->discardWindows();
}

std::vector<ListedWindow> LinuxWindowList::onScreenWindows() {
    std::vector<ListedWindow> result;
    auto questions = ahead_ ? std::move(ahead_) : ask();
    if (!questions) return result;
    Display* display = connection_->display();
    xcb_connection_t* connection = questions->connection;
    const Atoms* names = atoms_.get();
    const double asked = scale_ ? scale_() : 1;
    const double scale = asked > 0 ? asked : 1;

    // Every step sends its requests for all windows first and then reads the replies, so that the
    // list costs a few round trips to the server whatever the number of windows; while the
    // top-level windows stay those of the last list, one.
    std::vector<xcb_window_t> tops;
    {
        xcb_generic_error_t* error = nullptr;
        auto tree = take(xcb_query_tree_reply(connection, questions->tree, &error), error);
        questions->tree = {};
        if (tree) {
            const auto* list = xcb_query_tree_children(tree.get());
            tops.assign(list, list + xcb_query_tree_children_length(tree.get()));
        }
    }
    // The tree lists the bottom first.
    std::reverse(tops.begin(), tops.end());
    if (tops.size() > maxTopLevels) tops.resize(maxTopLevels);
    if (tops != questions->tops) {
        // Answers for other windows, or for the same in another order, serve nothing.
        questions->discardWindows();
    }
    lastTops_ = tops;
    if (tops.empty()) return result;

    // What the last list found under a top-level window holds while that window stays: a frame
    // keeps its client, a client its process and class. Top-level windows that are gone are
    // forgotten.
    std::unordered_map<xcb_window_t, KnownClient> known;
    for (xcb_window_t top : tops)
        if (auto found = known_.find(top); found != known_.end()) known.insert(known_.extract(found));
    known_ = std::move(known);

    std::vector<TopRequests> topRequests = std::move(questions->topRequests);
    if (topRequests.empty()) {
        topRequests.reserve(tops.size());
        for (xcb_window_t top : tops)
            topRequests.push_back(askTop(connection, top));
    }
    std::vector<ReplyPtr<xcb_get_window_attributes_reply_t>> attributes(tops.size());
    for (std::size_t index = 0; index < tops.size(); ++index) {
        xcb_generic_error_t* error = nullptr;
        attributes[index] =
            take(xcb_get_window_attributes_reply(connection, topRequests[index].attributes, &error), error);
        if (!attributes[index] || attributes[index]->map_state != XCB_MAP_STATE_VIEWABLE) continue;
        // Not shown at the last list, it was asked only whether it is now.
        if (topRequests[index].geometry.sequence == 0) {
            topRequests[index].geometry = xcb_get_geometry(connection, tops[index]);
            if (!known_.contains(tops[index]))
                topRequests[index].wmState =
                    askProperty(connection, tops[index], names->wmState, XCB_ATOM_ANY, 0);
        }
    }
    std::vector<TopLevel> kept;
    lastShown_.clear();
    for (std::size_t index = 0; index < tops.size(); ++index) {
        ReplyPtr<xcb_get_geometry_reply_t> geometry;
        if (topRequests[index].geometry.sequence != 0) {
            xcb_generic_error_t* error = nullptr;
            geometry = take(xcb_get_geometry_reply(connection, topRequests[index].geometry, &error), error);
        }
        auto wmState = topRequests[index].wmState.sequence != 0
                           ? propertyReply(connection, topRequests[index].wmState)
                           : nullptr;
        const auto found = known_.find(tops[index]);
        const auto& attribute = attributes[index];
        if (!attribute || !geometry || attribute->map_state != XCB_MAP_STATE_VIEWABLE) continue;
        lastShown_.insert(tops[index]);
        TopLevel entry;
        entry.top = tops[index];
        entry.overrideRedirect = attribute->override_redirect;
        entry.geometry = *geometry;
        if (found != known_.end()) {
            entry.client = found->second.client;
            entry.known = &found->second;
        } else if (entry.overrideRedirect || (wmState && wmState->type != XCB_ATOM_NONE)) {
            entry.client = entry.top;
        } else {
            entry.level = {entry.top};
        }
        kept.push_back(std::move(entry));
    }

    // The client under each managed frame, level by level: the first window of the nearest level
    // that carries WM_STATE, the topmost first among siblings. A frame holds its client on top of
    // dozens of decoration windows: the topmost window of a level is asked first, the rest only
    // where it is not the client.
    auto askStates = [&](std::size_t from, std::size_t to) {
        std::vector<std::pair<TopLevel*, std::vector<xcb_get_property_cookie_t>>> asked;
        for (TopLevel& entry : kept) {
            if (entry.client || entry.level.size() <= from) continue;
            std::vector<xcb_get_property_cookie_t> cookies;
            for (std::size_t index = from; index < std::min(to, entry.level.size()); ++index)
                cookies.push_back(
                    askProperty(connection, entry.level[index], names->wmState, XCB_ATOM_ANY, 0));
            asked.push_back({&entry, std::move(cookies)});
        }
        for (auto& [entry, cookies] : asked) {
            for (std::size_t index = 0; index < cookies.size(); ++index) {
                auto state = propertyReply(connection, cookies[index]);
                if (!entry->client && state && state->type != XCB_ATOM_NONE)
                    entry->client = entry->level[from + index];
            }
        }
    };
    for (int depth = 1; depth <= maxClientDepth; ++depth) {
        std::vector<std::pair<TopLevel*, std::vector<xcb_query_tree_cookie_t>>> asked;
        for (TopLevel& entry : kept) {
            if (entry.client || entry.level.empty()) continue;
            std::vector<xcb_query_tree_cookie_t> cookies;
            for (xcb_window_t window : entry.level)
                cookies.push_back(xcb_query_tree(connection, window));
            asked.push_back({&entry, std::move(cookies)});
        }
        if (asked.empty()) break;
        for (auto& [entry, cookies] : asked) {
            std::vector<xcb_window_t> next;
            for (auto cookie : cookies) {
                xcb_generic_error_t* error = nullptr;
                auto tree = take(xcb_query_tree_reply(connection, cookie, &error), error);
                if (!tree) continue;
                const auto* list = xcb_query_tree_children(tree.get());
                std::vector<xcb_window_t> below(list, list + xcb_query_tree_children_length(tree.get()));
                std::reverse(below.begin(), below.end());
                if (below.size() > maxChildrenPerWindow) below.resize(maxChildrenPerWindow);
                next.insert(next.end(), below.begin(), below.end());
            }
            entry->level = std::move(next);
        }
        askStates(0, 1);
        askStates(1, SIZE_MAX);
        for (TopLevel& entry : kept)
            if (entry.client) entry.level.clear();
    }

    // A known client is asked only what may change while it is shown: its state and opacity; the
    // questions sent ahead asked it already.
    std::vector<std::pair<const TopLevel*, ClientRequests>> clients;
    for (const TopLevel& entry : kept) {
        if (!entry.client) continue;
        if (auto found = questions->clientRequests.find(entry.top);
            found != questions->clientRequests.end()) {
            clients.push_back({&entry, found->second});
            questions->clientRequests.erase(found);
            continue;
        }
        clients.push_back({&entry, askClient(connection, entry.top, *entry.client, entry.known != nullptr)});
    }
    // Asked for windows no longer viewable.
    questions->discardClients();
    for (auto& [entry, requests] : clients) {
        ReplyPtr<xcb_get_property_reply_t> pid, wmClass, type;
        if (!entry->known) {
            pid = propertyReply(connection, requests.pid);
            wmClass = propertyReply(connection, requests.wmClass);
            type = propertyReply(connection, requests.type);
        }
        auto state = propertyReply(connection, requests.state);
        auto opacity = propertyReply(connection, requests.opacity);
        auto topOpacity = propertyReply(connection, requests.topOpacity);
        // A client that is gone answers with an error: it leaves the list, and is looked for again
        // under its top-level window next time.
        if (!state) {
            known_.erase(entry->top);
            continue;
        }
        KnownClient made;
        if (!entry->known) {
            made.client = *entry->client;
            if (auto number = propertySingle(pid.get(), XCB_ATOM_CARDINAL);
                number && *number > 0 && *number <= INT32_MAX)
                made.ownerPID = static_cast<std::int32_t>(*number);
            else
                made.ownerPID = X11Windows::clientProcess(display, *entry->client);
            made.ownerName = classFromProperty(wmClass.get()).value_or("");
            made.types = propertyLongs(type.get(), XCB_ATOM_ATOM).value_or(std::vector<std::uint32_t>{});
        }
        const KnownClient& client =
            entry->known ? *entry->known : known_.insert_or_assign(entry->top, std::move(made)).first->second;

        ListedWindow window;
        window.ownerPID = client.ownerPID;
        window.ownerName = client.ownerName;
        if (entry->overrideRedirect) {
            window.layer = overrideRedirectLayer;
        } else {
            const std::optional<std::vector<std::uint32_t>> types = client.types;
            if (holdsAtom(types, names->typeDesktop))
                window.layer = desktopLayer;
            else if (holdsAtom(types, names->typeNotification))
                window.layer = notificationLayer;
            else if (holdsAtom(types, names->typeDock))
                window.layer = dockLayer;
            else if (holdsAtom(types, names->typeUtility) || holdsAtom(types, names->typeToolbar))
                window.layer = aboveLayer;
            else if (holdsAtom(propertyLongs(state.get(), XCB_ATOM_ATOM), names->stateAbove))
                window.layer = aboveLayer;
            else
                window.layer = 0;
        }
        auto alpha = propertySingle(opacity.get(), XCB_ATOM_CARDINAL);
        if (!alpha) alpha = propertySingle(topOpacity.get(), XCB_ATOM_CARDINAL);
        window.alpha = alpha ? static_cast<double>(*alpha) / 4294967295.0 : 1;
        const xcb_get_geometry_reply_t& geometry = entry->geometry;
        const double border = geometry.border_width;
        window.bounds = {geometry.x / scale, geometry.y / scale, (geometry.width + 2 * border) / scale,
                         (geometry.height + 2 * border) / scale};
        result.push_back(std::move(window));
    }
    return result;
}

} // namespace Platform

} // namespace velmo
