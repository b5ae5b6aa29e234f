// The simulated accessibility tree held to the AT-SPI client: a field's text is read by ranges
// counted in characters, letters outside ASCII included, and the field belongs to its program's
// process. The real side reads a small Qt window on a private desktop.

#include "Platform/Linux/LinuxAccessibility.h"
#include "Platform/Sim/SimAccessibility.h"
#include "Support/BackendTest.h"
#include "Support/PrivateDesktopSession.h"
#include "Support/TemporaryFolder.h"

#include <chrono>
#include <filesystem>
#include <sstream>
#include <thread>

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
        field = sim.add("/app/window/field", node);
        sim.attach(application, window);
        sim.attach(window, field);
        sim.setApplication(pid, application);
        sim.setFocused(field);
    }
    Platform::Accessibility& accessibility() { return sim; }
    std::optional<AccessibleElement> focusedField() { return sim.focusedElement(pid); }

    static constexpr std::int32_t pid = 4242;
    Platform::SimAccessibility sim;
    AccessibleElement field;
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
        : pid(desktop.pid), real(Platform::LinuxAccessibility::Options{desktop.session->busAddress()}) {}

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

    std::int32_t pid;
    Platform::LinuxAccessibility real;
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

} // namespace

} // namespace velmo
