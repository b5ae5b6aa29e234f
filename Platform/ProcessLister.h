#pragma once

// The running instances of another application of this user, found by its identifier, and the
// polite request that they quit. Used at start to stop the product's earlier edition before its
// data is moved.
//
// Implementations say their thread rule; the program asks from its main thread.

#include <cstdint>
#include <string>
#include <vector>

namespace velmo {

namespace Platform {

struct RunningInstance {
    std::int32_t pid = 0;
    // What tells this process apart from a later one with the same number (on Linux its start
    // time); 0 when unknown.
    std::uint64_t startTicks = 0;
    friend bool operator==(const RunningInstance&, const RunningInstance&) = default;
};

class ProcessLister {
public:
    virtual ~ProcessLister() = default;
    // The instances of the application with the identifier that run now, oldest process first.
    virtual std::vector<RunningInstance> running(const std::string& identifier) = 0;
    // Asks the instance to quit (never forces it). False when it could not be asked.
    virtual bool terminate(const RunningInstance& instance) = 0;
    // Whether the instance has ended (a process number taken again by another process counts as
    // ended).
    virtual bool isTerminated(const RunningInstance& instance) = 0;
};

} // namespace Platform

} // namespace velmo
