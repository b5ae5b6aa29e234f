#include "Platform/Linux/LinuxDesktopPreferences.h"
#include "Support/TemporaryFolder.h"

#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <future>
#include <gio/gio.h>
#include <map>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace velmo;
using namespace velmo::Platform;

namespace {

// No portal answers here, so the preferences fall back to the desktop's settings, kept in memory.
LinuxDesktopPreferences::Options withoutPortal() {
    LinuxDesktopPreferences::Options options;
    // No socket exists at this path, so connecting fails instead of reaching the session bus of
    // whoever runs the tests.
    options.busAddress = "unix:path=/nonexistent/velmo-test-bus";
    options.portalTimeoutMilliseconds = 100;
    return options;
}

// g_settings_new() aborts the whole process when a schema is missing, so the tests ask here first
// and skip. The source is borrowed and may be null; a schema found is a reference to give back.
bool schemaInstalled() {
    GSettingsSchemaSource* source = g_settings_schema_source_get_default();
    if (source == nullptr) return false;
    GSettingsSchema* schema = g_settings_schema_source_lookup(source, "org.gnome.desktop.interface", TRUE);
    if (schema == nullptr) return false;
    g_settings_schema_unref(schema);
    return true;
}

void dispatchPending() {
    // Never blocks: it stops at the first turn that finds nothing to do. The limit of 100 turns
    // keeps a source that is always ready from holding the test here.
    for (int i = 0; i < 100 && g_main_context_iteration(nullptr, FALSE); ++i) {
    }
}

// A session bus of the test's own (`dbus-daemon --session` on a socket in a private folder) with a
// stand-in settings portal: a GDBus service on a thread of its own, so that the preferences' blocking
// questions find it answering, which serves the appearance keys it is given and announces changes.
class PortalStandIn {
public:
    struct Setup {
        // Values by key within the appearance namespace; a key left out is answered as not found.
        std::map<std::string, std::uint32_t> appearance;
        // The first version of the interface knows Read only.
        bool readOne = true;
    };

    // Waits until serve() has reported, so connection_ is set before announce() can use it from
    // the test's thread. When the bus does not start there is no thread, and whyNot() tells the
    // reason.
    explicit PortalStandIn(Setup setup) : setup_(std::move(setup)) {
        whyNot_ = startBus();
        if (!whyNot_.empty()) return;
        std::promise<std::string> ready;
        std::future<std::string> started = ready.get_future();
        thread_ = std::thread([this, &ready] { serve(ready); });
        whyNot_ = started.get();
    }

    ~PortalStandIn() {
        if (thread_.joinable()) {
            g_main_context_invoke(
                context_,
                [](gpointer loop) {
                    // Runs on the portal's thread, from inside the loop. Called directly from the
                    // destructor, a quit that came before g_main_loop_run() had begun would be
                    // lost, and join() would wait forever.
                    g_main_loop_quit(static_cast<GMainLoop*>(loop));
                    return G_SOURCE_REMOVE;
                },
                loop_);
            thread_.join();
        }
        // The bus goes after the portal's thread, which still closes its connection to it. GLib
        // was told not to reap the child, so without waitpid() it would stay behind as a zombie.
        if (busPid_ > 0) {
            ::kill(busPid_, SIGTERM);
            int status = 0;
            ::waitpid(busPid_, &status, 0);
        }
    }

    // The serving thread and the registered D-Bus object hold a pointer to this object, so it must
    // stay where it was built.
    PortalStandIn(const PortalStandIn&) = delete;
    PortalStandIn& operator=(const PortalStandIn&) = delete;

    // Empty when the bus and the portal run.
    const std::string& whyNot() const { return whyNot_; }
    const std::string& address() const { return address_; }

    // Announces a new value of a key.
    void announce(const std::string& space, const std::string& key, std::uint32_t value) {
        // Sends the signal to every listener on the bus but leaves setup_ as it is: a later Read
        // still answers the old value, so a preference that changes can only have followed the
        // notice.
        g_dbus_connection_emit_signal(
            connection_, nullptr, portalPath, portalInterface, "SettingChanged",
            g_variant_new("(ssv)", space.c_str(), key.c_str(), g_variant_new_uint32(value)), nullptr);
        // Emitting only queues the message; the flush sends it before the test goes on to wait for
        // its effect.
        g_dbus_connection_flush_sync(connection_, nullptr, nullptr);
    }

private:
    static constexpr const char* portalName = "org.freedesktop.portal.Desktop";
    static constexpr const char* portalPath = "/org/freedesktop/portal/desktop";
    static constexpr const char* portalInterface = "org.freedesktop.portal.Settings";

