/*
 * Starts network requests in order of arrival within each host, up to a ceiling per host. An entry
 * stays in entries_ while it is known and in waiting_ until it is picked; both hold the same
 * object, so a flag set through one shows in the other. Adding, cancelling and removing change
 * these lists under lock_ and then go on to pump, which picks what may start under the lock and
 * makes and resumes the tasks after releasing it.
 */
#include "JS/Engine/NetworkTracker.h"

#include <algorithm>

namespace velmo {

NetworkTracker::~NetworkTracker() {
    cancelAll();
}

std::uint64_t NetworkTracker::add(std::string host, std::shared_ptr<NetworkRequest> request,
                                  MakeTask makeTask) {
    std::uint64_t id = 0;
    {
        MutexLock guard(lock_);
        id = ++nextID_;
        auto entry = std::make_shared<Entry>();
        entry->id = id;
        entry->host = std::move(host);
        entry->request = std::move(request);
        entry->makeTask = std::move(makeTask);
        entry->request->setSlot(id);
        entries_.emplace(id, entry);
        waiting_.push_back(std::move(entry));
    }
    pump();
    return id;
}

void NetworkTracker::pump() {
    std::vector<std::shared_ptr<Entry>> picked;
    {
        MutexLock guard(lock_);
        // The tally is rebuilt from entries_ each time, so erasing an entry is all it takes to
        // free its turn. With 7 running and 3 waiting for one host, the first brings the count to
        // 8 and the other two stay.
        std::map<std::string, int> running;
        for (const auto& [id, entry] : entries_)
            if (entry->active) ++running[entry->host];
        // A busy host holds up only its own requests.
        for (const auto& entry : waiting_) {
            int& count = running[entry->host];
            if (count >= maxPerHost) continue;
            ++count;
            // Set under the lock, so that a pump on another thread cannot pick the same entry.
            entry->active = true;
            picked.push_back(entry);
        }
        std::erase_if(waiting_, [](const auto& entry) { return entry->active; });
    }
    for (const auto& entry : picked) {
        auto task = entry->makeTask();
        bool cancelled = false;
        {
            MutexLock guard(lock_);
            // cancel sets this flag before it reads the task, so either the flag is seen here or
            // the task stored here is seen there.
            cancelled = entry->cancelled;
            if (!cancelled) entry->task = task;
        }
        if (cancelled) {
            // Cancelled while its task was being made: the task never runs.
            entry->request->markCancelled();
            if (task) task->cancel();
            continue;
        }
        if (task) task->resume();
    }
}

void NetworkTracker::cancel(const std::vector<std::uint64_t>& ids) {
    std::vector<std::shared_ptr<Entry>> taken;
    {
        MutexLock guard(lock_);
        for (auto id : ids) {
            auto found = entries_.find(id);
            // An identifier listed twice is taken once, as its first turn erases it.
            if (found == entries_.end()) continue;
            found->second->cancelled = true;
            taken.push_back(found->second);
            entries_.erase(found);
        }
        std::erase_if(waiting_, [](const auto& entry) { return entry->cancelled; });
    }
    for (const auto& entry : taken) {
        entry->request->markCancelled();
        std::shared_ptr<NetworkTask> task;
        {
            MutexLock guard(lock_);
            task = entry->task;
        }
        if (task) task->cancel();
    }
    if (!taken.empty()) pump();
}

void NetworkTracker::cancelAll() {
    std::vector<std::uint64_t> ids;
    {
        MutexLock guard(lock_);
        for (const auto& [id, entry] : entries_)
            ids.push_back(id);
    }
    // cancel takes lock_ itself, so it gets a copy of the identifiers once the lock is free.
    cancel(ids);
}

void NetworkTracker::remove(std::uint64_t id) {
    {
        MutexLock guard(lock_);
        entries_.erase(id);
    }
    pump();
}

std::size_t NetworkTracker::count() const {
    MutexLock guard(lock_);
    return entries_.size();
}

std::size_t NetworkTracker::runningCount() const {
    MutexLock guard(lock_);
    return static_cast<std::size_t>(std::count_if(entries_.begin(), entries_.end(),
                                                  [](const auto& item) { return item.second->active; }));
}

} // namespace velmo
