#pragma once

// Interface sounds through libcanberra, reached through the sound module
// (Platform/Linux/SoundModule.h): the event's sound from the desktop's sound theme (the
// freedesktop theme as the fallback), on the default device. The module loads and the context
// opens on the first sound; when the module cannot be loaded or no device opens, every sound is
// silent.
//
// Thread contract: main thread only.

#include "Base/Expected.h"
#include "Platform/Linux/SoundModule.h"
#include "Platform/SoundPlayer.h"

#include <filesystem>
#include <string>

namespace velmo {

namespace Platform {

class LinuxSoundPlayer : public SoundPlayer {
public:
    LinuxSoundPlayer() = default;
    ~LinuxSoundPlayer() override;
    LinuxSoundPlayer(const LinuxSoundPlayer&) = delete;
    LinuxSoundPlayer& operator=(const LinuxSoundPlayer&) = delete;

    // Loads the module at `path` (kept loaded for the life of the process) and asks it for this
    // program's interface; the reason, naming the file, when it cannot.
    static Expected<const VelmoSoundFunctions*, std::string> loadModule(const std::filesystem::path& path);

    std::uint32_t play(const std::string& event) override;
    void stop(std::uint32_t sound) override;

private:
    const VelmoSoundFunctions* functions_ = nullptr;
    VelmoSoundContext* context_ = nullptr;
    bool failed_ = false;
    std::uint32_t lastSound_ = 0;
};

} // namespace Platform

} // namespace velmo
