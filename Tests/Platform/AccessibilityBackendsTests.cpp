// The simulated accessibility tree held to the AT-SPI client: a field's text is read by ranges
// counted in characters, letters outside ASCII included, and the field belongs to its program's
// process. The real side reads a small Qt window on a private desktop.

#include "Platform/Linux/LinuxAccessibility.h"
#include "Platform/Sim/SimAccessibility.h"
#include "Support/BackendTest.h"
#include "Support/PrivateDesktopSession.h"
#include "Support/TemporaryFolder.h"

#include <atomic>
#include <chrono>
#include <filesystem>
#include <gio/gio.h>
#include <sstream>
#include <thread>
#include <unistd.h>

namespace velmo {

namespace {

using namespace std::chrono_literals;
using Platform::AccessibleElement;
using Platform::TextSpan;

// Twelve characters, seven of them one byte long.
const std::string fieldText = "Grüße aus 東京";

struct SimAccessibilityBackend {
    static constexpr const char* name = "Sim";
    static std::unique_ptr<SimAccessibilityBackend> start(std::string&) {
        return std::make_unique<SimAccessibilityBackend>();
    }
    SimAccessibilityBackend() {
        Platform::SimAccessibility::Node node;
        node.processIdentifier = pid;
        const auto application = sim.add("/app", node);
        const auto window = sim.add("/app/window", node);
        node.text = fieldText;
        node.role = Platform::AccessibleRole::entry;
        node.valueSettable = true;
        node.selection = TextSpan{12, 12};
        node.frame = Rect{10, 10, 200, 24};
        field = sim.add("/app/window/field", node);
        sim.attach(application, window);
        sim.attach(window, field);
        sim.setApplication(pid, application);
        sim.setFocused(field);
        Platform::SimAccessibility::Node silentNode;
        silentNode.silent = true;
        silent = sim.add("/silent", silentNode);
    }
    Platform::Accessibility& accessibility() { return sim; }
    std::optional<AccessibleElement> focusedField() { return sim.focusedElement(pid); }
    std::optional<AccessibleElement> silentElement() { return silent; }

    static constexpr std::int32_t pid = 4242;
    Platform::SimAccessibility sim;
    AccessibleElement field;
    AccessibleElement silent;
};

// A connection of its own on the accessibility bus that the session bus at `sessionBusAddress`
// names; null when either cannot be reached.
GDBusConnection* connectToAccessibilityBus(const std::string& sessionBusAddress) {
    const auto flags = static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                                         G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION);
    GDBusConnection* session =
        g_dbus_connection_new_for_address_sync(sessionBusAddress.c_str(), flags, nullptr, nullptr, nullptr);
    if (!session) return nullptr;
    GVariant* address = g_dbus_connection_call_sync(session, "org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus",
                                                    "GetAddress", nullptr, G_VARIANT_TYPE("(s)"),
                                                    G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr);
    g_object_unref(session);
    if (!address) return nullptr;
    const char* text = nullptr;
    g_variant_get(address, "(&s)", &text);
    GDBusConnection* connection =
        g_dbus_connection_new_for_address_sync(text, flags, nullptr, nullptr, nullptr);
    g_variant_unref(address);
    return connection;
}

// A connection on the accessibility bus that hears every question and answers none.
class SilentPeer {
public:
    explicit SilentPeer(const std::string& sessionBusAddress) {
        connection_ = connectToAccessibilityBus(sessionBusAddress);
        if (connection_) g_dbus_connection_add_filter(connection_, &swallow, &heard_, nullptr);
    }
    ~SilentPeer() {
        if (connection_) g_object_unref(connection_);
    }
    SilentPeer(const SilentPeer&) = delete;
    SilentPeer& operator=(const SilentPeer&) = delete;

    std::optional<AccessibleElement> element() const {
        if (!connection_) return std::nullopt;
        return AccessibleElement{g_dbus_connection_get_unique_name(connection_), path};
    }
    int heard() const { return heard_.load(); }

