#pragma once

// Instances a test says are running; a lower process number counts as the older instance. A
// terminate request to a running instance is recorded and the instance ends when the test ends it
// (or at once with `quitOnRequest`); one that has ended cannot be asked. Main thread only, as the
// real one.

#include "Platform/ProcessLister.h"

#include <map>
#include <set>

namespace velmo {

namespace Platform {

class SimProcessLister : public ProcessLister {
public:
    std::vector<RunningInstance> running(const std::string& identifier) override {
        std::vector<RunningInstance> found;
        for (const auto& [pid, id] : identifiers)
            if (id == identifier && !ended.count(pid)) found.push_back({pid, 0});
        return found;
    }
    bool terminate(const RunningInstance& instance) override {
        if (isTerminated(instance)) return false;
        requests.push_back(instance.pid);
        if (quitOnRequest) ended.insert(instance.pid);
        return true;
    }
    bool isTerminated(const RunningInstance& instance) override {
        return ended.count(instance.pid) != 0 || identifiers.count(instance.pid) == 0;
    }

    void launch(std::int32_t pid, const std::string& identifier) { identifiers[pid] = identifier; }

    std::map<std::int32_t, std::string> identifiers;
    std::set<std::int32_t> ended;
    std::vector<std::int32_t> requests;
    bool quitOnRequest = false;
};

} // namespace Platform

} // namespace velmo
