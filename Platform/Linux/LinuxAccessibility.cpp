#include "Platform/Linux/LinuxAccessibility.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <gio/gio.h>
#include <utility>

namespace velmo {

namespace Platform {

namespace {

constexpr const char* nullPath = "/org/a11y/atspi/null";
constexpr const char* rootPath = "/org/a11y/atspi/accessible/root";
constexpr const char* registryName = "org.a11y.atspi.Registry";
constexpr const char* accessibleInterface = "org.a11y.atspi.Accessible";
constexpr const char* textInterface = "org.a11y.atspi.Text";
constexpr const char* componentInterface = "org.a11y.atspi.Component";
constexpr const char* actionInterface = "org.a11y.atspi.Action";
constexpr const char* propertiesInterface = "org.freedesktop.DBus.Properties";
// Screen coordinates.
constexpr guint32 screenCoordinates = 0;

// AT-SPI state numbers used here.
namespace State {
constexpr unsigned active = 1, editable = 7, enabled = 8, focused = 12, sensitive = 24, showing = 25;
}

// Walks for the focus and the menu bar are bounded as every walk of a foreign tree.
constexpr int focusWalkVisits = 300;
constexpr std::chrono::milliseconds focusWalkBudget{150};
constexpr int menuBarVisits = 200;
constexpr int editableAncestorSteps = 4;
constexpr int pointDescentSteps = 32;
constexpr int attributeRunLimit = 10000;
// The processes known to have no application; past it every one is asked about again.
constexpr std::size_t keptProcessesWithoutApplication = 256;
// The connections known to answer a range's rectangle with nothing; past it each is found again.
constexpr std::size_t keptConnectionsAnsweringEmptyRanges = 256;

// The roles are numbered as on the bus.
static_assert(static_cast<std::uint32_t>(AccessibleRole::passwordText) == 40);
static_assert(static_cast<std::uint32_t>(AccessibleRole::terminal) == 60);
static_assert(static_cast<std::uint32_t>(AccessibleRole::entry) == 79);
static_assert(static_cast<std::uint32_t>(AccessibleRole::documentWeb) == 95);
static_assert(static_cast<std::uint32_t>(AccessibleRole::staticText) == 116);
static_assert(static_cast<std::uint32_t>(AccessibleRole::switchButton) == 130);

bool hasState(std::uint64_t states, unsigned state) {
    return (states >> state) & 1u;
}

std::optional<AccessibleElement> elementOf(GVariant* reference) {
    if (!reference || !g_variant_is_of_type(reference, G_VARIANT_TYPE("(so)"))) return std::nullopt;
    const char* bus = nullptr;
    const char* path = nullptr;
    g_variant_get(reference, "(&s&o)", &bus, &path);
    if (!bus || !*bus || !g_dbus_is_name(bus) || std::strcmp(path, nullPath) == 0) return std::nullopt;
    return AccessibleElement{bus, path};
}

// A range's rectangle: the range's own when it has some size, else the span of its first and last
// characters (some toolkits answer ranges with nothing).
std::optional<Rect> spanRect(std::optional<Rect> range, std::optional<Rect> first, std::optional<Rect> last) {
    if (range && (range->width > 0 || range->height > 0)) return range;
    if (!first) return std::nullopt;
    if (!last) return first;
    double minX = std::min(first->minX(), last->minX()), minY = std::min(first->minY(), last->minY());
    double maxX = std::max(first->maxX(), last->maxX()), maxY = std::max(first->maxY(), last->maxY());
    return Rect{minX, minY, maxX - minX, maxY - minY};
}

std::optional<Rect> rectOf(GVariant* extents) {
    if (!extents || !g_variant_is_of_type(extents, G_VARIANT_TYPE("(iiii)"))) return std::nullopt;
    gint32 x = 0, y = 0, width = 0, height = 0;
    g_variant_get(extents, "(iiii)", &x, &y, &width, &height);
    if (width < 0 || height < 0) return std::nullopt;
    return Rect{static_cast<double>(x), static_cast<double>(y), static_cast<double>(width),
                static_cast<double>(height)};
}

// The state bits of a "GetState" answer.
std::optional<std::uint64_t> stateBits(GVariant* reply) {
    if (!reply) return std::nullopt;
    GVariantIter* iter = nullptr;
    guint32 word = 0;
    std::uint64_t bits = 0;
    int index = 0;
    g_variant_get(reply, "(au)", &iter);
    while (g_variant_iter_next(iter, "u", &word)) {
        if (index < 2) bits |= static_cast<std::uint64_t>(word) << (32 * index);
        ++index;
    }
    g_variant_iter_free(iter);
    return bits;
}

// The children a "GetChildren" answer lists, cut at the limit.
std::optional<std::vector<AccessibleElement>> childElements(GVariant* reply) {
    if (!reply) return std::nullopt;
    GVariant* list = g_variant_get_child_value(reply, 0);
    std::vector<AccessibleElement> result;
    gsize count = std::min<gsize>(g_variant_n_children(list), Accessibility::childLimit);
    for (gsize index = 0; index < count; ++index) {
        GVariant* child = g_variant_get_child_value(list, index);
        if (auto element = elementOf(child)) result.push_back(std::move(*element));
        g_variant_unref(child);
    }
    g_variant_unref(list);
    return result;
}

// The element a property's "Get" answer names.
std::optional<AccessibleElement> referencedElement(GVariant* reply) {
    if (!reply) return std::nullopt;
    GVariant* value = nullptr;
    g_variant_get(reply, "(v)", &value);
    auto result = elementOf(value);
    g_variant_unref(value);
    return result;
}

} // namespace

// One D-Bus reply: its value, or why there is none.
struct LinuxAccessibility::Reply {
    // `gone`: the element's connection has left the bus.
    enum class Failure { none, timedOut, unknownMethod, unknownObject, gone, other };
    GVariant* value = nullptr;
    Failure failure = Failure::none;

