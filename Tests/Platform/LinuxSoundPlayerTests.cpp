#include "Platform/Linux/LinuxSoundPlayer.h"

#include <gtest/gtest.h>

namespace velmo {

namespace {

// Whatever the machine offers (a sound server, a bare device, nothing at all), playing returns and
// an unknown sound is silence; the tests' machines usually have no device.
TEST(LinuxSoundPlayer, PlaysOrStaysSilentWithoutFailing) {
    Platform::LinuxSoundPlayer player;
    player.play("trash-empty");
    player.play("no-such-event-sound");
    player.play("trash-empty");
}

} // namespace

} // namespace velmo
