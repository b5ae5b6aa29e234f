// The simulated sound player held to the one over libcanberra: any event name, known to the sound
// theme or not, plays or is silence and returns to the caller, again and again. The tests'
// machines usually have no sound device, so what is heard is not compared.

#include "Platform/Linux/LinuxSoundPlayer.h"
#include "Platform/Sim/SimSoundPlayer.h"
#include "Support/BackendTest.h"

namespace velmo {

namespace {

template <typename Player> struct PlayerBackend {
    static constexpr const char* name = std::is_same_v<Player, Platform::SimSoundPlayer> ? "Sim" : "Linux";
    static std::unique_ptr<PlayerBackend> start(std::string&) { return std::make_unique<PlayerBackend>(); }
    Player player;
};

template <typename Backend> struct SoundPlayerBackends : BackendTest<Backend> {};
using Backends =
    ::testing::Types<PlayerBackend<Platform::SimSoundPlayer>, PlayerBackend<Platform::LinuxSoundPlayer>>;
TYPED_TEST_SUITE(SoundPlayerBackends, Backends, BackendName);

TYPED_TEST(SoundPlayerBackends, AnyEventNamePlaysOrIsSilenceWithoutFailing) {
    const std::string names[] = {"trash-empty", "no-such-event-sound", "", "Grüße an 東京",
                                 "a/../b",      std::string(4096, 'x')};
    for (int round = 0; round < 2; ++round)
        for (const auto& name : names)
            this->backend->player.play(name);
}

} // namespace

} // namespace velmo
