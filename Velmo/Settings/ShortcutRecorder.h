#pragma once

// Whether a shortcut field of the settings window is recording a key combination right now. The
// settings window sets it; the selection monitor only reads it, and ignores every key press while
// it is true. Safe from any thread.

namespace velmo {

namespace ShortcutRecorder {

bool isRecording();
void setRecording(bool recording);

} // namespace ShortcutRecorder

} // namespace velmo
