#pragma once

// The running instances of an application among this user's processes, read from /proc: a process
// belongs to an identifier when its command name is the executable name the table gives for it.
// Quitting is asked with SIGTERM, the polite quit of Velmo's programs. A process is told apart from
// a later one with the same number by its start time.
//
// Thread contract: no state but the table; safe from any thread.

#include "Platform/ProcessLister.h"

#include <filesystem>
#include <map>
#include <string>

namespace velmo {

namespace Platform {

class LinuxProcessLister : public ProcessLister {
public:
    // `executables`: application identifier → executable name.
    explicit LinuxProcessLister(std::map<std::string, std::string> executables,
                                std::filesystem::path procRoot = "/proc");

    std::vector<RunningInstance> running(const std::string& identifier) override;
    bool terminate(const RunningInstance& instance) override;
    bool isTerminated(const RunningInstance& instance) override;

private:
    std::map<std::string, std::string> executables_;
    std::filesystem::path procRoot_;
};

} // namespace Platform

} // namespace velmo