    std::string startBus() {
        const std::string socket = (folder_.path() / "bus").string();
        // With --nofork the spawned process is the daemon itself, so its process id is the one to
        // stop later. --print-address=1 writes the address to standard output, which the pipe
        // below reads. Only the fifth entry is allocated, and so freed after the spawn.
        gchar* argv[] = {const_cast<gchar*>("dbus-daemon"),
                         const_cast<gchar*>("--session"),
                         const_cast<gchar*>("--nofork"),
                         const_cast<gchar*>("--print-address=1"),
                         g_strdup(("--address=unix:path=" + socket).c_str()),
                         nullptr};
        GPid pid = 0;
        gint output = -1;
        GError* error = nullptr;
        const gboolean spawned = g_spawn_async_with_pipes(
            nullptr, argv, nullptr,
            static_cast<GSpawnFlags>(G_SPAWN_SEARCH_PATH | G_SPAWN_DO_NOT_REAP_CHILD |
                                     G_SPAWN_STDERR_TO_DEV_NULL),
            nullptr, nullptr, &pid, nullptr, &output, nullptr, &error);
        g_free(argv[4]);
        if (!spawned) {
            g_clear_error(&error);
            return "dbus-daemon cannot be started (Debian package dbus)";
        }
        // Kept before the address is read, so the destructor also stops a daemon that never prints
        // one.
        busPid_ = pid;
        // The daemon prints its address once it listens, so this line also tells that clients can
        // connect.
        address_ = readLine(output);
        ::close(output);
        return address_.empty() ? "dbus-daemon gave no address" : "";
    }

    // The first line the descriptor gives within ten seconds, without its line end.
    static std::string readLine(int descriptor) {
        // Reads byte by byte up to the line end, with the ten seconds counted anew for each byte.
        // A timeout, an error or an early end of the output drops what was read and gives an empty
        // string, which startBus() takes as failure.
        std::string line;
        for (;;) {
            pollfd ready{descriptor, POLLIN, 0};
            if (::poll(&ready, 1, 10000) <= 0) return {};
            char c = 0;
            if (::read(descriptor, &c, 1) != 1) return {};
            if (c == '\n') return line;
            line += c;
        }
    }

