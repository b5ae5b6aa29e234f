#include "Platform/Linux/LinuxSoundPlayer.h"

#include <canberra.h>

namespace velmo {

namespace Platform {

LinuxSoundPlayer::~LinuxSoundPlayer() {
    if (context_) ca_context_destroy(context_);
}

void LinuxSoundPlayer::play(const std::string& event) {
    if (failed_) return;
    if (!context_) {
        if (ca_context_create(&context_) != CA_SUCCESS) {
            context_ = nullptr;
            failed_ = true;
            return;
        }
        ca_context_change_props(context_, CA_PROP_APPLICATION_NAME, "Velmo", CA_PROP_APPLICATION_ID,
                                "org.velmo.Velmo", nullptr);
        if (ca_context_open(context_) != CA_SUCCESS) {
            ca_context_destroy(context_);
            context_ = nullptr;
            failed_ = true;
            return;
        }
    }
    // The answer says whether it plays; a missing sound or a busy device is simply silence.
    ca_context_play(context_, 0, CA_PROP_EVENT_ID, event.c_str(), CA_PROP_EVENT_DESCRIPTION, event.c_str(),
                    nullptr);
}

} // namespace Platform

} // namespace velmo
