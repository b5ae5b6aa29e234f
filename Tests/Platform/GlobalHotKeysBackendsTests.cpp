// The simulated hot keys held to the X11 ones: both refuse a combination another program holds,
// each with its platform's status, and a key code no key carries.

#include "Platform/Linux/LinuxGlobalHotKeys.h"
#include "Platform/Linux/LinuxKeyEventPoster.h"
#include "Platform/Sim/SimGlobalHotKeys.h"
#include "Support/BackendTest.h"

// X11 last: its macros (None, Bool, Status) clash with ordinary names.
#include "Support/X11Desktop.h"

namespace velmo {

namespace {

using Platform::GlobalHotKeys;

struct SimHotKeysBackend {
    static constexpr const char* name = "Sim";
    static constexpr int heldStatus = Platform::SimGlobalHotKeys::alreadyHeld;
    static constexpr int noKeyStatus = Platform::SimGlobalHotKeys::noSuchKey;
    static std::unique_ptr<SimHotKeysBackend> start(std::string&) {
        return std::make_unique<SimHotKeysBackend>();
    }
    GlobalHotKeys& hotKeys() { return sim; }
    void holdElsewhere(std::uint32_t keyCode, Modifiers modifiers) {
        sim.setHeldElsewhere({{keyCode, modifiers}});
    }

    Platform::SimGlobalHotKeys sim;
};

// Under a private X server, where another client of the server is the other program.
struct LinuxHotKeysBackend {
    static constexpr const char* name = "Linux";
    static constexpr int heldStatus = BadAccess;
    static constexpr int noKeyStatus = BadValue;
    static std::unique_ptr<LinuxHotKeysBackend> start(std::string& whyNot) {
        auto desktop = X11Desktop::start(whyNot, X11Desktop::Manager::none);
        if (!desktop) return nullptr;
        return std::make_unique<LinuxHotKeysBackend>(std::move(desktop));
    }
    explicit LinuxHotKeysBackend(std::unique_ptr<X11Desktop> started)
        : desktop(std::move(started)), real(desktop->connection()) {}
    GlobalHotKeys& hotKeys() { return real; }
    // Grabs the combination as the hot keys would.
    void holdElsewhere(std::uint32_t keyCode, Modifiers modifiers) {
        Display* other = desktop->other();
        const std::pair<Modifier, unsigned> masks[] = {{Modifier::Super, Mod4Mask},
                                                       {Modifier::Shift, ShiftMask},
                                                       {Modifier::Alt, Mod1Mask},
                                                       {Modifier::Control, ControlMask}};
        unsigned mask = 0;
        for (const auto& [modifier, xMask] : masks) {
            if (modifiers.contains(modifier)) mask |= xMask;
        }
        auto xKeyCode = Platform::LinuxKeyEventPoster::keyCodeOn(other, static_cast<std::uint16_t>(keyCode));
        ASSERT_NE(xKeyCode, 0u);
        XGrabKey(other, static_cast<int>(xKeyCode), mask, DefaultRootWindow(other), False, GrabModeAsync,
                 GrabModeAsync);
        XSync(other, False);
    }

    std::unique_ptr<X11Desktop> desktop;
    Platform::LinuxGlobalHotKeys real;
};

template <typename Backend> struct GlobalHotKeysBackends : BackendTest<Backend> {};
using Backends = ::testing::Types<SimHotKeysBackend, LinuxHotKeysBackend>;
TYPED_TEST_SUITE(GlobalHotKeysBackends, Backends, BackendName);

// Ctrl+Alt+Super+P, the launch combination, and Ctrl+Super+P.
constexpr std::uint32_t keyP = 35;
constexpr Modifiers launchModifiers = {Modifier::Control, Modifier::Alt, Modifier::Super};
constexpr Modifiers otherModifiers = {Modifier::Control, Modifier::Super};

TYPED_TEST(GlobalHotKeysBackends, CombinationHeldElsewhereIsRefusedAndOthersStayFree) {
    this->backend->holdElsewhere(keyP, launchModifiers);
    auto& hotKeys = this->backend->hotKeys();
    auto refused = hotKeys.registerHotKey(keyP, launchModifiers);
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error(), TypeParam::heldStatus);
    EXPECT_TRUE(hotKeys.registerHotKey(keyP, otherModifiers).has_value());
}

TYPED_TEST(GlobalHotKeysBackends, KeyCodesNoKeyCarriesAreRefused) {
    auto& hotKeys = this->backend->hotKeys();
    // Past the program's virtual key codes, the largest 16-bit code, and one beyond 16 bits.
    for (std::uint32_t keyCode : {0x80u, 0xFFFFu, 0x10000u}) {
        auto refused = hotKeys.registerHotKey(keyCode, launchModifiers);
        ASSERT_FALSE(refused.has_value()) << keyCode;
        EXPECT_EQ(refused.error(), TypeParam::noKeyStatus) << keyCode;
    }
    EXPECT_TRUE(hotKeys.registerHotKey(keyP, launchModifiers).has_value());
}

} // namespace

} // namespace velmo