    // Tells every listener that the element's selection changed, as a toolkit does.
    bool announceSelectionChange() {
        return connection_ &&
               g_dbus_connection_emit_signal(
                   connection_, nullptr, path, "org.a11y.atspi.Event.Object", "TextSelectionChanged",
                   g_variant_new("(siiva{sv})", "", 0, 0, g_variant_new_int32(0), nullptr), nullptr);
    }
    // Puts its application into the registry's list, as a toolkit does once accessibility is on.
    bool joinRegistry() {
        if (!connection_) return false;
        GVariant* reply = g_dbus_connection_call_sync(
            connection_, "org.a11y.atspi.Registry", "/org/a11y/atspi/accessible/root",
            "org.a11y.atspi.Socket", "Embed",
            g_variant_new("((so))", g_dbus_connection_get_unique_name(connection_), rootPath), nullptr,
            G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr);
        if (reply) g_variant_unref(reply);
        return reply != nullptr;
    }
    // Leaves the bus, as a program that ends.
    void leave() {
        if (connection_) g_dbus_connection_close_sync(connection_, nullptr, nullptr);
    }

private:
    static GDBusMessage* swallow(GDBusConnection*, GDBusMessage* message, gboolean incoming, gpointer heard) {
        if (!incoming || g_dbus_message_get_message_type(message) != G_DBUS_MESSAGE_TYPE_METHOD_CALL)
            return message;
        static_cast<std::atomic<int>*>(heard)->fetch_add(1);
        g_object_unref(message);
        return nullptr;
    }

    static constexpr const char* path = "/org/a11y/atspi/accessible/1";
    static constexpr const char* rootPath = "/org/a11y/atspi/accessible/root";
    GDBusConnection* connection_ = nullptr;
    std::atomic<int> heard_{0};
};

// A connection on the accessibility bus that answers as a toolkit's text field from a script: its
// role, a selection or a caret, the text by characters, and rectangles for the range, its characters
// (character i at x = 100 + 10 i, 10 by 20) and the field. The field lies ten levels deep; an
// ancestor d levels above it is editable where bit d of the script's mask is set.
class ScriptedField {
public:
    struct Script {
        std::uint32_t role = 79;
        int selections = 1;
        TextSpan selection{};
        int caret = 0;
        Rect range{};
        bool answersText = true;
        unsigned editableAncestors = 0;
    };
    static constexpr Rect frame{10, 10, 200, 24};

    ScriptedField(const std::string& sessionBusAddress, Script script) : script_(std::move(script)) {
        connection_ = connectToAccessibilityBus(sessionBusAddress);
        if (connection_) g_dbus_connection_add_filter(connection_, &answer, this, nullptr);
    }
    ~ScriptedField() {
        if (connection_) g_object_unref(connection_);
    }
    ScriptedField(const ScriptedField&) = delete;
    ScriptedField& operator=(const ScriptedField&) = delete;

    std::optional<AccessibleElement> element() const {
        if (!connection_) return std::nullopt;
        return AccessibleElement{g_dbus_connection_get_unique_name(connection_), pathAt(fieldDepth)};
    }

private:
    static constexpr int fieldDepth = 10;
    static std::string pathAt(int depth) {
        return depth < 0 ? "/org/a11y/atspi/null" : "/org/a11y/atspi/accessible/" + std::to_string(depth);
    }

    static GVariant* extents(Rect rect) {
        return g_variant_new("(iiii)", static_cast<gint32>(rect.x), static_cast<gint32>(rect.y),
                             static_cast<gint32>(rect.width), static_cast<gint32>(rect.height));
    }

    // The answer to one question; none: the method is unknown.
    GVariant* reply(GDBusMessage* message) const {
        const std::string member =
            g_dbus_message_get_member(message) ? g_dbus_message_get_member(message) : "";
        GVariant* arguments = g_dbus_message_get_body(message);
        const std::string path = g_dbus_message_get_path(message) ? g_dbus_message_get_path(message) : "";
        const int depth = std::stoi(path.substr(path.rfind('/') + 1));
        if (member == "GetRole") return g_variant_new("(u)", script_.role);
        if (member == "GetState") {
            const bool editable =
                depth == fieldDepth || ((script_.editableAncestors >> (fieldDepth - depth)) & 1u);
            GVariantBuilder words;
            g_variant_builder_init(&words, G_VARIANT_TYPE("au"));
            g_variant_builder_add(&words, "u", editable ? 1u << 7 : 0u);
            g_variant_builder_add(&words, "u", 0u);
            return g_variant_new("(au)", &words);
        }
        if (member == "GetNSelections") return g_variant_new("(i)", script_.selections);
        if (member == "GetSelection")
            return g_variant_new("(ii)", script_.selection.start, script_.selection.end);
        if (member == "Get") {
            const char* interface = nullptr;
            const char* property = nullptr;
            g_variant_get(arguments, "(&s&s)", &interface, &property);
            if (std::string_view(property) != "Parent")
                return g_variant_new("(v)", g_variant_new_int32(script_.caret));
            return g_variant_new("(v)", g_variant_new("(so)", g_dbus_connection_get_unique_name(connection_),
                                                      pathAt(depth - 1).c_str()));
        }
        if (member == "GetExtents") return g_variant_new("(@(iiii))", extents(frame));
        if (member == "GetRangeExtents") return extents(script_.range);
        if (member == "GetCharacterExtents") {
            gint32 offset = 0;
            guint32 coordinates = 0;
            g_variant_get(arguments, "(iu)", &offset, &coordinates);
            return extents(Rect{100.0 + 10 * offset, 50, 10, 20});
        }
        if (member == "GetText" && script_.answersText) {
            gint32 start = 0, end = 0;
            g_variant_get(arguments, "(ii)", &start, &end);
            gchar* piece = g_utf8_substring(fieldText.c_str(), start, end);
            GVariant* value = g_variant_new("(s)", piece);
            g_free(piece);
            return value;
        }
        return nullptr;
    }

