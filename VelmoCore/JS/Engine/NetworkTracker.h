#pragma once

// The network requests of one host, waiting or running: at most 8 run at once against one host
// name, the next one waiting for that name starts when one ends, and any of them can be cancelled.
//
// Thread contract: any thread (the host queue adds and cancels; transfers end on the session's
// worker). lock_ guards every field; when a request's lock is needed too it is taken after lock_,
// and no task is made, resumed or cancelled while either is held.

#include "Base/Mutex.h"
#include "JS/Engine/NetworkRequest.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace velmo {

class NetworkTracker {
public:
    static constexpr int maxPerHost = 8;
    using MakeTask = std::function<std::shared_ptr<NetworkTask>()>;

    NetworkTracker() = default;
    // Cancels what is left.
    ~NetworkTracker();
    NetworkTracker(const NetworkTracker&) = delete;
    NetworkTracker& operator=(const NetworkTracker&) = delete;

    // Enters a request for `host` (its lower-cased host name) and gives its identifier, 1 or more;
    // it starts now or when its host has a free turn.
    std::uint64_t add(std::string host, std::shared_ptr<NetworkRequest> request, MakeTask makeTask)
        EXCLUDES(lock_);
    // Cancels these requests: a waiting one never starts, a running one stops, and neither ever
    // completes. Identifiers that name no request are ignored.
    void cancel(const std::vector<std::uint64_t>& ids) EXCLUDES(lock_);
    // Cancels every request.
    void cancelAll() EXCLUDES(lock_);
    // A request has ended: forgets it and starts what may start.
    void remove(std::uint64_t id) EXCLUDES(lock_);

    std::size_t count() const EXCLUDES(lock_);
    std::size_t runningCount() const EXCLUDES(lock_);

private:
    struct Entry {
        std::uint64_t id = 0;
        std::string host;
        std::shared_ptr<NetworkRequest> request;
        MakeTask makeTask;
        std::shared_ptr<NetworkTask> task;
        bool active = false;
        bool cancelled = false;
    };

    void pump() EXCLUDES(lock_);

    mutable Mutex lock_;
    std::uint64_t nextID_ GUARDED_BY(lock_) = 0;
    std::map<std::uint64_t, std::shared_ptr<Entry>> entries_ GUARDED_BY(lock_);
    std::deque<std::shared_ptr<Entry>> waiting_ GUARDED_BY(lock_);
};

} // namespace velmo
