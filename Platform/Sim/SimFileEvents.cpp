/*
 * Stands in for a file watcher by keeping a table of streams that share one lock. A watch adds a
 * stream and returns a handle that owns its place in the table; destroying the handle ends the
 * stream. Delivery picks the streams of a root and runs their handlers as tasks on their own
 * queues. Handles refer back to this object, so it must outlive them.
 */
#include "Platform/Sim/SimFileEvents.h"

#include <atomic>

namespace velmo {

namespace Platform {

struct SimFileEvents::Stream {
    std::filesystem::path root;
    TaskQueue* queue;
    FileEvents::Handler handler;
    // Atomic because queued tasks read it without taking lock_.
    std::atomic<bool> stopped{false};
};

class SimFileEvents::Handle : public FileEventStream {
public:
    Handle(SimFileEvents& owner, std::uint64_t id, std::shared_ptr<Stream> stream)
        : owner_(owner), id_(id), stream_(std::move(stream)) {}
    ~Handle() override {
        // Set before the erase so that tasks already queued, which keep the stream alive through
        // their own shared pointer, find it stopped and skip the handler.
        stream_->stopped = true;
        MutexLock guard(owner_.lock_);
        owner_.streams_.erase(id_);
    }

private:
    SimFileEvents& owner_;
    std::uint64_t id_;
    std::shared_ptr<Stream> stream_;
};

std::unique_ptr<FileEventStream> SimFileEvents::watch(const std::filesystem::path& root, TaskQueue& queue,
                                                      Handler handler) {
    MutexLock guard(lock_);
    // Failed starts count as attempts too: after failNextStarts(2), three watches give null, null
    // and a handle, and startAttempts has grown by 3.
    ++attempts_;
    if (failures_ > 0) {
        --failures_;
        return nullptr;
    }
    auto stream = std::make_shared<Stream>();
    stream->root = root;
    stream->queue = &queue;
    stream->handler = std::move(handler);
    const std::uint64_t id = ++nextID_;
    streams_[id] = stream;
    return std::make_unique<Handle>(*this, id, std::move(stream));
}

void SimFileEvents::failNextStarts(int count) {
    MutexLock guard(lock_);
    failures_ = count;
}

void SimFileEvents::deliver(const std::filesystem::path& root, FileEventBatch batch) {
    std::vector<std::shared_ptr<Stream>> targets;
    {
        MutexLock guard(lock_);
        for (const auto& [id, stream] : streams_) {
            // Paths must be equal; a stream on a parent folder gets nothing.
            if (stream->root == root) targets.push_back(stream);
        }
    }
    // The lock is released by now, so queue code runs without it and may call back into this
    // object.
    for (const auto& stream : targets) {
        stream->queue->async([stream, batch] {
            if (!stream->stopped) stream->handler(batch);
        });
    }
}

std::size_t SimFileEvents::runningStreams() const {
    MutexLock guard(lock_);
    return streams_.size();
}

int SimFileEvents::startAttempts() const {
    MutexLock guard(lock_);
    return attempts_;
}

} // namespace Platform

} // namespace velmo
