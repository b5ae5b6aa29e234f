// The simulated file revealer held to the one over D-Bus: the paths a reveal names reach the file
// manager as they were given, in their order, whatever characters they hold and whether or not the
// files exist; a reveal of no paths reaches it not at all.

#include "Platform/Linux/LinuxFileRevealer.h"
#include "Platform/Sim/SimFileRevealer.h"
#include "Support/BackendTest.h"
#include "Support/FileManagerStandIn.h"
#include "Support/PrivateSecretService.h"

#include <gio/gio.h>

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
