/*
 * `start` connects to the bus, exports the watcher object, takes the name and then starts a thread
 * that runs a GLib main loop. Registrations and property reads are served on that thread, while
 * `menu` and `click` make blocking calls from the caller's thread. The two sides share `items_`,
 * guarded by `lock_`, and `changed_` wakes a waiting test when an item is added. A test normally
 * waits for an item first and then passes its service name to `menu` or `click`. Destruction stops
 * the loop and joins the thread before it releases what the handlers use.
 */
#pragma once

// A stand-in for the desktop's tray host on a private session bus: it owns the status-notifier
// watcher's name, says a host is registered, and records each item that registers (with the
// moment it did). It also reads an item's menu over the menu protocol and clicks its entries.
// Its bus work runs on a thread of its own; the test's thread waits on what it records.

#include <chrono>
#include <condition_variable>
#include <gio/gio.h>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace velmo {

class StandInTrayWatcher {
public:
    // `service` is the bus name that `menu` and `click` take. The time is from the steady clock,
    // so it can be compared with a test's own steady readings.
    struct Registration {
        std::string service;
        std::chrono::steady_clock::time_point at;
    };
    // The defaults stand for properties an item leaves out: the menu protocol treats an entry as
    // visible and enabled unless told otherwise. `toggleState` stays empty when none was sent,
    // which differs from a sent 0.
    struct MenuEntry {
        int id = 0;
        std::string label;
        std::string type;
        bool visible = true;
        bool enabled = true;
        std::optional<int> toggleState;
        std::string shortcut;
        std::vector<MenuEntry> children;
    };

    // The watcher on the bus at `address`, or nothing with the reason in `whyNot`.
    static std::unique_ptr<StandInTrayWatcher> start(const std::string& address, std::string& whyNot) {
        // Owned from the start, so each early return below destroys the half-built watcher; the
        // destructor therefore tests each handle before it releases it.
        std::unique_ptr<StandInTrayWatcher> watcher(new StandInTrayWatcher());
        GError* error = nullptr;
        watcher->connection_ = g_dbus_connection_new_for_address_sync(
            address.c_str(),
            GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                 G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
            nullptr, nullptr, &error);
        if (!watcher->connection_) {
            whyNot = std::string("no session bus connection: ") + (error ? error->message : "");
            if (error) g_error_free(error);
            return nullptr;
        }
        // An empty reason means success, so `whyNot` is also cleared when the watcher starts.
        whyNot = watcher->publish();
        if (!whyNot.empty()) return nullptr;
        return watcher;
    }

    ~StandInTrayWatcher() {
        if (loop_) {
            // Quit from inside the loop: a quit asked before the thread has started running the
            // loop would be lost, and the join would wait for ever.
            GSource* quit = g_idle_source_new();
            g_source_set_callback(
                quit,
                [](gpointer loop) {
                    g_main_loop_quit(static_cast<GMainLoop*>(loop));
                    return gboolean(G_SOURCE_REMOVE);
                },
                loop_, nullptr);
            // Once attached, the source is held by the context, so the local reference can be
            // dropped at once. If the loop has not started yet, the source waits there and fires
            // on its first turn.
            g_source_attach(quit, context_);
            g_source_unref(quit);
            // The thread uses the loop and the context until it ends, so both are released after
            // the join. From here no handler can run with this object as its data.
            if (thread_.joinable()) thread_.join();
            g_main_loop_unref(loop_);
        }
        if (connection_) {
            // 0 is GLib's mark for no registration, as when `publish` failed before that step.
            if (objectID_) g_dbus_connection_unregister_object(connection_, objectID_);
            g_object_unref(connection_);
        }
        if (info_) g_dbus_node_info_unref(info_);
        if (context_) g_main_context_unref(context_);
    }
    StandInTrayWatcher(const StandInTrayWatcher&) = delete;
    StandInTrayWatcher& operator=(const StandInTrayWatcher&) = delete;

