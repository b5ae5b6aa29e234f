#pragma once

// Short interface sounds of the desktop's sound theme, named by their event ("trash-empty").
// Playing never fails towards the caller: without a sound device, a theme or the sound itself
// nothing is heard. A sound plays to its end unless the caller stops it by the number `play` gave.
//
// Thread contract: main thread only.

#include <cstdint>
#include <string>

namespace velmo {

namespace Platform {

class SoundPlayer {
public:
    virtual ~SoundPlayer() = default;
    // Starts the sound and returns at once with its number, never 0 and never given twice.
    virtual std::uint32_t play(const std::string& event) = 0;
    // Ends the sound `play` numbered so, if it still plays; a sound that ended is left alone.
    virtual void stop(std::uint32_t sound) = 0;
};

} // namespace Platform

} // namespace velmo
