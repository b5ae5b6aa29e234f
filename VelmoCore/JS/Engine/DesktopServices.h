#pragma once

// The desktop services the natives of one host reach: the pasteboard behind the `pasteboard`
// global, which running actions read and replace, and the dictionary behind `util`'s definitions.
// None (the default) reads as empty, takes no writes and knows no word. The natives use them on
// the host queue, so each must allow use from there.
//
// Thread contract: any thread; lock_ guards both.

#include "Base/Mutex.h"
#include "Platform/Pasteboard.h"
#include "Platform/WordDefinitions.h"

#include <memory>

namespace velmo {

class DesktopServices {
public:
    DesktopServices() = default;
    DesktopServices(const DesktopServices&) = delete;
    DesktopServices& operator=(const DesktopServices&) = delete;

    std::shared_ptr<Platform::Pasteboard> pasteboard() const EXCLUDES(lock_);
    void setPasteboard(std::shared_ptr<Platform::Pasteboard> pasteboard) EXCLUDES(lock_);
    std::shared_ptr<Platform::WordDefinitions> wordDefinitions() const EXCLUDES(lock_);
    void setWordDefinitions(std::shared_ptr<Platform::WordDefinitions> definitions) EXCLUDES(lock_);

private:
    mutable Mutex lock_;
    std::shared_ptr<Platform::Pasteboard> pasteboard_ GUARDED_BY(lock_);
    std::shared_ptr<Platform::WordDefinitions> wordDefinitions_ GUARDED_BY(lock_);
};

} // namespace velmo
