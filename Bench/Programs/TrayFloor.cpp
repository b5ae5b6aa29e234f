// The least a Qt 6 tray program of this kind can cost at rest, for Bench/IdleMemory.sh to measure
// beside Velmo and CopyQ: a QApplication with a tray icon and its menu, nothing more. Built a second
// time with VELMO_FLOOR_START_DUTIES, it also does once what Velmo must do at start whatever its
// own code: look up its secrets through the Secret Service (libsecret, GIO), take the session bus
// (GDBus, which the accessibility reads go through), read a desktop setting (GSettings) and open a
// second X connection. Each duty leaves its libraries and objects in place, as Velmo's do, so the
// difference to Velmo's figure is what Velmo's own code and data hold.

#include <QApplication>
#include <QColor>
#include <QIcon>
#include <QMenu>
#include <QPixmap>
#include <QSystemTrayIcon>

#ifdef VELMO_FLOOR_START_DUTIES
#include <X11/Xlib.h>
#include <gio/gio.h>
#include <libsecret/secret.h>
#include <thread>

namespace {

void startDuties() {
    // The secrets are looked up off the main thread, as the vault's preload does.
    std::thread([] {
        SecretSchema schema{};
        schema.name = "org.freedesktop.Secret.Generic";
        schema.flags = SECRET_SCHEMA_DONT_MATCH_NAME;
        schema.attributes[0] = {"service", SECRET_SCHEMA_ATTRIBUTE_STRING};
        schema.attributes[1] = {"account", SECRET_SCHEMA_ATTRIBUTE_STRING};
        GHashTable* attributes =
            secret_attributes_build(&schema, "service", "floor", "account", "vault", nullptr);
        GError* error = nullptr;
        GList* items =
            secret_service_search_sync(nullptr, &schema, attributes, SECRET_SEARCH_UNLOCK, nullptr, &error);
        if (items != nullptr) g_list_free_full(items, g_object_unref);
        if (error != nullptr) g_error_free(error);
        g_hash_table_unref(attributes);
    }).detach();

    // Kept for the whole run, as the accessibility connection is.
    static GDBusConnection* const bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    (void)bus;

    if (GSettingsSchemaSource* schemas = g_settings_schema_source_get_default()) {
        if (GSettingsSchema* schema =
                g_settings_schema_source_lookup(schemas, "org.gnome.desktop.interface", TRUE)) {
            g_settings_schema_unref(schema);
            static GSettings* const settings = g_settings_new("org.gnome.desktop.interface");
            (void)g_settings_get_boolean(settings, "enable-animations");
        }
    }

    static Display* const second = XOpenDisplay(nullptr);
    (void)second;
}

} // namespace
#endif

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    QPixmap pixmap(22, 22);
    pixmap.fill(QColor(0x33, 0x66, 0xaa));
    QSystemTrayIcon tray{QIcon(pixmap)};
    QMenu menu;
    menu.addAction("Quit", &application, &QApplication::quit);
    tray.setContextMenu(&menu);
    tray.show();
#ifdef VELMO_FLOOR_START_DUTIES
    startDuties();
#endif
    return QApplication::exec();
}
