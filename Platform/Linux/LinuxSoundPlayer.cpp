#include "Platform/Linux/LinuxSoundPlayer.h"

#include <canberra.h>

namespace velmo {

namespace Platform {

LinuxSoundPlayer::~LinuxSoundPlayer() {
    if (context_) ca_context_destroy(context_);
}

std::uint32_t LinuxSoundPlayer::play(const std::string& event) {
    // Numbered even when silent, so a caller's stop never reaches another sound.
    if (++lastSound_ == 0) lastSound_ = 1;
    const std::uint32_t sound = lastSound_;
    if (failed_) return sound;
    if (!context_) {
        if (ca_context_create(&context_) != CA_SUCCESS) {
            context_ = nullptr;
            failed_ = true;
            return sound;
        }
        ca_context_change_props(context_, CA_PROP_APPLICATION_NAME, "Velmo", CA_PROP_APPLICATION_ID,
                                "org.velmo.Velmo", nullptr);
        if (ca_context_open(context_) != CA_SUCCESS) {
            ca_context_destroy(context_);
            context_ = nullptr;
            failed_ = true;
            return sound;
        }
    }
    // The answer says whether it plays; a missing sound or a busy device is simply silence.
    ca_context_play(context_, sound, CA_PROP_EVENT_ID, event.c_str(), CA_PROP_EVENT_DESCRIPTION,
                    event.c_str(), nullptr);
    return sound;
}

void LinuxSoundPlayer::stop(std::uint32_t sound) {
    if (context_ && sound != 0) ca_context_cancel(context_, sound);
}

} // namespace Platform

} // namespace velmo