    Reply() = default;
    Reply(const Reply&) = delete;
    Reply& operator=(const Reply&) = delete;
    Reply(Reply&& other) noexcept : value(std::exchange(other.value, nullptr)), failure(other.failure) {}
    ~Reply() {
        if (value) g_variant_unref(value);
    }
    explicit operator bool() const { return value != nullptr; }

    static Failure failureOf(const GError* error) {
        if (g_error_matches(error, G_IO_ERROR, G_IO_ERROR_TIMED_OUT)) return Failure::timedOut;
        if (g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_METHOD) ||
            g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_INTERFACE))
            return Failure::unknownMethod;
        if (g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_OBJECT)) return Failure::unknownObject;
        if (g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_SERVICE_UNKNOWN) ||
            g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_NAME_HAS_NO_OWNER))
            return Failure::gone;
        return Failure::other;
    }
};

// Questions sent at once, each answered or timed out on its own; `wait` returns when all are. The
// answers come in a context of the batch's own, so that the caller's loop runs nothing meanwhile.
class LinuxAccessibility::Batch {
public:
    explicit Batch(LinuxAccessibility& client) : Batch(client, client.timeout_.load()) {}
    // Each question waits at most `timeout` milliseconds.
    Batch(LinuxAccessibility& client, int timeout)
        : client_(client), context_(g_main_context_new()), timeout_(timeout) {}
    ~Batch() {
        wait();
        g_main_context_unref(context_);
    }
    Batch(const Batch&) = delete;
    Batch& operator=(const Batch&) = delete;

    // Sends the question now; its answer is `reply(index)` once `wait` returned.
    std::size_t ask(const AccessibleElement& element, const char* interface, const char* method,
                    GVariant* parameters, const char* replyType) {
        auto slot = std::make_unique<Slot>();
        slot->batch = this;
        slot->bus = element.bus;
        if (!client_.bus_ || !g_dbus_is_name(element.bus.c_str()) ||
            !g_variant_is_object_path(element.path.c_str())) {
            if (parameters) g_variant_unref(g_variant_ref_sink(parameters));
            slot->reply.failure = Reply::Failure::other;
        } else {
            ++pending_;
            g_main_context_push_thread_default(context_);
            g_dbus_connection_call(client_.bus_, element.bus.c_str(), element.path.c_str(), interface, method,
                                   parameters, replyType ? G_VARIANT_TYPE(replyType) : nullptr,
                                   G_DBUS_CALL_FLAGS_NO_AUTO_START, timeout_, nullptr, &answered, slot.get());
            g_main_context_pop_thread_default(context_);
        }
        slots_.push_back(std::move(slot));
        return slots_.size() - 1;
    }

    void wait() {
        while (pending_ > 0)
            g_main_context_iteration(context_, TRUE);
        for (const auto& slot : slots_) {
            if (slot->reply.failure == Reply::Failure::gone) client_.forget(slot->bus);
        }
    }

    Reply& reply(std::size_t index) { return slots_[index]->reply; }
    bool timedOut() const {
        return std::any_of(slots_.begin(), slots_.end(),
                           [](const auto& slot) { return slot->reply.failure == Reply::Failure::timedOut; });
    }

private:
    struct Slot {
        Batch* batch = nullptr;
        std::string bus;
        Reply reply;
    };

    static void answered(GObject* source, GAsyncResult* result, gpointer data) {
        auto* slot = static_cast<Slot*>(data);
        GError* error = nullptr;
        slot->reply.value = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
        if (error) {
            slot->reply.failure = Reply::failureOf(error);
            g_error_free(error);
        }
        --slot->batch->pending_;
    }

    LinuxAccessibility& client_;
    GMainContext* context_;
    std::vector<std::unique_ptr<Slot>> slots_;
    int timeout_;
    int pending_ = 0;
};

LinuxAccessibility::LinuxAccessibility() : LinuxAccessibility(Options{}) {}

