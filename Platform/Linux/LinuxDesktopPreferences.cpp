/*
 * Keeps the desktop's motion and dark preferences as two cached flags that GLib callbacks refresh,
 * while the event-sound setting is looked up at each question. The constructor asks the portal
 * first and turns to GSettings unless the portal answered for motion, so both can be live side by
 * side: the scheme from one, the motion from the other. State owns the GLib objects and hands its
 * own address to both callbacks, so it must stay in place and undo those registrations before it
 * goes.
 */
#include "Platform/Linux/LinuxDesktopPreferences.h"

#include <gio/gio.h>

namespace velmo {

namespace Platform {

namespace {

constexpr const char* portalName = "org.freedesktop.portal.Desktop";
constexpr const char* portalPath = "/org/freedesktop/portal/desktop";
constexpr const char* portalInterface = "org.freedesktop.portal.Settings";
constexpr const char* appearanceNamespace = "org.freedesktop.appearance";
constexpr const char* reducedMotionKey = "reduced-motion";
constexpr const char* colorSchemeKey = "color-scheme";
constexpr const char* interfaceSchema = "org.gnome.desktop.interface";
constexpr const char* animationsKey = "enable-animations";
constexpr const char* soundSchema = "org.gnome.desktop.sound";
constexpr const char* eventSoundsKey = "event-sounds";

// The settings of a schema that holds the key, or none: GSettings aborts on a schema that is not
// installed.
GSettings* settingsWithKey(const char* schemaName, const char* key) {
    GSettingsSchemaSource* schemas = g_settings_schema_source_get_default();
    if (schemas == nullptr) return nullptr;
    GSettingsSchema* schema = g_settings_schema_source_lookup(schemas, schemaName, TRUE);
    if (schema == nullptr) return nullptr;
    // The key is checked as well as the schema, because reading a key that the schema lacks aborts
    // too.
    const bool hasKey = g_settings_schema_has_key(schema, key) != FALSE;
    g_settings_schema_unref(schema);
    return hasKey ? g_settings_new(schemaName) : nullptr;
}

// The portal wraps values in one or two variants depending on the method; unwrap them all.
GVariant* unwrapped(GVariant* value) {
    // Takes a reference of its own: the caller still owns `value` and must release the result as
    // well. A variant holding a variant holding uint32 1 goes round the loop twice and ends as the
    // plain 1.
    GVariant* current = g_variant_ref(value);
    while (g_variant_is_of_type(current, G_VARIANT_TYPE_VARIANT)) {
        // The inner value comes with its own reference, so the outer one can be released before
        // moving on.
        GVariant* inner = g_variant_get_variant(current);
        g_variant_unref(current);
        current = inner;
    }
    return current;
}

// 1 means reduce (or prefer dark); any other number or type means no.
bool isOneFromPortal(GVariant* value) {
    GVariant* plain = unwrapped(value);
    bool reduce = false;
    if (g_variant_is_of_type(plain, G_VARIANT_TYPE_UINT32))
        reduce = g_variant_get_uint32(plain) == 1;
    else if (g_variant_is_of_type(plain, G_VARIANT_TYPE_INT32))
        reduce = g_variant_get_int32(plain) == 1;
    g_variant_unref(plain);
    return reduce;
}

} // namespace

// The defaults double as the answers when neither source connects: full motion, light scheme,
// Source::none. The pointers are owned references, null until acquired, and the two ids are 0
// while nothing is registered, which the destructor relies on.
struct LinuxDesktopPreferences::State {
    Source source = Source::none;
    bool reduce = false;
    bool dark = false;
    // The portal told the scheme; the desktop's settings then only tell the motion.
    bool darkFromPortal = false;
    GDBusConnection* bus = nullptr;
    // Rewritten by each failed call: true after a time-out or a missing reply, false after a quick
    // refusal such as an absent service.
    bool portalSilent = false;
    guint portalSubscription = 0;
    GSettings* settings = nullptr;
    gulong settingsHandler = 0;
    GSettings* sounds = nullptr;

    ~State() {
        // The session bus connection is shared within the process and can outlive this reference,
        // so the subscription has to go first; otherwise a later signal could reach a freed State.
        if (bus != nullptr) {
            if (portalSubscription != 0) g_dbus_connection_signal_unsubscribe(bus, portalSubscription);
            g_object_unref(bus);
        }
        if (sounds != nullptr) g_object_unref(sounds);
        if (settings != nullptr) {
            if (settingsHandler != 0) g_signal_handler_disconnect(settings, settingsHandler);
            g_object_unref(settings);
        }
    }

    bool connectPortal(const Options& options) {
        GError* error = nullptr;
        // An explicit address gives a private connection, which needs the message-bus flag to
        // register with the bus before it can reach names there. Either branch yields a reference
        // that State must release.
        if (options.busAddress) {
            bus = g_dbus_connection_new_for_address_sync(
                options.busAddress->c_str(),
                static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                                  G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
                nullptr, nullptr, &error);
        } else {
            bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
        }
        if (bus == nullptr) {
            g_clear_error(&error);
            return false;
        }
        const std::optional<bool> darkAnswer = readKey(options, colorSchemeKey);
        // A portal that lets the first question time out is not asked again.
        if (portalSilent) return false;
        const std::optional<bool> reduceAnswer = readKey(options, reducedMotionKey);
        if (!darkAnswer && !reduceAnswer) return false;
        dark = darkAnswer.value_or(false);
        darkFromPortal = darkAnswer.has_value();
        // Only a motion answer makes the portal the source. With the scheme alone, `source` stays
        // none and the constructor goes on to GSettings for the motion.
        if (reduceAnswer) {
            reduce = *reduceAnswer;
            source = Source::portal;
        }
        portalSubscription = g_dbus_connection_signal_subscribe(
            bus, portalName, portalInterface, "SettingChanged", portalPath, appearanceNamespace,
            G_DBUS_SIGNAL_FLAGS_NONE, &State::portalChanged, this, nullptr);
        return true;
    }

