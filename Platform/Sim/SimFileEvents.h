#pragma once

#include "Base/Mutex.h"
#include "Platform/FileEvents.h"

#include <map>
#include <memory>

namespace velmo {

namespace Platform {

// Watches nothing: a test delivers batches by hand to the streams of a root and scripts failed
// starts. Safe from any thread; the streams and the failure count are guarded by lock_.
class SimFileEvents : public FileEvents {
public:
    std::unique_ptr<FileEventStream> watch(const std::filesystem::path& root, TaskQueue& queue,
                                           Handler handler) override;

    // The next `count` watches fail.
    void failNextStarts(int count);
    // Hands the batch to every running stream of the root, through its queue.
    void deliver(const std::filesystem::path& root, FileEventBatch batch);
    std::size_t runningStreams() const;
    int startAttempts() const;

private:
    struct Stream;
    class Handle;

    mutable Mutex lock_;
    std::map<std::uint64_t, std::shared_ptr<Stream>> streams_ GUARDED_BY(lock_);
    std::uint64_t nextID_ GUARDED_BY(lock_) = 0;
    int failures_ GUARDED_BY(lock_) = 0;
    int attempts_ GUARDED_BY(lock_) = 0;
};

} // namespace Platform

} // namespace velmo
