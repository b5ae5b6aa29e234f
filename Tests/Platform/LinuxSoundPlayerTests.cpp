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

} // namespace

} // namespace velmo