    // The registration number `index` (the first is 0), waiting up to `limit` for it.
    std::optional<Registration> waitForItem(std::chrono::milliseconds limit, std::size_t index = 0) {
        std::unique_lock<std::mutex> lock(lock_);
        // The condition is checked before waiting, so an item already recorded returns at once.
        // Index 1 needs two registrations; an item that registers twice counts twice.
        if (!changed_.wait_for(lock, limit, [&] { return items_.size() > index; })) return std::nullopt;
        return items_[index];
    }

    // The item's menu as a tray shows it: told that it is about to open, then read; its entries
    // below the root, with their children.
    std::optional<std::vector<MenuEntry>> menu(const std::string& service) {
        auto path = menuPath(service);
        if (!path) return std::nullopt;
        // The reply is dropped and a failure is passed over: the layout is read in either case.
        if (GVariant* opened =
                call(service, *path, "com.canonical.dbusmenu", "AboutToShow", g_variant_new("(i)", 0)))
            g_variant_unref(opened);
        // Parent 0 is the root, depth -1 asks for the whole tree, and the empty name list asks for
        // all properties.
        GVariant* reply = call(service, *path, "com.canonical.dbusmenu", "GetLayout",
                               g_variant_new("(ii@as)", 0, -1, g_variant_new_strv(nullptr, 0)));
        if (!reply) return std::nullopt;
        // The reply is a revision number followed by the layout, so the tree is child 1.
        GVariant* layout = g_variant_get_child_value(reply, 1);
        MenuEntry root = entry(layout);
        g_variant_unref(layout);
        g_variant_unref(reply);
        return root.children;
    }

    // Chooses the entry as a click does.
    bool click(const std::string& service, int id) {
        auto path = menuPath(service);
        if (!path) return false;
        // True means that the item replied to the event, not that its action has finished. The
        // call blocks until that reply or the timeout.
        GVariant* reply = call(service, *path, "com.canonical.dbusmenu", "Event",
                               g_variant_new("(isvu)", id, "clicked", g_variant_new_int32(0), 0u));
        if (!reply) return false;
        g_variant_unref(reply);
        return true;
    }

private:
    StandInTrayWatcher() = default;

    static constexpr const char* introspection =
        "<node><interface name='org.kde.StatusNotifierWatcher'>"
        "<method name='RegisterStatusNotifierItem'><arg type='s' direction='in'/></method>"
        "<method name='RegisterStatusNotifierHost'><arg type='s' direction='in'/></method>"
        "<property name='RegisteredStatusNotifierItems' type='as' access='read'/>"
        "<property name='IsStatusNotifierHostRegistered' type='b' access='read'/>"
        "<property name='ProtocolVersion' type='i' access='read'/>"
        "<signal name='StatusNotifierItemRegistered'><arg type='s'/></signal>"
        "<signal name='StatusNotifierItemUnregistered'><arg type='s'/></signal>"
        "<signal name='StatusNotifierHostRegistered'/>"
        "</interface></node>";

