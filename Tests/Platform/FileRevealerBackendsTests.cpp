// The simulated file revealer held to the one over D-Bus: the paths a reveal names reach the file
// manager as they were given, in their order, whatever characters they hold and whether or not the
// files exist; a reveal of no paths reaches it not at all.

#include "Platform/Linux/LinuxFileRevealer.h"
#include "Platform/Sim/SimFileRevealer.h"
#include "Support/BackendTest.h"
#include "Support/PrivateSecretService.h"

#include <chrono>
#include <condition_variable>
#include <future>
#include <gio/gio.h>
#include <mutex>
#include <thread>

namespace velmo {

namespace {

using Paths = std::vector<std::string>;

struct SimRevealerBackend {
    static constexpr const char* name = "Sim";
    static std::unique_ptr<SimRevealerBackend> start(std::string&) {
        return std::make_unique<SimRevealerBackend>();
    }
    Platform::FileRevealer& revealer() { return sim; }
    // The paths of the next reveal that reached the file manager, or nothing.
    std::optional<Paths> nextShown() {
        if (seen == sim.reveals.size()) return std::nullopt;
        return sim.reveals[seen++];
    }

    Platform::SimFileRevealer sim;
    std::size_t seen = 0;
};

// A stand-in file manager that owns org.freedesktop.FileManager1 on the program's session bus and
// keeps the items of each ShowItems call. The platform tests share one private session bus, the
// one the Secret Service runs on: a process connects to its session bus once, so the revealer's
// connection reaches that one.
class FileManagerStandIn {
public:
    explicit FileManagerStandIn(std::string address) : address_(std::move(address)) {
        std::promise<std::string> ready;
        auto started = ready.get_future();
        thread_ = std::thread([this, &ready] { serve(ready); });
        whyNot_ = started.get();
    }
    ~FileManagerStandIn() {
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
    std::optional<Paths> nextCall() {
        std::unique_lock lock(mutex_);
        if (!arrived_.wait_for(lock, std::chrono::seconds(20), [&] { return seen_ < calls_.size(); }))
            return std::nullopt;
        return calls_[seen_++];
    }

private:
    static constexpr const char* managerName = "org.freedesktop.FileManager1";

    void serve(std::promise<std::string>& ready) {
        context_ = g_main_context_new();
        g_main_context_push_thread_default(context_);
        loop_ = g_main_loop_new(context_, FALSE);
        const std::string problem = connect();
        ready.set_value(problem);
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
        GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(
            "<node><interface name='org.freedesktop.FileManager1'><method name='ShowItems'>"
            "<arg type='as' direction='in'/><arg type='s' direction='in'/></method></interface></node>",
            nullptr);
        static const GDBusInterfaceVTable table = {&FileManagerStandIn::call, nullptr, nullptr, {}};
        registration_ =
            g_dbus_connection_register_object(connection_, "/org/freedesktop/FileManager1",
                                              node->interfaces[0], &table, this, nullptr, nullptr);
        g_dbus_node_info_unref(node);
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
        g_variant_get(parameters, "(as&s)", &items, &startup);
        Paths uris;
        const gchar* uri = nullptr;
        while (g_variant_iter_next(items, "&s", &uri))
            uris.emplace_back(uri);
        g_variant_iter_free(items);
        {
            std::lock_guard lock(manager->mutex_);
            manager->calls_.push_back(std::move(uris));
        }
        manager->arrived_.notify_all();
        g_dbus_method_invocation_return_value(invocation, nullptr);
    }

    std::string address_;
    std::string whyNot_;
    std::thread thread_;
    GMainContext* context_ = nullptr;
    GMainLoop* loop_ = nullptr;
    GDBusConnection* connection_ = nullptr;
    guint registration_ = 0;
    std::mutex mutex_;
    std::condition_variable arrived_;
    std::vector<Paths> calls_;
    std::size_t seen_ = 0;
};

struct LinuxRevealerBackend {
    static constexpr const char* name = "Linux";
    static std::unique_ptr<LinuxRevealerBackend> start(std::string& whyNot) {
        auto* bus = PrivateSecretService::shared(whyNot);
        if (!bus) return nullptr;
        auto made = std::make_unique<LinuxRevealerBackend>(bus->address());
        whyNot = made->manager.whyNot();
        if (!whyNot.empty()) return nullptr;
        return made;
    }
    explicit LinuxRevealerBackend(std::string address) : manager(std::move(address)) {}
    ~LinuxRevealerBackend() { settle(); }

    Platform::FileRevealer& revealer() { return real; }
    std::optional<Paths> nextShown() {
        auto uris = manager.nextCall();
        if (!uris) return std::nullopt;
        Paths paths;
        for (const auto& uri : *uris) {
            gchar* path = g_filename_from_uri(uri.c_str(), nullptr, nullptr);
            paths.emplace_back(path ? path : "<not a file URI: " + uri + ">");
            g_free(path);
        }
        return paths;
    }

    // The file manager's answers reach the revealer through this thread's main context. A call on
    // the same connection answers after them, so once it has, they wait there to be handled.
    static void settle() {
        GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
        if (!bus) return;
        GVariant* id = g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                   "org.freedesktop.DBus", "GetId", nullptr, nullptr,
                                                   G_DBUS_CALL_FLAGS_NONE, 10000, nullptr, nullptr);
        if (id) g_variant_unref(id);
        g_object_unref(bus);
        while (g_main_context_iteration(nullptr, FALSE)) {
        }
    }

    FileManagerStandIn manager;
    Platform::LinuxFileRevealer real;
};

template <typename Backend> struct FileRevealerBackends : BackendTest<Backend> {};
using Backends = ::testing::Types<SimRevealerBackend, LinuxRevealerBackend>;
TYPED_TEST_SUITE(FileRevealerBackends, Backends, BackendName);

TYPED_TEST(FileRevealerBackends, PathsReachTheFileManagerAsGivenAndInOrder) {
    const struct {
        const char* what;
        Paths paths;
    } cases[] = {
        {"one file", {"/home/user/Documents/report.pdf"}},
        {"blanks and letters outside ASCII", {"/tmp/velmo reveal/Grüße an 東京.txt"}},
        {"characters a URI escapes", {"/tmp/50% off #1?.txt", "/tmp/a&b;c=d"}},
        {"files that do not exist, in their order", {"/nowhere/b.txt", "/nowhere/a.txt", "/elsewhere/c"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        this->backend->revealer().reveal(c.paths);
        EXPECT_EQ(this->backend->nextShown(), c.paths);
    }
}

TYPED_TEST(FileRevealerBackends, RevealingNoPathsReachesNoFileManager) {
    this->backend->revealer().reveal({});
    // The next reveal is the first to arrive.
    this->backend->revealer().reveal({"/tmp/after.txt"});
    EXPECT_EQ(this->backend->nextShown(), Paths{"/tmp/after.txt"});
}

} // namespace

} // namespace velmo