LinuxAccessibility::LinuxAccessibility(Options options) {
    GDBusConnection* session = nullptr;
    if (options.sessionBusAddress) {
        session = g_dbus_connection_new_for_address_sync(
            options.sessionBusAddress->c_str(),
            static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                              G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
            nullptr, nullptr, nullptr);
    } else {
        session = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    }
    if (!session) return;
    int connectTimeout = static_cast<int>(options.connectTimeout.count());
    // Toolkits that start from now on publish their trees; the setting lasts for the session.
    GVariant* enabled = g_dbus_connection_call_sync(
        session, "org.a11y.Bus", "/org/a11y/bus", "org.freedesktop.DBus.Properties", "Set",
        g_variant_new("(ssv)", "org.a11y.Status", "IsEnabled", g_variant_new_boolean(TRUE)), nullptr,
        G_DBUS_CALL_FLAGS_NONE, connectTimeout, nullptr, nullptr);
    if (enabled) g_variant_unref(enabled);
    GVariant* address = g_dbus_connection_call_sync(session, "org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus",
                                                    "GetAddress", nullptr, G_VARIANT_TYPE("(s)"),
                                                    G_DBUS_CALL_FLAGS_NONE, connectTimeout, nullptr, nullptr);
    g_object_unref(session);
    if (!address) return;
    const char* text = nullptr;
    g_variant_get(address, "(&s)", &text);
    bus_ = g_dbus_connection_new_for_address_sync(
        text,
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, nullptr);
    g_variant_unref(address);
    if (!bus_) return;

    // Events arrive in a context of the client's own, whatever the caller's loop does.
    context_ = g_main_context_new();
    loop_ = g_main_loop_new(context_, FALSE);
    g_main_context_push_thread_default(context_);
    auto onSignal = [](GDBusConnection*, const gchar* sender, const gchar* path, const gchar*,
                       const gchar* member, GVariant* parameters, gpointer self) {
        const char* detail = "";
        gint32 detail1 = 0;
        if (g_variant_is_of_type(parameters, G_VARIANT_TYPE_TUPLE) && g_variant_n_children(parameters) >= 2) {
            GVariant* first = g_variant_get_child_value(parameters, 0);
            GVariant* second = g_variant_get_child_value(parameters, 1);
            if (g_variant_is_of_type(first, G_VARIANT_TYPE_STRING))
                detail = g_variant_get_string(first, nullptr);
            if (g_variant_is_of_type(second, G_VARIANT_TYPE_INT32)) detail1 = g_variant_get_int32(second);
            static_cast<LinuxAccessibility*>(self)->noteEvent(sender, path, member, detail, detail1);
            g_variant_unref(first);
            g_variant_unref(second);
        }
    };
    for (const char* member : {"StateChanged", "TextSelectionChanged"}) {
        subscriptions_.push_back(
            g_dbus_connection_signal_subscribe(bus_, nullptr, "org.a11y.atspi.Event.Object", member, nullptr,
                                               nullptr, G_DBUS_SIGNAL_FLAGS_NONE, onSignal, this, nullptr));
    }
    // What is kept of an application goes with its connection, and the list of applications is
    // walked again once the registry's list changes.
    auto onNameOwnerChanged = [](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                                 GVariant* parameters, gpointer self) {
        if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(sss)"))) return;
        const char* name = nullptr;
        const char* oldOwner = nullptr;
        const char* newOwner = nullptr;
        g_variant_get(parameters, "(&s&s&s)", &name, &oldOwner, &newOwner);
        if (*newOwner == '\0') static_cast<LinuxAccessibility*>(self)->forget(name);
    };
    subscriptions_.push_back(g_dbus_connection_signal_subscribe(
        bus_, "org.freedesktop.DBus", "org.freedesktop.DBus", "NameOwnerChanged", "/org/freedesktop/DBus",
        nullptr, G_DBUS_SIGNAL_FLAGS_NONE, onNameOwnerChanged, this, nullptr));
    auto onApplicationsChanged = [](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                                    GVariant*, gpointer self) {
        static_cast<LinuxAccessibility*>(self)->forgetApplications();
    };
    subscriptions_.push_back(g_dbus_connection_signal_subscribe(
        bus_, registryName, "org.a11y.atspi.Event.Object", "ChildrenChanged", rootPath, nullptr,
        G_DBUS_SIGNAL_FLAGS_NONE, onApplicationsChanged, this, nullptr));
    g_main_context_pop_thread_default(context_);
    eventThread_ = std::thread([this] {
        g_main_context_push_thread_default(context_);
        g_main_loop_run(loop_);
        g_main_context_pop_thread_default(context_);
    });

    // Many toolkits send events only to registered listeners.
    for (const char* event : {"object:state-changed:focused", "object:text-selection-changed"}) {
        GVariant* registered = g_dbus_connection_call_sync(
            bus_, registryName, "/org/a11y/atspi/registry", "org.a11y.atspi.Registry", "RegisterEvent",
            g_variant_new("(s)", event), nullptr, G_DBUS_CALL_FLAGS_NONE, connectTimeout, nullptr, nullptr);
        if (registered) g_variant_unref(registered);
    }
}

LinuxAccessibility::~LinuxAccessibility() {
    if (bus_) {
        for (unsigned subscription : subscriptions_)
            g_dbus_connection_signal_unsubscribe(bus_, subscription);
    }
    if (loop_) {
        g_main_loop_quit(loop_);
        if (eventThread_.joinable()) eventThread_.join();
        g_main_loop_unref(loop_);
    }
    if (context_) {
        // Unsubscribed callbacks may still be queued: let them go before the context does.
        while (g_main_context_iteration(context_, FALSE)) {
        }
        g_main_context_unref(context_);
    }
    if (bus_) g_object_unref(bus_);
}

void LinuxAccessibility::noteEvent(const char* sender, const char* path, const char* member,
                                   const char* detail, int detail1) {
    if (!sender || !path) return;
    AccessibleElement element{sender, path};
    MutexLock lock(lock_);
    if (std::strcmp(member, "TextSelectionChanged") == 0) {
        lastSelectionChange_ = element;
    } else if (std::strcmp(member, "StateChanged") == 0 && std::strcmp(detail, "focused") == 0) {
        if (detail1 == 1)
            lastFocused_ = element;
        else if (lastFocused_ == element)
            lastFocused_.reset();
    }
}

