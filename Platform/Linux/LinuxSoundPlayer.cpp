/*
 * Plays named sounds through a table of functions from a module that is loaded at the first sound.
 * Each sound gets a number by which the caller can stop it later. One failed attempt to load or
 * open is final: later sounds are numbered but stay silent.
 */
#include "Platform/Linux/LinuxSoundPlayer.h"

#include "Base/ProgramModule.h"

namespace velmo {

namespace Platform {

LinuxSoundPlayer::~LinuxSoundPlayer() {
    if (context_) functions_->close(context_);
}

Expected<const VelmoSoundFunctions*, std::string>
LinuxSoundPlayer::loadModule(const std::filesystem::path& path) {
    auto entry = ProgramModule::entry(path, SoundModule::entryName);
    if (!entry) return unexpected(entry.error());
    const VelmoSoundFunctions* functions = reinterpret_cast<VelmoSoundEntry>(*entry)(SoundModule::version);
    if (!functions)
        return unexpected(path.string() + ": does not speak interface version " +
                          std::to_string(SoundModule::version));
    return functions;
}

// The counter skips 0, which stop ignores: after 4294967295 comes 1.
std::uint32_t LinuxSoundPlayer::play(const std::string& event) {
    // Numbered even when silent, so a caller's stop never reaches another sound.
    if (++lastSound_ == 0) lastSound_ = 1;
    const std::uint32_t sound = lastSound_;
    if (failed_) return sound;
    if (!context_) {
        const auto path = ProgramModule::besideProgram(SoundModule::fileName);
        const auto functions =
            path ? loadModule(*path)
                 : Expected<const VelmoSoundFunctions*, std::string>(unexpected(path.error()));
        // A missing path, a failed load and a context that does not open all end as null, so one
        // test covers them.
        context_ = functions ? (*functions)->open("Velmo", "org.velmo.Velmo") : nullptr;
        if (!context_) {
            failed_ = true;
            return sound;
        }
        // Set only with an open context, so a non-null context_ is enough for stop and the
        // destructor to use it.
        functions_ = *functions;
    }
    functions_->play(context_, sound, event.c_str());
    return sound;
}

void LinuxSoundPlayer::stop(std::uint32_t sound) {
    if (context_ && sound != 0) functions_->cancel(context_, sound);
}

} // namespace Platform

} // namespace velmo