    // Returns the reason for a failure, or an empty string once the thread has been started. The
    // object is exported before the name is requested, so whoever sees the name appear finds the
    // object behind it.
    std::string publish() {
        info_ = g_dbus_node_info_new_for_xml(introspection, nullptr);
        if (!info_) return "the watcher's interface does not parse";
        context_ = g_main_context_new();
        // GLib delivers an exported object's calls on the context that is the thread's default at
        // registration. Pushing `context_` around it sends them to the loop's thread; without this
        // they would go to the caller's default context.
        g_main_context_push_thread_default(context_);
        static const GDBusInterfaceVTable vtable = {
            &StandInTrayWatcher::methodCall, &StandInTrayWatcher::property, nullptr, {}};
        objectID_ = g_dbus_connection_register_object(connection_, "/StatusNotifierWatcher",
                                                      info_->interfaces[0], &vtable, this, nullptr, nullptr);
        g_main_context_pop_thread_default(context_);
        if (!objectID_) return "the watcher's object cannot be registered";
        // The name is taken before anything else can look for it.
        GVariant* owned = g_dbus_connection_call_sync(
            connection_, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
            "RequestName", g_variant_new("(su)", "org.kde.StatusNotifierWatcher", 4u), G_VARIANT_TYPE("(u)"),
            G_DBUS_CALL_FLAGS_NONE, 10000, nullptr, nullptr);
        if (!owned) return "the watcher's name cannot be owned";
        guint32 result = 0;
        g_variant_get(owned, "(u)", &result);
        g_variant_unref(owned);
        if (result != 1) return "another watcher holds the name";
        // Created last, after each step that can fail, so in the destructor a set `loop_` means
        // there is a thread to stop. Calls that arrived before this wait in the context until the
        // loop runs.
        loop_ = g_main_loop_new(context_, FALSE);
        thread_ = std::thread([this] {
            g_main_context_push_thread_default(context_);
            g_main_loop_run(loop_);
            g_main_context_pop_thread_default(context_);
        });
        return {};
    }

    static void methodCall(GDBusConnection*, const gchar* sender, const gchar*, const gchar*,
                           const gchar* method, GVariant* parameters, GDBusMethodInvocation* invocation,
                           gpointer data) {
        // Runs on the loop's thread. Registering a host needs no record, so it falls through to
        // the same empty reply; each call must be answered, or its caller would wait until its
        // timeout.
        auto* self = static_cast<StandInTrayWatcher*>(data);
        if (std::string(method) == "RegisterStatusNotifierItem") {
            const gchar* service = nullptr;
            // The text is borrowed from `parameters`, so it is copied into `name` before it is
            // kept.
            g_variant_get(parameters, "(&s)", &service);
            // An item may name itself by path only; then its sender is the service.
            std::string name = service && service[0] != '/' ? service : sender;
            {
                std::lock_guard<std::mutex> guard(self->lock_);
                self->items_.push_back({name, std::chrono::steady_clock::now()});
            }
            self->changed_.notify_all();
        }
        g_dbus_method_invocation_return_value(invocation, nullptr);
    }

    static GVariant* property(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* name,
                              GError**, gpointer data) {
        auto* self = static_cast<StandInTrayWatcher*>(data);
        std::string property = name;
        if (property == "IsStatusNotifierHostRegistered") return g_variant_new_boolean(TRUE);
        if (property == "ProtocolVersion") return g_variant_new_int32(0);
        // The remaining property is the list of items. These pointers borrow from `items_`, so the
        // lock is held until the variant has copied the strings; a registration in between could
        // move them.
        std::vector<const gchar*> names;
        std::lock_guard<std::mutex> guard(self->lock_);
        for (const auto& item : self->items_)
            names.push_back(item.service.c_str());
        // The count is passed because the vector has no closing null pointer.
        return g_variant_new_strv(names.data(), static_cast<gssize>(names.size()));
    }

    GVariant* call(const std::string& service, const std::string& path, const char* interface,
                   const char* method, GVariant* parameters) {
        // Blocks for up to 10 seconds and returns null on an error or timeout. A reply belongs to
        // the caller, who must release it; floating `parameters` are consumed by the call.
        return g_dbus_connection_call_sync(connection_, service.c_str(), path.c_str(), interface, method,
                                           parameters, nullptr, G_DBUS_CALL_FLAGS_NONE, 10000, nullptr,
                                           nullptr);
    }