LinuxAccessibility::Reply LinuxAccessibility::call(const AccessibleElement& element, const char* interface,
                                                   const char* method, void* parameters,
                                                   const char* replyType) {
    Reply reply;
    auto* arguments = static_cast<GVariant*>(parameters);
    if (!bus_ || !g_dbus_is_name(element.bus.c_str()) || !g_variant_is_object_path(element.path.c_str())) {
        if (arguments) g_variant_unref(g_variant_ref_sink(arguments));
        reply.failure = Reply::Failure::other;
        return reply;
    }
    GError* error = nullptr;
    reply.value =
        g_dbus_connection_call_sync(bus_, element.bus.c_str(), element.path.c_str(), interface, method,
                                    arguments, replyType ? G_VARIANT_TYPE(replyType) : nullptr,
                                    G_DBUS_CALL_FLAGS_NO_AUTO_START, timeout_.load(), nullptr, &error);
    if (error) {
        reply.failure = Reply::failureOf(error);
        g_error_free(error);
        if (reply.failure == Reply::Failure::gone) forget(element.bus);
    }
    return reply;
}

void LinuxAccessibility::forget(const std::string& bus) {
    MutexLock lock(lock_);
    processes_.erase(bus);
    std::erase_if(applications_, [&](const auto& entry) { return entry.second.bus == bus; });
    if (lastFocused_ && lastFocused_->bus == bus) lastFocused_.reset();
    if (lastSelectionChange_ && lastSelectionChange_->bus == bus) lastSelectionChange_.reset();
    emptyRangeAnswers_.erase(bus);
}

void LinuxAccessibility::forgetApplications() {
    MutexLock lock(lock_);
    applications_.clear();
    withoutApplication_.clear();
    ++applicationListChanges_;
}

std::optional<AccessibleElement> LinuxAccessibility::property(const AccessibleElement& element,
                                                              const char* name) {
    auto reply =
        call(element, propertiesInterface, "Get", g_variant_new("(ss)", accessibleInterface, name), "(v)");
    return referencedElement(reply.value);
}

// --- Processes and applications --------------------------------------------------------------

std::optional<std::int32_t> LinuxAccessibility::processIdentifier(const AccessibleElement& element) {
    {
        MutexLock lock(lock_);
        if (auto found = processes_.find(element.bus); found != processes_.end()) return found->second;
    }
    if (!bus_ || !g_dbus_is_name(element.bus.c_str())) return std::nullopt;
    GVariant* reply = g_dbus_connection_call_sync(
        bus_, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
        "GetConnectionUnixProcessID", g_variant_new("(s)", element.bus.c_str()), G_VARIANT_TYPE("(u)"),
        G_DBUS_CALL_FLAGS_NONE, timeout_.load(), nullptr, nullptr);
    if (!reply) return std::nullopt;
    guint32 pid = 0;
    g_variant_get(reply, "(u)", &pid);
    g_variant_unref(reply);
    MutexLock lock(lock_);
    // Unique bus names are never reused, so the answer holds for good; the cache is bounded anyway.
    if (processes_.size() > 4096) processes_.clear();
    processes_[element.bus] = static_cast<std::int32_t>(pid);
    return static_cast<std::int32_t>(pid);
}

std::optional<AccessibleElement> LinuxAccessibility::applicationElement(std::int32_t processIdentifier) {
    if (processIdentifier == 0) return std::nullopt;
    std::uint64_t listChanges = 0;
    {
        MutexLock lock(lock_);
        if (auto found = applications_.find(processIdentifier); found != applications_.end())
            return found->second;
        if (withoutApplication_.contains(processIdentifier)) return std::nullopt;
        listChanges = applicationListChanges_;
    }
    auto applications = children(AccessibleElement{registryName, rootPath});
    if (!applications) return std::nullopt;
    // A list cut at its limit, or an application whose process the bus did not tell, may hold the
    // one asked for.
    bool complete = applications->size() < childLimit;
    for (const auto& application : *applications) {
        const auto process = this->processIdentifier(application);
        if (process == processIdentifier) {
            MutexLock lock(lock_);
            applications_[processIdentifier] = application;
            return application;
        }
        if (!process) complete = false;
    }
    if (!complete) return std::nullopt;
    MutexLock lock(lock_);
    if (applicationListChanges_ == listChanges) {
        if (withoutApplication_.size() >= keptProcessesWithoutApplication) withoutApplication_.clear();
        withoutApplication_.insert(processIdentifier);
    }
    return std::nullopt;
}

std::optional<AccessibleElement> LinuxAccessibility::focusedElement(std::int32_t frontProcess) {
    std::optional<AccessibleElement> selection, focus;
    {
        MutexLock lock(lock_);
        selection = lastSelectionChange_;
        focus = lastFocused_;
    }
    if (frontProcess == 0) return focus ? focus : selection;
    // Some toolkits keep "focused" on documents that are hidden: where the front process changed
    // a selection last, that element is the one the user works in.
    if (selection && processIdentifier(*selection) == frontProcess) return selection;
    if (focus && processIdentifier(*focus) == frontProcess) return focus;
    return walkForFocus(frontProcess);
}

std::optional<AccessibleElement> LinuxAccessibility::walkForFocus(std::int32_t processIdentifier) {
    auto application = applicationElement(processIdentifier);
    if (!application) return std::nullopt;
    auto window = focusedWindow(*application);
    if (!window) return std::nullopt;
    auto deadline = std::chrono::steady_clock::now() + focusWalkBudget;
    int visits = 0;
    std::vector<AccessibleElement> pending{*window};
    while (!pending.empty() && visits < focusWalkVisits && std::chrono::steady_clock::now() < deadline) {
        AccessibleElement element = pending.back();
        pending.pop_back();
        ++visits;
        // An element's states and children go out together: one round trip a visit.
        Batch batch(*this);
        std::size_t states = batch.ask(element, accessibleInterface, "GetState", nullptr, "(au)");
        std::size_t children = batch.ask(element, accessibleInterface, "GetChildren", nullptr, "(a(so))");
        batch.wait();
        auto bits = stateBits(batch.reply(states).value);
        if (bits && hasState(*bits, State::focused)) {
            // Focus events keep this up to date from now on; until the next one the walk is not
            // needed again.
            MutexLock lock(lock_);
            if (!lastFocused_) lastFocused_ = element;
            return element;
        }
        if (auto list = childElements(batch.reply(children).value)) {
            for (auto child = list->rbegin(); child != list->rend(); ++child)
                pending.push_back(*child);
        }
    }
    return std::nullopt;
}

