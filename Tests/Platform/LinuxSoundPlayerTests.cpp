#include "Base/Environment.h"
#include "Platform/Linux/LinuxSoundPlayer.h"

#include <gtest/gtest.h>

namespace velmo {

namespace {

// Whatever the machine offers (a sound server, a bare device, nothing at all), playing and stopping
// return and an unknown sound is silence; the tests' machines usually have no device. Every sound
// gets a number of its own, silent ones too, so stopping one never reaches another.
TEST(LinuxSoundPlayer, PlaysOrStaysSilentWithoutFailing) {
    Platform::LinuxSoundPlayer player;
    const std::uint32_t first = player.play("trash-empty");
    const std::uint32_t unknown = player.play("no-such-event-sound");
    player.stop(first);
    const std::uint32_t again = player.play("trash-empty");
    player.stop(first);
    player.stop(again);
    EXPECT_NE(first, 0u);
    EXPECT_NE(unknown, first);
    EXPECT_NE(again, first);
    EXPECT_NE(again, unknown);
}

// The module the program ships loads from beside it; a module that is missing and a library that is
// not the module are errors naming the file, and the player then stays silent.
TEST(LinuxSoundPlayer, OnlyTheSoundModuleLoads) {
    const auto path = Environment::executablePath()->parent_path() / Platform::SoundModule::fileName;
    const auto shipped = Platform::LinuxSoundPlayer::loadModule(path);
    EXPECT_TRUE(shipped) << shipped.error();

    const auto missing = Platform::LinuxSoundPlayer::loadModule("/nonexistent/velmo-sound.so");
    ASSERT_FALSE(missing);
    EXPECT_NE(missing.error().find("/nonexistent/velmo-sound.so"), std::string::npos);

    const auto other = Platform::LinuxSoundPlayer::loadModule("libm.so.6");
    ASSERT_FALSE(other);
    EXPECT_NE(other.error().find(Platform::SoundModule::entryName), std::string::npos);
}

} // namespace

} // namespace velmo
