#pragma once

// Short interface sounds of the desktop's sound theme, named by their event ("trash-empty").
// Playing never fails towards the caller: without a sound device, a theme or the sound itself
// nothing is heard.
//
// Thread contract: main thread only.

#include <string>

namespace velmo {

namespace Platform {

class SoundPlayer {
public:
    virtual ~SoundPlayer() = default;
    // Starts the sound and returns at once; it plays to its end.
    virtual void play(const std::string& event) = 0;
};

} // namespace Platform

} // namespace velmo
