#pragma once

// Records the sounds asked for and those stopped; sound n is `played[n - 1]`. Main thread only.

#include "Platform/SoundPlayer.h"

#include <vector>

namespace velmo {

namespace Platform {

class SimSoundPlayer : public SoundPlayer {
public:
    std::uint32_t play(const std::string& event) override {
        played.push_back(event);
        return static_cast<std::uint32_t>(played.size());
    }
    void stop(std::uint32_t sound) override { stopped.push_back(sound); }

    std::vector<std::string> played;
    std::vector<std::uint32_t> stopped;
};

} // namespace Platform

} // namespace velmo
