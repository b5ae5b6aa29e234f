#include "Platform/Linux/LinuxDesktopPreferences.h"

#include <cstdlib>
#include <gio/gio.h>

using namespace velmo;
using namespace velmo::Platform;

namespace {

// No portal answers here, so the preferences fall back to the desktop's settings, kept in memory.
LinuxDesktopPreferences::Options withoutPortal() {
    LinuxDesktopPreferences::Options options;
    options.busAddress = "unix:path=/nonexistent/velmo-test-bus";
    options.portalTimeoutMilliseconds = 100;
    return options;
}

bool schemaInstalled() {
    GSettingsSchemaSource* source = g_settings_schema_source_get_default();
    if (source == nullptr) return false;
    GSettingsSchema* schema = g_settings_schema_source_lookup(source, "org.gnome.desktop.interface", TRUE);
    if (schema == nullptr) return false;
    g_settings_schema_unref(schema);
    return true;
}

void dispatchPending() {
    for (int i = 0; i < 100 && g_main_context_iteration(nullptr, FALSE); ++i) {
    }
}

} // namespace

TEST(LinuxDesktopPreferences, FollowsTheAnimationsSettingWithoutAPortal) {
    setenv("GSETTINGS_BACKEND", "memory", 1);
    if (!schemaInstalled()) GTEST_SKIP() << "org.gnome.desktop.interface is not installed";
    LinuxDesktopPreferences preferences(withoutPortal());
    ASSERT_EQ(preferences.source(), LinuxDesktopPreferences::Source::gsettings);
    EXPECT_FALSE(preferences.reduceMotion());
    EXPECT_FALSE(preferences.prefersDark()) << "light when no portal answers";

    GSettings* settings = g_settings_new("org.gnome.desktop.interface");
    g_settings_set_boolean(settings, "enable-animations", FALSE);
    dispatchPending();
    EXPECT_TRUE(preferences.reduceMotion());
    g_settings_set_boolean(settings, "enable-animations", TRUE);
    dispatchPending();
    EXPECT_FALSE(preferences.reduceMotion());
    g_object_unref(settings);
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
    EXPECT_FALSE(preferences.eventSounds());
    g_settings_set_boolean(settings, "event-sounds", TRUE);
    EXPECT_TRUE(preferences.eventSounds());
    g_object_unref(settings);
}
