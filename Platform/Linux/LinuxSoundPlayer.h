#pragma once

// Interface sounds through libcanberra: the event's sound from the desktop's sound theme (the
// freedesktop theme as the fallback), on the default device. The context opens on the first sound;
// when no device opens, every sound is silent.
//
// Thread contract: main thread only.

#include "Platform/SoundPlayer.h"

struct ca_context;

namespace velmo {

namespace Platform {

class LinuxSoundPlayer : public SoundPlayer {
public:
    LinuxSoundPlayer() = default;
    ~LinuxSoundPlayer() override;
    LinuxSoundPlayer(const LinuxSoundPlayer&) = delete;
    LinuxSoundPlayer& operator=(const LinuxSoundPlayer&) = delete;

    std::uint32_t play(const std::string& event) override;
    void stop(std::uint32_t sound) override;

private:
    ca_context* context_ = nullptr;
    bool failed_ = false;
    std::uint32_t lastSound_ = 0;
};

} // namespace Platform

} // namespace velmo