    static GDBusMessage* answer(GDBusConnection* connection, GDBusMessage* message, gboolean incoming,
                                gpointer self) {
        if (!incoming || g_dbus_message_get_message_type(message) != G_DBUS_MESSAGE_TYPE_METHOD_CALL)
            return message;
        GVariant* value = static_cast<ScriptedField*>(self)->reply(message);
        GDBusMessage* response =
            value
                ? g_dbus_message_new_method_reply(message)
                : g_dbus_message_new_method_error(message, "org.freedesktop.DBus.Error.UnknownMethod", "no");
        if (value) g_dbus_message_set_body(response, value);
        g_dbus_connection_send_message(connection, response, G_DBUS_SEND_MESSAGE_FLAGS_NONE, nullptr,
                                       nullptr);
        g_object_unref(response);
        g_object_unref(message);
        return nullptr;
    }

    Script script_;
    GDBusConnection* connection_ = nullptr;
};

// One private desktop with the probe window for the whole program: the buses start once.
struct ProbeDesktop {
    TemporaryFolder folder;
    std::unique_ptr<PrivateDesktopSession> session;
    std::string whyNot;
    pid_t pid = 0;

    ProbeDesktop() {
        session = PrivateDesktopSession::start(folder.path() / "session", whyNot);
        if (!session) return;
        int pipeEnds[2];
        if (::pipe(pipeEnds) != 0) {
            whyNot = "no pipe for the probe";
            return;
        }
        const auto program =
            std::filesystem::read_symlink("/proc/self/exe").parent_path() / "velmo-accessible-probe";
        const auto spawned =
            session->spawn({program.string(), "--text=" + fieldText},
                           {"QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1", "QT_QPA_PLATFORM=xcb"}, pipeEnds[1]);
        ::close(pipeEnds[1]);
        const std::string line = spawned ? PrivateDesktopSession::readLine(pipeEnds[0], 20s) : std::string();
        ::close(pipeEnds[0]);
        std::istringstream words(line);
        std::string ready;
        unsigned long window = 0;
        words >> ready >> window;
        if (ready != "ready") {
            whyNot = "the probe window did not show (" + program.string() + ")";
            return;
        }
        if (!session->run({"xdotool", "windowactivate", "--sync", std::to_string(window)})) {
            whyNot = "the probe window could not be activated (Debian package xdotool)";
            return;
        }
        pid = *spawned;
    }

    static ProbeDesktop& shared() {
        static ProbeDesktop desktop;
        return desktop;
    }
};

struct LinuxAccessibilityBackend {
    static constexpr const char* name = "Linux";
    static std::unique_ptr<LinuxAccessibilityBackend> start(std::string& whyNot) {
        auto& desktop = ProbeDesktop::shared();
        whyNot = desktop.whyNot;
        if (desktop.pid == 0) return nullptr;
        return std::make_unique<LinuxAccessibilityBackend>(desktop);
    }
    explicit LinuxAccessibilityBackend(ProbeDesktop& desktop)
        : pid(desktop.pid), real(Platform::LinuxAccessibility::Options{desktop.session->busAddress()}),
          peer(desktop.session->busAddress()) {}

    Platform::Accessibility& accessibility() { return real; }
    // The toolkit publishes its tree on its own time.
    std::optional<AccessibleElement> focusedField() {
        const auto end = std::chrono::steady_clock::now() + 20s;
        for (;;) {
            auto focused = real.focusedElement(pid);
            if ((focused && real.text(*focused, {0, 1})) || std::chrono::steady_clock::now() > end)
                return focused;
            std::this_thread::sleep_for(20ms);
        }
    }

    std::optional<AccessibleElement> silentElement() { return peer.element(); }

