#include "JS/Engine/DesktopServices.h"

namespace velmo {

std::shared_ptr<Platform::Pasteboard> DesktopServices::pasteboard() const {
    MutexLock guard(lock_);
    return pasteboard_;
}

void DesktopServices::setPasteboard(std::shared_ptr<Platform::Pasteboard> pasteboard) {
    MutexLock guard(lock_);
    pasteboard_ = std::move(pasteboard);
}

std::shared_ptr<Platform::WordDefinitions> DesktopServices::wordDefinitions() const {
    MutexLock guard(lock_);
    return wordDefinitions_;
}

void DesktopServices::setWordDefinitions(std::shared_ptr<Platform::WordDefinitions> definitions) {
    MutexLock guard(lock_);
    wordDefinitions_ = std::move(definitions);
}

} // namespace velmo