    // One key of the appearance namespace: 1 or not, or nothing when the portal does not answer
    // (it is absent, or lacks the key). Portals of the first version of the interface only know
    // Read, which wraps the value in one more variant.
    std::optional<bool> readKey(const Options& options, const char* key) {
        // Read is tried only when ReadOne is refused as an unknown method; another error ends the
        // search, so a silent portal costs one time-out and not two. The call blocks for at most
        // that time-out, and its flag keeps the bus from launching a portal that is not running.
        for (const char* method : {"ReadOne", "Read"}) {
            GError* error = nullptr;
            GVariant* reply = g_dbus_connection_call_sync(
                bus, portalName, portalPath, portalInterface, method,
                g_variant_new("(ss)", appearanceNamespace, key), G_VARIANT_TYPE("(v)"),
                G_DBUS_CALL_FLAGS_NO_AUTO_START, options.portalTimeoutMilliseconds, nullptr, &error);
            if (reply == nullptr) {
                const bool unknownMethod = g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_METHOD);
                portalSilent = g_error_matches(error, G_IO_ERROR, G_IO_ERROR_TIMED_OUT) ||
                               g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_NO_REPLY);
                g_clear_error(&error);
                if (unknownMethod) continue;
                return std::nullopt;
            }
            GVariant* value = g_variant_get_child_value(reply, 0);
            const bool one = isOneFromPortal(value);
            g_variant_unref(value);
            g_variant_unref(reply);
            return one;
        }
        return std::nullopt;
    }

    static void portalChanged(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                              GVariant* parameters, gpointer data) {
        // g_variant_get requires a matching type, so a signal of another shape is dropped first.
        if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(ssv)"))) return;
        auto* state = static_cast<State*>(data);
        const gchar* space = nullptr;
        const gchar* key = nullptr;
        GVariant* value = nullptr;
        // The two strings are borrowed from `parameters`, while `value` is a new reference that
        // has to be released on the way out.
        g_variant_get(parameters, "(&s&sv)", &space, &key, &value);
        if (g_strcmp0(space, appearanceNamespace) == 0) {
            if (g_strcmp0(key, colorSchemeKey) == 0) state->dark = isOneFromPortal(value);
            // Reduced motion follows the portal only when the portal gave it in the first place.
            if (g_strcmp0(key, reducedMotionKey) == 0 && state->source == Source::portal)
                state->reduce = isOneFromPortal(value);
        }
        g_variant_unref(value);
    }

    bool connectSettings() {
        settings = settingsWithKey(interfaceSchema, animationsKey);
        if (settings == nullptr) return false;
        // The handler goes in before the first read, since GSettings promises change notices only
        // for keys read while a handler is connected. It names no key, so a change elsewhere in
        // the schema also runs readSettings, which just recomputes the flags.
        settingsHandler = g_signal_connect(settings, "changed", G_CALLBACK(&State::settingsChanged), this);
        readSettings();
        source = Source::gsettings;
        return true;
    }

    // Without a portal the scheme comes from the same settings as the motion, where the desktop's
    // schema has it.
    void readSettings() {
        reduce = g_settings_get_boolean(settings, animationsKey) == FALSE;
        // Without this return, a change of the animations setting would overwrite the scheme that
        // the portal gave.
        if (darkFromPortal) return;
        GSettingsSchema* schema = nullptr;
        // g_object_get hands out a reference to the schema. The key must be checked here because
        // settingsWithKey only made sure of enable-animations.
        g_object_get(settings, "settings-schema", &schema, nullptr);
        const bool hasScheme =
            schema != nullptr && g_settings_schema_has_key(schema, colorSchemeKey) != FALSE;
        if (schema != nullptr) g_settings_schema_unref(schema);
        if (!hasScheme) return;
        gchar* scheme = g_settings_get_string(settings, colorSchemeKey);
        dark = g_strcmp0(scheme, "prefer-dark") == 0;
        g_free(scheme);
    }

    static void settingsChanged(GSettings*, const gchar*, gpointer data) {
        static_cast<State*>(data)->readSettings();
    }
};

LinuxDesktopPreferences::LinuxDesktopPreferences() : LinuxDesktopPreferences(Options{}) {}

LinuxDesktopPreferences::LinuxDesktopPreferences(Options options) : state_(std::make_unique<State>()) {
    state_->sounds = settingsWithKey(soundSchema, eventSoundsKey);
    // A false return can still leave a connection behind, when the bus was reached but the portal
    // gave no answer. Nothing is subscribed on it then, so it is dropped at once.
    if (!state_->connectPortal(options) && state_->bus != nullptr) {
        g_object_unref(state_->bus);
        state_->bus = nullptr;
    }
    // The result can be ignored: where the schema or key is absent, `source` stays none and
    // `reduce` stays false.
    if (state_->source != Source::portal) state_->connectSettings();
}

LinuxDesktopPreferences::~LinuxDesktopPreferences() = default;

bool LinuxDesktopPreferences::reduceMotion() const {
    return state_->reduce;
}

bool LinuxDesktopPreferences::prefersDark() const {
    return state_->dark;
}

bool LinuxDesktopPreferences::eventSounds() const {
    return state_->sounds == nullptr || g_settings_get_boolean(state_->sounds, eventSoundsKey) != FALSE;
}

LinuxDesktopPreferences::Source LinuxDesktopPreferences::source() const {
    return state_->source;
}

} // namespace Platform

} // namespace velmo