    std::int32_t pid;
    Platform::LinuxAccessibility real;
    SilentPeer peer;
};

template <typename Backend> struct AccessibilityBackends : BackendTest<Backend> {};
using Backends = ::testing::Types<SimAccessibilityBackend, LinuxAccessibilityBackend>;
TYPED_TEST_SUITE(AccessibilityBackends, Backends, BackendName);

TYPED_TEST(AccessibilityBackends, TextRangesCountCharactersNotBytes) {
    const auto field = this->backend->focusedField();
    ASSERT_TRUE(field.has_value());
    const struct {
        TextSpan span;
        const char* expected;
    } cases[] = {
        {{0, 12}, "Grüße aus 東京"}, {{0, 5}, "Grüße"}, {{2, 4}, "üß"}, {{10, 12}, "東京"}, {{6, 6}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(this->backend->accessibility().text(*field, c.span), c.expected);
    }
}

TYPED_TEST(AccessibilityBackends, TheFocusedFieldBelongsToItsProgramsProcess) {
    const auto field = this->backend->focusedField();
    ASSERT_TRUE(field.has_value());
    auto& accessibility = this->backend->accessibility();
    const auto pid = accessibility.processIdentifier(*field);
    ASSERT_TRUE(pid.has_value());
    EXPECT_TRUE(accessibility.applicationElement(*pid).has_value());
}

TYPED_TEST(AccessibilityBackends, TheFocusedFieldsSnapshotTellsAnEditableTextEntry) {
    const auto field = this->backend->focusedField();
    ASSERT_TRUE(field.has_value());
    const auto snapshot = this->backend->accessibility().textSnapshot(*field);
    EXPECT_FALSE(snapshot.timedOut);
    ASSERT_TRUE(snapshot.role.has_value());
    EXPECT_TRUE(Platform::AccessibleRoles::isTextEntry(*snapshot.role));
    EXPECT_EQ(snapshot.valueSettable, true);
    ASSERT_TRUE(snapshot.range.has_value());
    EXPECT_LE(snapshot.range->end, 12);
    ASSERT_TRUE(snapshot.frame.has_value());
    EXPECT_GT(snapshot.frame->width, 0);
}

// An application that never answers costs the snapshot its time-out and tells nothing.
TYPED_TEST(AccessibilityBackends, AnElementThatNeverAnswersTimesOut) {
    const auto silent = this->backend->silentElement();
    ASSERT_TRUE(silent.has_value());
    auto& accessibility = this->backend->accessibility();
    accessibility.setTimeout(50ms);
    const auto snapshot = accessibility.textSnapshot(*silent);
    EXPECT_TRUE(snapshot.timedOut);
    EXPECT_FALSE(snapshot.role || snapshot.valueSettable || snapshot.range || snapshot.text ||
                 snapshot.frame);
}

// The snapshot's first questions go out together: the silent application has heard more than one
// when the first time-out ends the snapshot.
TEST(LinuxAccessibilityTest, AsksTheQuestionsOfASnapshotAtOnce) {
    std::string whyNot;
    auto backend = LinuxAccessibilityBackend::start(whyNot);
    if (!backend) GTEST_SKIP() << whyNot;
    const auto silent = backend->silentElement();
    ASSERT_TRUE(silent.has_value());
    backend->real.setTimeout(50ms);
    const int before = backend->peer.heard();
    EXPECT_TRUE(backend->real.textSnapshot(*silent).timedOut);
    EXPECT_GT(backend->peer.heard() - before, 1);
}

// A snapshot asks only what decides something, and still tells what it did: the range's rectangle,
// else its characters' (from a toolkit that answers ranges with nothing, on the first read and on
// the later ones alike), the caret's without a selection, the frame where no text came, nothing of
// a password field's text.
TEST(LinuxAccessibilityTest, ASnapshotTellsTheSameWhateverItLeftUnasked) {
    std::string whyNot;
    auto backend = LinuxAccessibilityBackend::start(whyNot);
    if (!backend) GTEST_SKIP() << whyNot;
    using Script = ScriptedField::Script;
    const Rect frame = ScriptedField::frame;
    const struct {
        const char* name;
        Script script;
        std::optional<TextSpan> range;
        std::optional<std::string> text;
        std::optional<Rect> bounds;
        std::optional<Rect> frame;
    } cases[] = {
        {"a selection and its rectangle",
         {.selection = {2, 5}, .range = {120, 50, 30, 20}},
         TextSpan{2, 5},
         "üße",
         Rect{120, 50, 30, 20},
         std::nullopt},
        {"a range answered with nothing",
         {.selection = {5, 2}, .range = {0, 0, 0, 0}},
         TextSpan{2, 5},
         "üße",
         Rect{120, 50, 30, 20},
         std::nullopt},
        {"one character answered with nothing",
         {.selection = {10, 11}},
         TextSpan{10, 11},
         "東",
         Rect{200, 50, 10, 20},
         std::nullopt},
        {"the caret",
         {.selections = 0, .caret = 4},
         TextSpan{4, 4},
         std::nullopt,
         Rect{140, 50, 10, 20},
         frame},
        {"a selection without its text",
         {.selection = {2, 5}, .range = {120, 50, 30, 20}, .answersText = false},
         TextSpan{2, 5},
         std::nullopt,
         Rect{120, 50, 30, 20},
         frame},
        {"a password field",
         {.role = 40, .selection = {2, 5}, .range = {120, 50, 30, 20}},
         TextSpan{2, 5},
         std::nullopt,
         std::nullopt,
         std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedField field(ProbeDesktop::shared().session->busAddress(), c.script);
        const auto element = field.element();
        ASSERT_TRUE(element.has_value());
        for (int read = 0; read < 2; ++read) {
            SCOPED_TRACE(read);
            const auto snapshot = backend->real.textSnapshot(*element);
            EXPECT_FALSE(snapshot.timedOut);
            EXPECT_EQ(snapshot.range, c.range);
            EXPECT_EQ(snapshot.text, c.text);
            EXPECT_EQ(snapshot.bounds, c.bounds);
            if (c.frame) {
                EXPECT_EQ(snapshot.frame, c.frame);
            }
        }
    }
}

// An editable ancestor makes selected text editable up to four levels above it.
TEST(LinuxAccessibilityTest, FindsAnEditableAncestorUpToFourLevelsUp) {
    std::string whyNot;
    auto backend = LinuxAccessibilityBackend::start(whyNot);
    if (!backend) GTEST_SKIP() << whyNot;
    const struct {
        unsigned editableAncestors;
        bool expected;
    } cases[] = {
        {0, false},      {1u << 1, true},  {1u << 3, true},
        {1u << 4, true}, {1u << 5, false}, {1u << 2 | 1u << 9, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.editableAncestors);
        ScriptedField field(ProbeDesktop::shared().session->busAddress(),
                            {.editableAncestors = c.editableAncestors});
        const auto element = field.element();
        ASSERT_TRUE(element.has_value());
        EXPECT_EQ(backend->real.hasEditableAncestor(*element), c.expected);
    }
}

// What is known of a connection goes with it: an element whose program left the bus is no longer
// taken for the one the user works in.
TEST(LinuxAccessibilityTest, ForgetsAnElementWhoseConnectionLeftTheBus) {
    std::string whyNot;
    auto backend = LinuxAccessibilityBackend::start(whyNot);
    if (!backend) GTEST_SKIP() << whyNot;
    SilentPeer peer(ProbeDesktop::shared().session->busAddress());
    const auto element = peer.element();
    ASSERT_TRUE(element.has_value());
    auto& real = backend->real;
    real.setTimeout(50ms);
    const auto until = [](auto done) {
        const auto end = std::chrono::steady_clock::now() + 10s;
        while (!done() && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(10ms);
        return done();
    };
    ASSERT_TRUE(peer.announceSelectionChange());
    ASSERT_TRUE(until([&] { return real.focusedElement(::getpid()) == element; }));
    peer.leave();
    EXPECT_TRUE(until([&] { return real.focusedElement(::getpid()) != element; }));
}

// A process the registry lists no application of is taken at that word only until the list
// changes: once its toolkit joins the registry, its application is found.
TEST(LinuxAccessibilityTest, FindsAnApplicationThatJoinsTheRegistryAfterALookFoundNone) {
    std::string whyNot;
    auto backend = LinuxAccessibilityBackend::start(whyNot);
    if (!backend) GTEST_SKIP() << whyNot;
    SilentPeer peer(ProbeDesktop::shared().session->busAddress());
    ASSERT_TRUE(peer.element().has_value());
    auto& real = backend->real;
    EXPECT_FALSE(real.applicationElement(::getpid()).has_value());
    ASSERT_TRUE(peer.joinRegistry());
    const auto end = std::chrono::steady_clock::now() + 10s;
    while (!real.applicationElement(::getpid()) && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(10ms);
    EXPECT_TRUE(real.applicationElement(::getpid()).has_value());
    peer.leave();
}

} // namespace

} // namespace velmo
