/*
 * Serves D-Bus calls from a GLib main loop on a thread of its own. The constructor waits until
 * that thread has connected and asked for the name, and keeps the outcome for whyNot(). Calls then
 * travel from call() on the serving thread through a locked list to nextCall() on the test's
 * thread. Check whyNot() first: after a failed setup no call arrives, and nextCall() waits its
 * full 20 seconds. The destructor stops the loop and joins the thread.
 */
#pragma once

// A stand-in file manager that owns org.freedesktop.FileManager1 on the program's session bus and
// keeps the items of each ShowItems call; the name goes when the value does. The platform tests
// share one private session bus, the one the Secret Service runs on (`PrivateSecretService`): a
// process connects to its session bus once, so the backends' connections reach that one. The
// bus names this test process as the name's owner.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <future>
#include <gio/gio.h>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace velmo {

class FileManagerStandIn {
public:
    explicit FileManagerStandIn(std::string address) : address_(std::move(address)) {
        std::promise<std::string> ready;
        auto started = ready.get_future();
        // Started in the body because the members declared after thread_ must be initialized
        // before serve() writes them. The thread may borrow the local promise, as get() waits for
        // the answer and serve() does not use the promise afterwards.
        thread_ = std::thread([this, &ready] { serve(ready); });
        whyNot_ = started.get();
    }
    ~FileManagerStandIn() {
        // The quit is queued on the loop's own context. A direct quit could come between the
        // promise being answered and the loop starting, would be lost, and the join would then
        // wait forever.
        g_main_context_invoke(
            context_,
            [](gpointer loop) {
                g_main_loop_quit(static_cast<GMainLoop*>(loop));
                return G_SOURCE_REMOVE;
            },
            loop_);
        thread_.join();
    }
    FileManagerStandIn(const FileManagerStandIn&) = delete;
    FileManagerStandIn& operator=(const FileManagerStandIn&) = delete;

    const std::string& whyNot() const { return whyNot_; }

    // The items of the next ShowItems call, as URIs, once it has come.
    std::optional<std::vector<std::string>> nextCall() {
        // The condition is tested before waiting, so a call that came earlier is returned at once.
        // Calls are handed out once each, in order of arrival; nothing is returned if none comes
        // in time.
        std::unique_lock lock(mutex_);
        if (!arrived_.wait_for(lock, std::chrono::seconds(20), [&] { return seen_ < calls_.size(); }))
            return std::nullopt;
        return calls_[seen_++];
    }

private:
    static constexpr const char* managerName = "org.freedesktop.FileManager1";

    void serve(std::promise<std::string>& ready) {
        context_ = g_main_context_new();
        // GDBus delivers an object's method calls in the context that was the thread default at
        // registration, so this must precede connect().
        g_main_context_push_thread_default(context_);
        loop_ = g_main_loop_new(context_, FALSE);
        const std::string problem = connect();
        ready.set_value(problem);
        // Runs after a failed connect() too, because the destructor relies on a loop that can be
        // told to quit.
        g_main_loop_run(loop_);
        if (connection_) {
            if (registration_ != 0) g_dbus_connection_unregister_object(connection_, registration_);
            g_dbus_connection_close_sync(connection_, nullptr, nullptr);
            g_object_unref(connection_);
        }
        g_main_loop_unref(loop_);
        g_main_context_pop_thread_default(context_);
        g_main_context_unref(context_);
    }

    std::string connect() {
        GError* error = nullptr;
        // A connection of its own, not the process's shared one, so serve() can close it, which
        // also gives up the name.
        connection_ = g_dbus_connection_new_for_address_sync(
            address_.c_str(),
            static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                              G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
            nullptr, nullptr, &error);
        if (!connection_) {
            std::string text = error->message;
            g_clear_error(&error);
            return "no connection to the private bus: " + text;
        }
        // GDBus checks incoming arguments against this description, so call() can unpack them
        // without testing their types.
        GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(
            "<node><interface name='org.freedesktop.FileManager1'><method name='ShowItems'>"
            "<arg type='as' direction='in'/><arg type='s' direction='in'/></method></interface></node>",
            nullptr);
        static const GDBusInterfaceVTable table = {&FileManagerStandIn::call, nullptr, nullptr, {}};
        registration_ =
            g_dbus_connection_register_object(connection_, "/org/freedesktop/FileManager1",
                                              node->interfaces[0], &table, this, nullptr, nullptr);
        g_dbus_node_info_unref(node);
        // The name is requested only after the object is registered, so a caller that finds the
        // name also finds the object.
        GVariant* owned = g_dbus_connection_call_sync(
            connection_, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
            "RequestName", g_variant_new("(su)", managerName, 4U), G_VARIANT_TYPE("(u)"),
            G_DBUS_CALL_FLAGS_NONE, 10000, nullptr, &error);
        if (!owned) {
            g_clear_error(&error);
            return "the file manager's name cannot be owned on the private bus";
        }
        std::uint32_t answer = 0;
        g_variant_get(owned, "(u)", &answer);
        g_variant_unref(owned);
        // 1: the primary owner.
        return answer == 1 ? "" : "another program owns the file manager's name on the private bus";
    }

    static void call(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                     GVariant* parameters, GDBusMethodInvocation* invocation, gpointer data) {
        auto* manager = static_cast<FileManagerStandIn*>(data);
        GVariantIter* items = nullptr;
        const gchar* startup = nullptr;
        // The iterator must be freed, while the strings are borrowed from the parameters and are
        // copied into uris.
        g_variant_get(parameters, "(as&s)", &items, &startup);
        std::vector<std::string> uris;
        const gchar* uri = nullptr;
        while (g_variant_iter_next(items, "&s", &uri))
            uris.emplace_back(uri);
        g_variant_iter_free(items);
        {
            // The call is stored before the reply is sent, so a caller that has its reply can
            // count on the items being in the list.
            std::lock_guard lock(manager->mutex_);
            manager->calls_.push_back(std::move(uris));
        }
        manager->arrived_.notify_all();
        // ShowItems returns no values, but without this empty reply the caller would wait until
        // its timeout.
        g_dbus_method_invocation_return_value(invocation, nullptr);
    }

    std::string address_;
    std::string whyNot_;
    std::thread thread_;
    GMainContext* context_ = nullptr;
    GMainLoop* loop_ = nullptr;
    GDBusConnection* connection_ = nullptr;
    guint registration_ = 0;
    // Guards calls_ and seen_, the index of the next call to hand out.
    std::mutex mutex_;
    std::condition_variable arrived_;
    std::vector<std::vector<std::string>> calls_;
    std::size_t seen_ = 0;
};

} // namespace velmo