    std::optional<std::string> menuPath(const std::string& service) {
        // The item is asked at the standard path "/StatusNotifierItem", whatever path it gave when
        // it registered.
        GVariant* reply = call(service, "/StatusNotifierItem", "org.freedesktop.DBus.Properties", "Get",
                               g_variant_new("(ss)", "org.kde.StatusNotifierItem", "Menu"));
        if (!reply) return std::nullopt;
        GVariant* boxed = nullptr;
        // The reply wraps the value in a variant; "v" takes it out as a new reference, released
        // apart from the reply.
        g_variant_get(reply, "(v)", &boxed);
        std::string path = g_variant_get_string(boxed, nullptr);
        g_variant_unref(boxed);
        g_variant_unref(reply);
        return path;
    }

    // One "(ia{sv}av)" layout node.
    static MenuEntry entry(GVariant* node) {
        MenuEntry result;
        GVariant* properties = nullptr;
        GVariant* children = nullptr;
        // The "@" forms hand out the two containers as new references, which are released once
        // each has been walked.
        g_variant_get(node, "(i@a{sv}@av)", &result.id, &properties, &children);
        GVariantIter iter;
        const gchar* key = nullptr;
        GVariant* value = nullptr;
        g_variant_iter_init(&iter, properties);
        while (g_variant_iter_next(&iter, "{&sv}", &key, &value)) {
            std::string name = key;
            // Each property counts only when it has the expected type; otherwise the default
            // stays, as reading a variant as the wrong type is an error in GLib.
            if (name == "label" && g_variant_is_of_type(value, G_VARIANT_TYPE_STRING))
                result.label = g_variant_get_string(value, nullptr);
            else if (name == "type" && g_variant_is_of_type(value, G_VARIANT_TYPE_STRING))
                result.type = g_variant_get_string(value, nullptr);
            else if (name == "visible" && g_variant_is_of_type(value, G_VARIANT_TYPE_BOOLEAN))
                result.visible = g_variant_get_boolean(value);
            else if (name == "enabled" && g_variant_is_of_type(value, G_VARIANT_TYPE_BOOLEAN))
                result.enabled = g_variant_get_boolean(value);
            else if (name == "toggle-state" && g_variant_is_of_type(value, G_VARIANT_TYPE_INT32))
                result.toggleState = g_variant_get_int32(value);
            else if (name == "shortcut" && g_variant_is_of_type(value, G_VARIANT_TYPE("aas"))) {
                // A shortcut is a list of key combinations, each a list of parts. [["Control",
                // "S"]] becomes "Control+S"; a second combination is joined with the same "+".
                GVariantIter keys;
                g_variant_iter_init(&keys, value);
                GVariant* combination = nullptr;
                while ((combination = g_variant_iter_next_value(&keys))) {
                    GVariantIter parts;
                    g_variant_iter_init(&parts, combination);
                    const gchar* part = nullptr;
                    while (g_variant_iter_next(&parts, "&s", &part))
                        result.shortcut += (result.shortcut.empty() ? "" : "+") + std::string(part);
                    g_variant_unref(combination);
                }
            }
            // The iterator gives a new reference for each value but lends the key, so just the
            // value is released.
            g_variant_unref(value);
        }
        g_variant_unref(properties);
        GVariantIter childIter;
        g_variant_iter_init(&childIter, children);
        GVariant* child = nullptr;
        while (g_variant_iter_next(&childIter, "v", &child)) {
            // "v" has already unwrapped the child, so it has the node form this method expects. A
            // node without children ends the recursion.
            result.children.push_back(entry(child));
            g_variant_unref(child);
        }
        g_variant_unref(children);
        return result;
    }

    GDBusConnection* connection_ = nullptr;
    GDBusNodeInfo* info_ = nullptr;
    GMainContext* context_ = nullptr;
    GMainLoop* loop_ = nullptr;
    guint objectID_ = 0;
    std::thread thread_;
    // Guards `items_`, which the loop's thread writes and the test's thread reads. The GLib
    // handles above are not under it: they are set before the thread starts and released after it
    // is joined.
    std::mutex lock_;
    std::condition_variable changed_;
    std::vector<Registration> items_;
};

} // namespace velmo
