#pragma once

#include "Platform/FileEvents.h"

namespace velmo {

namespace Platform {

// inotify, recursive: every folder below the root gets its own watch, and folders that appear later
// are added as they come. A reader thread waits on the descriptor and posts each batch to the
// queue, so handlers run on the caller's loop. A folder that cannot be watched at start (the
// per-user watch limit, say) makes the start fail; one that cannot be watched later is reported as
// an overflow. The watched root moved away or deleted is `rootChanged`.
class LinuxFileEvents : public FileEvents {
public:
    std::unique_ptr<FileEventStream> watch(const std::filesystem::path& root, TaskQueue& queue,
                                           Handler handler) override;
};

} // namespace Platform

} // namespace velmo