// --- Element attributes ----------------------------------------------------------------------

std::optional<AccessibleRole> LinuxAccessibility::role(const AccessibleElement& element) {
    auto reply = call(element, accessibleInterface, "GetRole", nullptr, "(u)");
    if (!reply) return std::nullopt;
    guint32 role = 0;
    g_variant_get(reply.value, "(u)", &role);
    return AccessibleRoles::fromNumber(role);
}

std::optional<std::uint64_t> LinuxAccessibility::states(const AccessibleElement& element) {
    auto reply = call(element, accessibleInterface, "GetState", nullptr, "(au)");
    return stateBits(reply.value);
}

std::optional<std::string> LinuxAccessibility::name(const AccessibleElement& element) {
    auto reply = call(element, "org.freedesktop.DBus.Properties", "Get",
                      g_variant_new("(ss)", accessibleInterface, "Name"), "(v)");
    if (!reply) return std::nullopt;
    GVariant* value = nullptr;
    g_variant_get(reply.value, "(v)", &value);
    std::optional<std::string> name;
    if (g_variant_is_of_type(value, G_VARIANT_TYPE_STRING)) name = g_variant_get_string(value, nullptr);
    g_variant_unref(value);
    return name;
}

std::optional<AccessibleElement> LinuxAccessibility::parent(const AccessibleElement& element) {
    return property(element, "Parent");
}

std::optional<std::vector<AccessibleElement>> LinuxAccessibility::children(const AccessibleElement& element) {
    auto reply = call(element, accessibleInterface, "GetChildren", nullptr, "(a(so))");
    return childElements(reply.value);
}

std::optional<Rect> LinuxAccessibility::frame(const AccessibleElement& element) {
    auto reply =
        call(element, componentInterface, "GetExtents", g_variant_new("(u)", screenCoordinates), "((iiii))");
    if (!reply) return std::nullopt;
    GVariant* extents = g_variant_get_child_value(reply.value, 0);
    auto rect = rectOf(extents);
    g_variant_unref(extents);
    return rect;
}

bool LinuxAccessibility::isFocused(const AccessibleElement& element) {
    auto bits = states(element);
    return bits && hasState(*bits, State::focused);
}

std::optional<bool> LinuxAccessibility::isValueSettable(const AccessibleElement& element) {
    auto bits = states(element);
    if (!bits) return std::nullopt;
    return hasState(*bits, State::editable);
}

std::optional<bool> LinuxAccessibility::hasEditableAncestor(const AccessibleElement& element) {
    // Each ancestor's states go out with the question for its own parent: one round trip a step.
    auto next = parent(element);
    for (int step = 0; step < editableAncestorSteps && next; ++step) {
        Batch batch(*this);
        std::size_t states = batch.ask(*next, accessibleInterface, "GetState", nullptr, "(au)");
        std::optional<std::size_t> up;
        if (step + 1 < editableAncestorSteps)
            up = batch.ask(*next, propertiesInterface, "Get",
                           g_variant_new("(ss)", accessibleInterface, "Parent"), "(v)");
        batch.wait();
        auto bits = stateBits(batch.reply(states).value);
        if (bits && hasState(*bits, State::editable)) return true;
        next = up ? referencedElement(batch.reply(*up).value) : std::nullopt;
    }
    return false;
}

std::optional<bool> LinuxAccessibility::isEnabled(const AccessibleElement& element) {
    auto bits = states(element);
    if (!bits) return std::nullopt;
    return hasState(*bits, State::enabled) || hasState(*bits, State::sensitive);
}

std::optional<bool> LinuxAccessibility::isShowing(const AccessibleElement& element) {
    auto bits = states(element);
    if (!bits) return std::nullopt;
    return hasState(*bits, State::showing);
}

// --- Text ------------------------------------------------------------------------------------

std::optional<TextSpan> LinuxAccessibility::selectedRange(const AccessibleElement& element) {
    auto count = call(element, textInterface, "GetNSelections", nullptr, "(i)");
    if (!count) return std::nullopt;
    gint32 selections = 0;
    g_variant_get(count.value, "(i)", &selections);
    if (selections > 0) {
        auto reply = call(element, textInterface, "GetSelection", g_variant_new("(i)", 0), "(ii)");
        if (!reply) return std::nullopt;
        gint32 start = 0, end = 0;
        g_variant_get(reply.value, "(ii)", &start, &end);
        if (start < 0 || end < 0) return std::nullopt;
        return TextSpan{std::min(start, end), std::max(start, end)};
    }
    auto caret = call(element, "org.freedesktop.DBus.Properties", "Get",
                      g_variant_new("(ss)", textInterface, "CaretOffset"), "(v)");
    if (!caret) return std::nullopt;
    GVariant* value = nullptr;
    g_variant_get(caret.value, "(v)", &value);
    std::optional<TextSpan> span;
    if (g_variant_is_of_type(value, G_VARIANT_TYPE_INT32) && g_variant_get_int32(value) >= 0)
        span = TextSpan{g_variant_get_int32(value), g_variant_get_int32(value)};
    g_variant_unref(value);
    return span;
}

