#pragma once

// The boundary between the sound player (Platform/Linux/LinuxSoundPlayer.h) and the sound module
// (velmo-sound.so), a shared object of ours that holds libcanberra and is loaded with the first
// sound: libcanberra and what it brings (its theme cache, the Vorbis decoder, its plugin loader)
// would otherwise be mapped by every start, though most runs play nothing. Plain C, so no
// exception and no C++ object crosses.
//
// Thread rule: a context belongs to one thread at a time.

#include <cstdint>

extern "C" {

typedef struct VelmoSoundContext VelmoSoundContext;

typedef struct VelmoSoundFunctions {
    // A context on the default device, named for the application; NULL when no device opens.
    VelmoSoundContext* (*open)(const char* applicationName, const char* applicationIdentifier);
    void (*close)(VelmoSoundContext* context);
    // Plays the event's sound from the desktop's sound theme as number `sound`; a missing sound or
    // a busy device is silence.
    void (*play)(VelmoSoundContext* context, std::uint32_t sound, const char* event);
    // Stops sound number `sound` if it still plays.
    void (*cancel)(VelmoSoundContext* context, std::uint32_t sound);
} VelmoSoundFunctions;

// The module's functions when it speaks interface `version`; NULL when it speaks another.
typedef const VelmoSoundFunctions* (*VelmoSoundEntry)(unsigned version);
}

namespace velmo {

namespace Platform {

namespace SoundModule {

// The module's file name; it lies beside the program.
inline constexpr const char* fileName = "velmo-sound.so";
// The name of its VelmoSoundEntry.
inline constexpr const char* entryName = "velmoSoundFunctions";
// The interface of this header; raised with every change to a type or function above.
inline constexpr unsigned version = 1;

} // namespace SoundModule

} // namespace Platform

} // namespace velmo
