// The sound module: libcanberra behind the plain table of Platform/Linux/SoundModule.h. Built as a
// shared object of its own (not into the platform library).

#include "Platform/Linux/SoundModule.h"

#include <canberra.h>

namespace {

VelmoSoundContext* open(const char* applicationName, const char* applicationIdentifier) {
    ca_context* context = nullptr;
    if (ca_context_create(&context) != CA_SUCCESS) return nullptr;
    ca_context_change_props(context, CA_PROP_APPLICATION_NAME, applicationName, CA_PROP_APPLICATION_ID,
                            applicationIdentifier, nullptr);
    if (ca_context_open(context) != CA_SUCCESS) {
        ca_context_destroy(context);
        return nullptr;
    }
    return reinterpret_cast<VelmoSoundContext*>(context);
}

void close(VelmoSoundContext* context) {
    ca_context_destroy(reinterpret_cast<ca_context*>(context));
}

void play(VelmoSoundContext* context, std::uint32_t sound, const char* event) {
    ca_context_play(reinterpret_cast<ca_context*>(context), sound, CA_PROP_EVENT_ID, event,
                    CA_PROP_EVENT_DESCRIPTION, event, nullptr);
}

void cancel(VelmoSoundContext* context, std::uint32_t sound) {
    ca_context_cancel(reinterpret_cast<ca_context*>(context), sound);
}

const VelmoSoundFunctions functions = {open, close, play, cancel};

} // namespace

extern "C" __attribute__((visibility("default"))) const VelmoSoundFunctions*
velmoSoundFunctions(unsigned version) {
    return version == velmo::Platform::SoundModule::version ? &functions : nullptr;
}