std::optional<std::string> LinuxAccessibility::text(const AccessibleElement& element, TextSpan span) {
    if (span.start < 0 || span.end < span.start) return std::nullopt;
    auto reply = call(element, textInterface, "GetText", g_variant_new("(ii)", span.start, span.end), "(s)");
    if (!reply) return std::nullopt;
    const char* text = nullptr;
    g_variant_get(reply.value, "(&s)", &text);
    return std::string(text);
}

std::optional<Rect> LinuxAccessibility::bounds(const AccessibleElement& element, TextSpan span) {
    Batch batch(*this);
    auto ask = [&](const char* method, GVariant* parameters) {
        return batch.ask(element, textInterface, method, parameters, "(iiii)");
    };
    std::size_t range =
        ask("GetRangeExtents", g_variant_new("(iiu)", span.start, span.end, screenCoordinates));
    std::size_t first = ask("GetCharacterExtents", g_variant_new("(iu)", span.start, screenCoordinates));
    std::optional<std::size_t> last;
    if (span.end - 1 > span.start)
        last = ask("GetCharacterExtents", g_variant_new("(iu)", span.end - 1, screenCoordinates));
    batch.wait();
    auto rect = [&](std::size_t index) { return rectOf(batch.reply(index).value); };
    auto firstRect = rect(first);
    return spanRect(rect(range), firstRect, last ? rect(*last) : firstRect);
}

TextSnapshot LinuxAccessibility::textSnapshot(const AccessibleElement& element) {
    // Each question costs the application a turn of its loop, and each batch a round trip: what
    // decides nothing is not asked. The frame decides only where no text is selected, the caret only
    // where there is no selection, and the characters' rectangles only where the range's own comes
    // back empty (asked with it for the connections known to answer so).
    TextSnapshot snapshot;
    const auto late = [] {
        TextSnapshot late;
        late.timedOut = true;
        return late;
    };
    // The batches together take no longer than two time-outs, as two batches always could.
    const auto timeout = std::chrono::milliseconds(timeout_.load());
    const auto deadline = std::chrono::steady_clock::now() + 2 * timeout;
    const auto batchTimeout = [&]() -> std::optional<int> {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return std::nullopt;
        return static_cast<int>(std::min(left, timeout).count());
    };

    Batch first(*this, static_cast<int>(timeout.count()));
    std::size_t role = first.ask(element, accessibleInterface, "GetRole", nullptr, "(u)");
    std::size_t states = first.ask(element, accessibleInterface, "GetState", nullptr, "(au)");
    std::size_t count = first.ask(element, textInterface, "GetNSelections", nullptr, "(i)");
    std::size_t selection =
        first.ask(element, textInterface, "GetSelection", g_variant_new("(i)", 0), "(ii)");
    first.wait();
    if (first.timedOut()) return late();
    if (auto& reply = first.reply(role)) {
        guint32 number = 0;
        g_variant_get(reply.value, "(u)", &number);
        snapshot.role = AccessibleRoles::fromNumber(number);
    }
    if (auto& reply = first.reply(states)) {
        GVariantIter* iter = nullptr;
        guint32 word = 0;
        g_variant_get(reply.value, "(au)", &iter);
        // The editable state lies in the first word.
        if (g_variant_iter_next(iter, "u", &word)) snapshot.valueSettable = hasState(word, State::editable);
        g_variant_iter_free(iter);
    }
    bool askCaret = false;
    if (auto& reply = first.reply(count)) {
        gint32 selections = 0;
        g_variant_get(reply.value, "(i)", &selections);
        if (selections > 0) {
            if (auto& span = first.reply(selection)) {
                gint32 start = 0, end = 0;
                g_variant_get(span.value, "(ii)", &start, &end);
                if (start >= 0 && end >= 0)
                    snapshot.range = TextSpan{std::min(start, end), std::max(start, end)};
            }
        } else {
            askCaret = true;
        }
    }
    // A password field's text is never read.
    if (snapshot.role == AccessibleRole::passwordText) return snapshot;

    bool frameAsked = false;
    const auto readFrame = [&](Batch& batch, std::size_t index) {
        frameAsked = true;
        if (auto& reply = batch.reply(index)) {
            GVariant* extents = g_variant_get_child_value(reply.value, 0);
            snapshot.frame = rectOf(extents);
            g_variant_unref(extents);
        }
    };
    const auto askFrame = [&](Batch& batch) {
        return batch.ask(element, componentInterface, "GetExtents", g_variant_new("(u)", screenCoordinates),
                         "((iiii))");
    };
    if (!snapshot.range) {
        auto limit = batchTimeout();
        if (!limit) return late();
        Batch second(*this, *limit);
        std::optional<std::size_t> caret;
        if (askCaret)
            caret = second.ask(element, propertiesInterface, "Get",
                               g_variant_new("(ss)", textInterface, "CaretOffset"), "(v)");
        std::size_t frame = askFrame(second);
        second.wait();
        if (second.timedOut()) return late();
        readFrame(second, frame);
        if (caret) {
            if (auto& offset = second.reply(*caret)) {
                GVariant* value = nullptr;
                g_variant_get(offset.value, "(v)", &value);
                if (g_variant_is_of_type(value, G_VARIANT_TYPE_INT32) && g_variant_get_int32(value) >= 0)
                    snapshot.range = TextSpan{g_variant_get_int32(value), g_variant_get_int32(value)};
                g_variant_unref(value);
            }
        }
        if (!snapshot.range) return snapshot;
    }

    // Then the range's text and rectangle, together.
    const TextSpan span = *snapshot.range;
    bool withCharacters = span.length() == 0;
    if (!withCharacters) {
        MutexLock lock(lock_);
        withCharacters = emptyRangeAnswers_.contains(element.bus);
    }
    struct Characters {
        std::size_t first;
        std::optional<std::size_t> last;
    };
    const auto askCharacters = [&](Batch& batch) {
        Characters asked;
        asked.first = batch.ask(element, textInterface, "GetCharacterExtents",
                                g_variant_new("(iu)", span.start, screenCoordinates), "(iiii)");
        if (span.end - 1 > span.start)
            asked.last = batch.ask(element, textInterface, "GetCharacterExtents",
                                   g_variant_new("(iu)", span.end - 1, screenCoordinates), "(iiii)");
        return asked;
    };
    const auto charactersRect = [](Batch& batch, const Characters& asked) {
        auto firstRect = rectOf(batch.reply(asked.first).value);
        return spanRect(std::nullopt, firstRect,
                        asked.last ? rectOf(batch.reply(*asked.last).value) : firstRect);
    };

    auto limit = batchTimeout();
    if (!limit) return late();
    Batch second(*this, *limit);
    std::optional<std::size_t> text;
    if (span.length() > 0)
        text =
            second.ask(element, textInterface, "GetText", g_variant_new("(ii)", span.start, span.end), "(s)");
    std::size_t range = second.ask(element, textInterface, "GetRangeExtents",
                                   g_variant_new("(iiu)", span.start, span.end, screenCoordinates), "(iiii)");
    std::optional<Characters> characters;
    if (withCharacters) characters = askCharacters(second);
    second.wait();
    if (second.timedOut()) return late();
    if (text) {
        if (auto& reply = second.reply(*text)) {
            const char* value = nullptr;
            g_variant_get(reply.value, "(&s)", &value);
            snapshot.text = std::string(value);
        }
    }
    auto rangeRect = spanRect(rectOf(second.reply(range).value), std::nullopt, std::nullopt);
    if (rangeRect)
        snapshot.bounds = rangeRect;
    else if (characters)
        snapshot.bounds = charactersRect(second, *characters);

    // What the range's rectangle or the text left open.
    const bool needCharacters = !rangeRect && !characters;
    const bool needFrame = !frameAsked && snapshot.text.value_or(std::string()).empty();
    if (!needCharacters && !needFrame) return snapshot;
    if (needCharacters) {
        MutexLock lock(lock_);
        if (emptyRangeAnswers_.size() >= keptConnectionsAnsweringEmptyRanges) emptyRangeAnswers_.clear();
        emptyRangeAnswers_.insert(element.bus);
    }
    limit = batchTimeout();
    if (!limit) return late();
    Batch third(*this, *limit);
    if (needCharacters) characters = askCharacters(third);
    std::optional<std::size_t> frame;
    if (needFrame) frame = askFrame(third);
    third.wait();
    if (third.timedOut()) return late();
    if (needCharacters) snapshot.bounds = charactersRect(third, *characters);
    if (frame) readFrame(third, *frame);
    return snapshot;
}

