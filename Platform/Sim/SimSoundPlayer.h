#pragma once

// Records the sounds asked for. Main thread only.

#include "Platform/SoundPlayer.h"

#include <vector>

namespace velmo {

namespace Platform {

class SimSoundPlayer : public SoundPlayer {
public:
    void play(const std::string& event) override { played.push_back(event); }

    std::vector<std::string> played;
};

} // namespace Platform

} // namespace velmo
