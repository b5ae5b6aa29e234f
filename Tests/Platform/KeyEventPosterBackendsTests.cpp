// The simulated key poster held to the X11 one: the front process is the active window's, keys the
// keyboard carries are posted, and codes past the program's virtual key codes are refused.

#include "Platform/Linux/LinuxKeyEventPoster.h"
#include "Platform/Sim/SimKeyEventPoster.h"
#include "Support/BackendTest.h"
#include "Support/X11Desktop.h"

namespace velmo {

namespace {

using Platform::KeyEventDestination;

struct SimPosterBackend {
    static constexpr const char* name = "Sim";
    static std::unique_ptr<SimPosterBackend> start(std::string&) {
        return std::make_unique<SimPosterBackend>();
    }
    Platform::KeyEventPoster& poster() { return sim; }
    // The shown window takes the focus, as the window manager gives it.
    std::int32_t frontOnceAWindowOf(std::int32_t pid) {
        sim.setFrontProcessIdentifier(pid);
        return sim.frontProcessIdentifier();
    }

    Platform::SimKeyEventPoster sim;
};

// Under a private X server whose window manager activates each new window.
struct LinuxPosterBackend {
    static constexpr const char* name = "Linux";
    static std::unique_ptr<LinuxPosterBackend> start(std::string& whyNot) {
        auto desktop = X11Desktop::start(whyNot, X11Desktop::Manager::openbox);
        if (!desktop) return nullptr;
        return std::make_unique<LinuxPosterBackend>(std::move(desktop));
    }
    explicit LinuxPosterBackend(std::unique_ptr<X11Desktop> started)
        : desktop(std::move(started)), real(desktop->connection()) {}
    Platform::KeyEventPoster& poster() { return real; }
    std::int32_t frontOnceAWindowOf(std::int32_t pid) {
        desktop->window(
            {.className = "Editor", .instance = "editor", .pid = static_cast<unsigned long>(pid)});
        return X11Desktop::askUntil([&] { return real.frontProcessIdentifier(); },
                                    [&](std::int32_t front) { return front == pid; });
    }

    std::unique_ptr<X11Desktop> desktop;
    Platform::LinuxKeyEventPoster real;
};

template <typename Backend> struct KeyEventPosterBackends : BackendTest<Backend> {};
using Backends = ::testing::Types<SimPosterBackend, LinuxPosterBackend>;
TYPED_TEST_SUITE(KeyEventPosterBackends, Backends, BackendName);

TYPED_TEST(KeyEventPosterBackends, TheFrontProcessIsTheActiveWindows) {
    EXPECT_EQ(this->backend->poster().frontProcessIdentifier(), 0) << "no window is active yet";
    EXPECT_EQ(this->backend->frontOnceAWindowOf(4321), 4321);
}

TYPED_TEST(KeyEventPosterBackends, KeysTheKeyboardCarriesArePostedOthersRefused) {
    auto& poster = this->backend->poster();
    const auto post = [&](std::uint16_t keyCode, bool isDown) {
        return poster.post({keyCode, isDown, false, 0}, 0x5E1F, KeyEventDestination::session, 0);
    };
    // A, Return and Escape, pressed and released.
    for (std::uint16_t keyCode : {0, 36, 53}) {
        EXPECT_TRUE(post(keyCode, true)) << keyCode;
        EXPECT_TRUE(post(keyCode, false)) << keyCode;
    }
    // Past the program's virtual key codes, and the largest 16-bit code.
    for (std::uint16_t keyCode : {0x80, 0xFFFF})
        EXPECT_FALSE(post(keyCode, true)) << keyCode;
}

} // namespace

} // namespace velmo