std::optional<std::vector<AttributeRun>> LinuxAccessibility::attributeRuns(const AccessibleElement& element,
                                                                           TextSpan span) {
    if (span.start < 0 || span.end <= span.start) return std::nullopt;
    std::vector<AttributeRun> runs;
    gint32 offset = span.start;
    while (offset < span.end && static_cast<int>(runs.size()) < attributeRunLimit) {
        auto reply = call(element, textInterface, "GetAttributeRun", g_variant_new("(ib)", offset, FALSE),
                          "(a{ss}ii)");
        if (!reply) return runs.empty() ? std::nullopt : std::optional(runs);
        GVariantIter* iter = nullptr;
        gint32 runStart = 0, runEnd = 0;
        g_variant_get(reply.value, "(a{ss}ii)", &iter, &runStart, &runEnd);
        AttributeRun run;
        const char* key = nullptr;
        const char* value = nullptr;
        while (g_variant_iter_loop(iter, "{&s&s}", &key, &value))
            run.attributes[key] = value;
        g_variant_iter_free(iter);
        // A run that does not move on would loop for ever: the rest counts as one run.
        gint32 end = runEnd > offset ? std::min(runEnd, span.end) : span.end;
        auto piece = text(element, TextSpan{offset, end});
        if (!piece) return std::nullopt;
        run.text = std::move(*piece);
        runs.push_back(std::move(run));
        offset = end;
    }
    return runs;
}

std::optional<std::map<std::string, std::string>>
LinuxAccessibility::documentAttributes(const AccessibleElement& element) {
    auto reply = call(element, "org.a11y.atspi.Document", "GetAttributes", nullptr, "(a{ss})");
    if (!reply) return std::nullopt;
    std::map<std::string, std::string> attributes;
    GVariantIter* iter = nullptr;
    const char* key = nullptr;
    const char* value = nullptr;
    g_variant_get(reply.value, "(a{ss})", &iter);
    while (g_variant_iter_loop(iter, "{&s&s}", &key, &value))
        attributes[key] = value;
    g_variant_iter_free(iter);
    return attributes;
}

// --- Windows, points and menus ---------------------------------------------------------------

std::optional<AccessibleElement> LinuxAccessibility::focusedWindow(const AccessibleElement& application) {
    auto windows = children(application);
    if (!windows || windows->empty()) return std::nullopt;
    for (const auto& window : *windows) {
        auto bits = states(window);
        if (bits && hasState(*bits, State::active)) return window;
    }
    return windows->front();
}

