/*
 * Keeps one process-wide flag, false until set; relaxed loads and stores keep it atomic but order
 * no other memory.
 */
#include "Velmo/Settings/ShortcutRecorder.h"

#include <atomic>

namespace velmo {

namespace ShortcutRecorder {

namespace {
std::atomic<bool> recording{false};
} // namespace

bool isRecording() {
    return recording.load(std::memory_order_relaxed);
}

void setRecording(bool value) {
    recording.store(value, std::memory_order_relaxed);
}

} // namespace ShortcutRecorder

} // namespace velmo
