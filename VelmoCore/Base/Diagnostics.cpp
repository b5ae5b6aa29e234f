#include "Base/Diagnostics.h"

#include "Base/Mutex.h"

#include <utility>

namespace velmo {

namespace Diagnostics {
namespace {

// Safe from any thread; the sink is guarded by lock.
struct SinkBox {
    Mutex lock;
    Sink sink GUARDED_BY(lock) = writeToLog;
};

SinkBox& sinkBox() {
    static SinkBox box;
    return box;
}

Sink exchangeSink(Sink sink) {
    auto& box = sinkBox();
    MutexLock guard(box.lock);
    std::swap(box.sink, sink);
    return sink;
}

} // namespace

void report(std::string_view message, std::string_view source) noexcept {
    try {
        Sink sink;
        {
            auto& box = sinkBox();
            MutexLock guard(box.lock);
            sink = box.sink;
        }
        // Called outside the lock: a sink may be slow, and may report again.
        if (sink) sink(message, source);
    } catch (...) {
        // A line the log cannot take has nowhere further to go.
    }
}

ScopedSink::ScopedSink(Sink sink) : previous_(exchangeSink(std::move(sink))) {}

ScopedSink::~ScopedSink() {
    exchangeSink(std::move(previous_));
}

} // namespace Diagnostics

} // namespace velmo