std::optional<AccessibleElement> LinuxAccessibility::elementAtPoint(const AccessibleElement& root,
                                                                    Point point) {
    // An application answers no point itself: its windows do.
    std::optional<AccessibleElement> current;
    if (auto windows = children(root)) {
        for (const auto& window : *windows) {
            auto rect = frame(window);
            if (rect && rect->contains(point)) {
                current = window;
                break;
            }
        }
    }
    if (!current) return std::nullopt;
    auto x = static_cast<gint32>(point.x), y = static_cast<gint32>(point.y);
    for (int step = 0; step < pointDescentSteps; ++step) {
        auto reply = call(*current, componentInterface, "GetAccessibleAtPoint",
                          g_variant_new("(iiu)", x, y, screenCoordinates), "((so))");
        if (!reply) break;
        GVariant* reference = g_variant_get_child_value(reply.value, 0);
        auto next = elementOf(reference);
        g_variant_unref(reference);
        if (!next || *next == *current) break;
        current = next;
    }
    // A text view answers with its viewport: the view is the element the user means.
    if (role(*current) == AccessibleRole::viewport) {
        if (auto up = parent(*current)) {
            auto upRole = role(*up);
            if (upRole == AccessibleRole::entry || upRole == AccessibleRole::text ||
                upRole == AccessibleRole::passwordText)
                return up;
        }
    }
    return current;
}

std::optional<AccessibleElement> LinuxAccessibility::menuBar(const AccessibleElement& application) {
    auto window = focusedWindow(application);
    if (!window) return std::nullopt;
    int visits = 0;
    std::vector<AccessibleElement> pending{*window};
    while (!pending.empty() && visits < menuBarVisits) {
        AccessibleElement element = pending.back();
        pending.pop_back();
        ++visits;
        auto raw = role(element);
        if (raw == AccessibleRole::menuBar) return element;
        // Menus hold no menu bar.
        if (raw == AccessibleRole::menu || raw == AccessibleRole::popupMenu ||
            raw == AccessibleRole::comboBox)
            continue;
        if (auto list = children(element)) {
            for (auto child = list->rbegin(); child != list->rend(); ++child)
                pending.push_back(*child);
        }
    }
    return std::nullopt;
}

std::optional<MenuShortcut> LinuxAccessibility::parseKeyBinding(std::string_view binding) {
    // GTK writes "mnemonic;path;accelerator": the accelerator is the last part that is not empty.
    std::string_view accelerator;
    std::size_t start = 0;
    for (;;) {
        auto end = binding.find(';', start);
        auto part =
            binding.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        if (!part.empty()) accelerator = part;
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    if (accelerator.empty()) return std::nullopt;
    bool command = false;
    int modifiers = 0;
    auto addModifier = [&](std::string_view word) {
        std::string lower;
        for (char c : word)
            lower += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
        if (lower == "ctrl" || lower == "control" || lower == "primary")
            command = true;
        else if (lower == "shift")
            modifiers |= 1;
        else if (lower == "alt" || lower == "meta" || lower == "mod1")
            modifiers |= 2;
        else
            return false;
        return true;
    };
    std::string_view key;
    if (accelerator.front() == '<') {
        std::string_view rest = accelerator;
        while (!rest.empty() && rest.front() == '<') {
            auto close = rest.find('>');
            if (close == std::string_view::npos) return std::nullopt;
            if (!addModifier(rest.substr(1, close - 1))) return std::nullopt;
            rest.remove_prefix(close + 1);
        }
        key = rest;
    } else {
        // "Ctrl+Shift+Z"; "Ctrl++" ends in the plus key itself.
        std::string_view rest = accelerator;
        for (;;) {
            auto plus = rest.find('+');
            if (plus == std::string_view::npos || plus + 1 >= rest.size()) break;
            if (!addModifier(rest.substr(0, plus))) return std::nullopt;
            rest.remove_prefix(plus + 1);
        }
        key = rest;
    }
    if (key.empty()) return std::nullopt;
    if (!command) modifiers |= 8;
    std::string character(key);
    if (character.size() == 1 && character[0] >= 'a' && character[0] <= 'z')
        character[0] = character[0] - 'a' + 'A';
    return MenuShortcut{character, modifiers};
}

std::optional<MenuShortcut> LinuxAccessibility::menuShortcut(const AccessibleElement& item) {
    auto reply = call(item, actionInterface, "GetKeyBinding", g_variant_new("(i)", 0), "(s)");
    if (!reply) return std::nullopt;
    const char* binding = nullptr;
    g_variant_get(reply.value, "(&s)", &binding);
    return parseKeyBinding(binding);
}

PressOutcome LinuxAccessibility::press(const AccessibleElement& element) {
    auto reply = call(element, actionInterface, "DoAction", g_variant_new("(i)", 0), "(b)");
    if (reply) {
        gboolean done = FALSE;
        g_variant_get(reply.value, "(b)", &done);
        return done ? PressOutcome::pressed : PressOutcome::failed;
    }
    switch (reply.failure) {
    case Reply::Failure::timedOut:
        return PressOutcome::timedOut;
    case Reply::Failure::unknownMethod:
        return PressOutcome::unsupported;
    case Reply::Failure::unknownObject:
    case Reply::Failure::gone:
        return PressOutcome::invalidElement;
    case Reply::Failure::none:
    case Reply::Failure::other:
        break;
    }
    return PressOutcome::failed;
}

} // namespace Platform

} // namespace velmo
