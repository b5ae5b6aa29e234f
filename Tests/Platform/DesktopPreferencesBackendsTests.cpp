// The simulated desktop preferences held to the ones over the desktop's settings (kept in memory,
// no portal answering): where nobody says otherwise the bar animates, is light and plays its
// sounds, and the user's wish for reduced motion or no event sounds is followed.

#include "Platform/Linux/LinuxDesktopPreferences.h"
#include "Platform/Sim/SimDesktopPreferences.h"
#include "Support/BackendTest.h"

#include <cstdlib>
#include <gio/gio.h>

namespace velmo {

namespace {

struct SimPreferencesBackend {
    static constexpr const char* name = "Sim";
    static std::unique_ptr<SimPreferencesBackend> start(std::string&) {
        return std::make_unique<SimPreferencesBackend>();
    }
    Platform::DesktopPreferences& preferences() { return sim; }
    void userWants(bool reducedMotion, bool eventSounds) {
        sim.reduce = reducedMotion;
        sim.sounds = eventSounds;
    }

    Platform::SimDesktopPreferences sim;
};

bool schemaInstalled(const char* name) {
    GSettingsSchemaSource* source = g_settings_schema_source_get_default();
    GSettingsSchema* schema = source ? g_settings_schema_source_lookup(source, name, TRUE) : nullptr;
    if (schema == nullptr) return false;
    g_settings_schema_unref(schema);
    return true;
}

Platform::LinuxDesktopPreferences::Options withoutPortal() {
    Platform::LinuxDesktopPreferences::Options options;
    options.busAddress = "unix:path=/nonexistent/velmo-test-bus";
    options.portalTimeoutMilliseconds = 100;
    return options;
}

// The desktop's settings in memory, as the desktop's settings panel would change them.
struct LinuxPreferencesBackend {
    static constexpr const char* name = "Linux";
    static std::unique_ptr<LinuxPreferencesBackend> start(std::string& whyNot) {
        ::setenv("GSETTINGS_BACKEND", "memory", 1);
        for (const char* schema : {"org.gnome.desktop.interface", "org.gnome.desktop.sound"}) {
            if (!schemaInstalled(schema)) {
                whyNot = std::string(schema) + " is not installed";
                return nullptr;
            }
        }
        return std::make_unique<LinuxPreferencesBackend>();
    }
    LinuxPreferencesBackend()
        : interface(g_settings_new("org.gnome.desktop.interface")),
          sound(g_settings_new("org.gnome.desktop.sound")) {
        // The memory backend keeps what an earlier case set.
        g_settings_reset(interface, "enable-animations");
        g_settings_reset(sound, "event-sounds");
        dispatchPending();
    }
    ~LinuxPreferencesBackend() {
        g_settings_reset(interface, "enable-animations");
        g_settings_reset(sound, "event-sounds");
        g_object_unref(interface);
        g_object_unref(sound);
    }
    Platform::DesktopPreferences& preferences() { return real; }
    void userWants(bool reducedMotion, bool eventSounds) {
        g_settings_set_boolean(interface, "enable-animations", !reducedMotion);
        g_settings_set_boolean(sound, "event-sounds", eventSounds);
        dispatchPending();
    }
    // The change notices, as the main loop would hand them on.
    static void dispatchPending() {
        for (int i = 0; i < 100 && g_main_context_iteration(nullptr, FALSE); ++i) {
        }
    }

    GSettings* interface;
    GSettings* sound;
    Platform::LinuxDesktopPreferences real{withoutPortal()};
};

template <typename Backend> struct DesktopPreferencesBackends : BackendTest<Backend> {};
using Backends = ::testing::Types<SimPreferencesBackend, LinuxPreferencesBackend>;
TYPED_TEST_SUITE(DesktopPreferencesBackends, Backends, BackendName);

TYPED_TEST(DesktopPreferencesBackends, NobodySayingMeansMotionLightAndSoundsThenTheUsersWishHolds) {
    const auto& preferences = this->backend->preferences();
    EXPECT_FALSE(preferences.reduceMotion());
    EXPECT_FALSE(preferences.prefersDark());
    EXPECT_TRUE(preferences.eventSounds());

    struct Case {
        bool reducedMotion;
        bool eventSounds;
    };
    for (const Case& wish : {Case{true, false}, Case{false, false}, Case{true, true}, Case{false, true}}) {
        SCOPED_TRACE(testing::Message()
                     << "reduced motion " << wish.reducedMotion << ", sounds " << wish.eventSounds);
        this->backend->userWants(wish.reducedMotion, wish.eventSounds);
        EXPECT_EQ(preferences.reduceMotion(), wish.reducedMotion);
        EXPECT_EQ(preferences.eventSounds(), wish.eventSounds);
        EXPECT_FALSE(preferences.prefersDark());
    }
}

} // namespace

} // namespace velmo