    void serve(std::promise<std::string>& ready) {
        context_ = g_main_context_new();
        // GDBus delivers method calls to the context that is the thread's default when the object
        // is registered. Without this push they would go to the main context, which the test's
        // thread does not turn while it blocks on its question.
        g_main_context_push_thread_default(context_);
        loop_ = g_main_loop_new(context_, FALSE);
        const std::string problem = connect();
        // From here on the constructor may return and take the promise with it, so nothing below
        // touches it.
        ready.set_value(problem);
        if (problem.empty()) g_main_loop_run(loop_);
        // Reached after the loop has quit and also when connect() failed halfway, hence the checks
        // for a connection and a registration.
        if (connection_ != nullptr) {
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
        // A connection of its own to the private address, not the shared one of g_bus_get_sync(),
        // which would lead to the user's session bus. The message bus flag makes GLib introduce
        // itself to the daemon and receive a unique name.
        connection_ = g_dbus_connection_new_for_address_sync(
            address_.c_str(),
            static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                              G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
            nullptr, nullptr, &error);
        if (connection_ == nullptr) {
            std::string text = error->message;
            g_clear_error(&error);
            return "no connection to the private bus: " + text;
        }
        // GDBus itself refuses a method that the interface description does not list. Leaving
        // ReadOne out therefore makes the portal look like the first interface version, and the
        // preferences must manage with Read.
        const std::string methods =
            std::string("<node><interface name='org.freedesktop.portal.Settings'>") +
            "<method name='Read'><arg type='s' direction='in'/><arg type='s' direction='in'/>"
            "<arg type='v' direction='out'/></method>" +
            (setup_.readOne ? "<method name='ReadOne'><arg type='s' direction='in'/>"
                              "<arg type='s' direction='in'/><arg type='v' direction='out'/></method>"
                            : "") +
            "<signal name='SettingChanged'><arg type='s'/><arg type='s'/><arg type='v'/></signal>"
            "</interface></node>";
        GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(methods.c_str(), nullptr);
        static const GDBusInterfaceVTable table = {&PortalStandIn::call, nullptr, nullptr, {}};
        registration_ = g_dbus_connection_register_object(connection_, portalPath, node->interfaces[0],
                                                          &table, this, nullptr, nullptr);
        // The registration holds its own reference to the interface, so the parsed description can
        // go.
        g_dbus_node_info_unref(node);
        // The name is asked for after the object is registered, so whoever finds the name also
        // finds the settings behind it.
        GVariant* owned = g_dbus_connection_call_sync(
            connection_, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
            "RequestName", g_variant_new("(su)", portalName, 4U), G_VARIANT_TYPE("(u)"),
            G_DBUS_CALL_FLAGS_NONE, 10000, nullptr, &error);
        if (owned == nullptr) {
            g_clear_error(&error);
            return "the portal's name cannot be owned on the private bus";
        }
        g_variant_unref(owned);
        return {};
    }

    // Answers both Read and ReadOne on the portal's thread. It only reads setup_, which does not
    // change after construction, so no lock is needed.
    static void call(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method,
                     GVariant* parameters, GDBusMethodInvocation* invocation, gpointer data) {
        const auto* portal = static_cast<PortalStandIn*>(data);
        const gchar* space = nullptr;
        const gchar* key = nullptr;
        // The & form borrows the strings from the parameters, so there is nothing to free.
        g_variant_get(parameters, "(&s&s)", &space, &key);
        const auto found = portal->setup_.appearance.find(key);
        // A foreign namespace and an unknown key get the same error, which is how the cases with
        // an older or empty portal come about.
        if (g_strcmp0(space, "org.freedesktop.appearance") != 0 || found == portal->setup_.appearance.end()) {
            g_dbus_method_invocation_return_dbus_error(invocation, "org.freedesktop.portal.Error.NotFound",
                                                       "Requested setting not found");
            return;
        }
        GVariant* value = g_variant_new_uint32(found->second);
        // Read wraps the value in one more variant.
        if (g_strcmp0(method, "Read") == 0) value = g_variant_new_variant(value);
        // For a stored 1, ReadOne answers one variant holding the number 1, and Read a variant
        // holding such a variant. The reply takes over the floating value, so nothing is released
        // here.
        g_dbus_method_invocation_return_value(invocation, g_variant_new("(v)", value));
    }

    Setup setup_;
    TemporaryFolder folder_;
    std::string whyNot_;
    std::string address_;
    GPid busPid_ = 0;
    std::thread thread_;
    GMainContext* context_ = nullptr;
    GMainLoop* loop_ = nullptr;
    GDBusConnection* connection_ = nullptr;
    guint registration_ = 0;
};

LinuxDesktopPreferences::Options onBus(const std::string& address) {
    LinuxDesktopPreferences::Options options;
    options.busAddress = address;
    // Long enough that a slow machine does not turn an answering portal into a timeout and the
    // test into one of the fallback.
    options.portalTimeoutMilliseconds = 10000;
    return options;
}

// Dispatches change notices until `done` holds, announcing again now and then: the preferences ask
// the bus for the notices while the portal may already be announcing. False after ten seconds.
template <typename Announce, typename Done> bool waitFor(Announce&& announce, Done&& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
        // One announcement is followed by up to 50 looks 2 milliseconds apart, so it is repeated
        // about every tenth of a second. The same notice may thus arrive several times and must do
        // no harm.
        announce();
        for (int i = 0; i < 50; ++i) {
            dispatchPending();
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    return false;
}

} // namespace

TEST(LinuxDesktopPreferences, FollowsTheAnimationsAndSchemeSettingsWithoutAPortal) {
    setenv("GSETTINGS_BACKEND", "memory", 1);
    if (!schemaInstalled()) GTEST_SKIP() << "org.gnome.desktop.interface is not installed";
    LinuxDesktopPreferences preferences(withoutPortal());
    ASSERT_EQ(preferences.source(), LinuxDesktopPreferences::Source::gsettings);
    EXPECT_FALSE(preferences.reduceMotion());
    EXPECT_FALSE(preferences.prefersDark()) << "light when no portal answers";

    GSettings* settings = g_settings_new("org.gnome.desktop.interface");
    g_settings_set_boolean(settings, "enable-animations", FALSE);
    // The write goes through another GSettings object than the preferences' own; this turn lets a
    // notice queued on the main context reach them.
    dispatchPending();
    EXPECT_TRUE(preferences.reduceMotion());
    g_settings_set_boolean(settings, "enable-animations", TRUE);
    dispatchPending();
    EXPECT_FALSE(preferences.reduceMotion());
    // The scheme, where the schema has it (a desktop with a window manager alone and no portal).
    GSettingsSchema* schema = nullptr;
    // Gives a new reference to the schema, released at the end.
    g_object_get(settings, "settings-schema", &schema, nullptr);
    // Setting a key that the schema lacks aborts the process, and older schemas have no
    // color-scheme.
    if (g_settings_schema_has_key(schema, "color-scheme")) {
        g_settings_set_string(settings, "color-scheme", "prefer-dark");
        dispatchPending();
        EXPECT_TRUE(preferences.prefersDark());
        g_settings_set_string(settings, "color-scheme", "prefer-light");
        dispatchPending();
        EXPECT_FALSE(preferences.prefersDark());
        // The memory backend is shared by the whole process, so the default is put back for tests
        // that run later. The animations are already back at TRUE.
        g_settings_reset(settings, "color-scheme");
    }
    g_settings_schema_unref(schema);
    g_object_unref(settings);
}

TEST(LinuxDesktopPreferences, ReadsTheSchemeAndMotionFromTheSettingsPortal) {
    setenv("GSETTINGS_BACKEND", "memory", 1);
    using Source = LinuxDesktopPreferences::Source;
    // What source() should say when the portal answers without reduced-motion: the desktop's
    // settings if their schema is installed, otherwise none. The scheme may still come from the
    // portal, as in the older portal case, which is dark all the same.
    const Source withoutPortalMotion = schemaInstalled() ? Source::gsettings : Source::none;
    struct Case {
        const char* name;
        PortalStandIn::Setup setup;
        bool dark;
        bool reduce;
        Source source;
    };
    const std::vector<Case> cases = {
        {"dark and reduced",
         {{{"color-scheme", 1}, {"reduced-motion", 1}}, true},
         true,
         true,
         Source::portal},
        {"prefers light", {{{"color-scheme", 2}, {"reduced-motion", 0}}, true}, false, false, Source::portal},
        {"no preference", {{{"color-scheme", 0}, {"reduced-motion", 0}}, true}, false, false, Source::portal},
        {"older portal without reduced motion",
         {{{"color-scheme", 1}}, true},
         true,
         false,
         withoutPortalMotion},
        {"first interface version, Read only",
         {{{"color-scheme", 1}, {"reduced-motion", 1}}, false},
         true,
         true,
         Source::portal},
        {"portal without appearance keys", {{}, true}, false, false, withoutPortalMotion},
    };
    for (const Case& c : cases) {
        // Each case has a bus and a portal of its own, so no value carries over. The preferences
        // are declared later and so are gone before their bus stops.
        PortalStandIn portal(c.setup);
        if (!portal.whyNot().empty()) GTEST_SKIP() << portal.whyNot();
        LinuxDesktopPreferences preferences(onBus(portal.address()));
        EXPECT_EQ(preferences.prefersDark(), c.dark) << c.name;
        EXPECT_EQ(preferences.reduceMotion(), c.reduce) << c.name;
        EXPECT_EQ(preferences.source(), c.source) << c.name;
    }
}

TEST(LinuxDesktopPreferences, FollowsThePortalsChangeNotices) {
    setenv("GSETTINGS_BACKEND", "memory", 1);
    PortalStandIn portal({{{"color-scheme", 0}, {"reduced-motion", 0}}, true});
    if (!portal.whyNot().empty()) GTEST_SKIP() << portal.whyNot();
    LinuxDesktopPreferences preferences(onBus(portal.address()));
    ASSERT_FALSE(preferences.prefersDark());

    const std::string appearance = "org.freedesktop.appearance";
    ASSERT_TRUE(waitFor([&] { portal.announce(appearance, "color-scheme", 1); },
                        [&] { return preferences.prefersDark(); }))
        << "the scheme follows its notice";
    ASSERT_TRUE(waitFor([&] { portal.announce(appearance, "reduced-motion", 1); },
                        [&] { return preferences.reduceMotion(); }));

    // A key of the same name in another namespace changes nothing; notices arrive in order, so once
    // the later one is seen the earlier one was handled.
    portal.announce("org.example.other", "color-scheme", 0);
    ASSERT_TRUE(waitFor([&] { portal.announce(appearance, "reduced-motion", 0); },
                        [&] { return !preferences.reduceMotion(); }));
    // Had the foreign notice been taken, its 0 would have replaced the 1 announced before and
    // ended the dark scheme.
    EXPECT_TRUE(preferences.prefersDark());
    ASSERT_TRUE(waitFor([&] { portal.announce(appearance, "color-scheme", 2); },
                        [&] { return !preferences.prefersDark(); }))
        << "prefer light";
}

TEST(LinuxDesktopPreferences, EventSoundsFollowTheSoundSettingAtEachQuestion) {
    setenv("GSETTINGS_BACKEND", "memory", 1);
    GSettingsSchemaSource* source = g_settings_schema_source_get_default();
    GSettingsSchema* schema =
        source ? g_settings_schema_source_lookup(source, "org.gnome.desktop.sound", TRUE) : nullptr;
    if (schema == nullptr) GTEST_SKIP() << "org.gnome.desktop.sound is not installed";
    g_settings_schema_unref(schema);
    LinuxDesktopPreferences preferences(withoutPortal());
    EXPECT_TRUE(preferences.eventSounds());
    GSettings* settings = g_settings_new("org.gnome.desktop.sound");
    g_settings_set_boolean(settings, "event-sounds", FALSE);
    // No main context is turned between the write and the question, so the answer has to be read
    // afresh and cannot wait for a notice.
    EXPECT_FALSE(preferences.eventSounds());
    // Also leaves the shared memory backend with the value the test began with.
    g_settings_set_boolean(settings, "event-sounds", TRUE);
    EXPECT_TRUE(preferences.eventSounds());
    g_object_unref(settings);
}
