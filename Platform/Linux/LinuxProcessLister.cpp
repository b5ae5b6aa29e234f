#include "Platform/Linux/LinuxProcessLister.h"

#include "Base/Files.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <csignal>
#include <optional>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace velmo {

namespace Platform {

namespace {

struct ProcessStat {
    std::string command;
    char state = '?';
    std::uint64_t startTicks = 0;
};

// "<pid> (<comm>) <state> ..." with the start time as the 22nd field; the command may hold blanks
// and parentheses, so it runs to the last ")". Every process of the user is read at each start of
// the program, so the line is read in one go and its fields are walked in place.
std::optional<ProcessStat> readStat(const std::filesystem::path& folder) {
    auto read = Files::readAll(folder / "stat");
    if (!read) return std::nullopt;
    std::string_view text = *read;
    auto open = text.find('(');
    auto close = text.rfind(')');
    if (open == std::string_view::npos || close == std::string_view::npos || close < open)
        return std::nullopt;
    ProcessStat stat;
    stat.command = std::string(text.substr(open + 1, close - open - 1));
    std::string_view rest = text.substr(close + 1);
    // Fields from the state (3rd) on; the start time is the 22nd.
    for (int index = 3; index <= 22; ++index) {
        auto begin = rest.find_first_not_of(" \n");
        if (begin == std::string_view::npos) return std::nullopt;
        rest.remove_prefix(begin);
        std::string_view field = rest.substr(0, rest.find_first_of(" \n"));
        rest.remove_prefix(field.size());
        if (index == 3) stat.state = field[0];
        if (index == 22) {
            auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), stat.startTicks);
            if (error != std::errc() || end != field.data() + field.size()) return std::nullopt;
        }
    }
    return stat;
}

std::optional<std::int32_t> pidOf(const std::string& name) {
    std::int32_t pid = 0;
    auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), pid);
    if (error != std::errc() || end != name.data() + name.size() || pid <= 0) return std::nullopt;
    return pid;
}

bool alive(const ProcessStat& stat) {
    return stat.state != 'Z' && stat.state != 'X';
}

} // namespace

LinuxProcessLister::LinuxProcessLister(std::map<std::string, std::string> executables,
                                       std::filesystem::path procRoot)
    : executables_(std::move(executables)), procRoot_(std::move(procRoot)) {}

std::vector<RunningInstance> LinuxProcessLister::running(const std::string& identifier) {
    std::vector<RunningInstance> found;
    auto executable = executables_.find(identifier);
    if (executable == executables_.end()) return found;
    // The kernel keeps 15 bytes of a command name.
    std::string command = executable->second.substr(0, 15);
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(procRoot_, error)) {
        auto pid = pidOf(entry.path().filename().string());
        if (!pid || *pid == getpid()) continue;
        struct stat owner {};
        if (::stat(entry.path().c_str(), &owner) != 0 || owner.st_uid != getuid()) continue;
        auto stat = readStat(entry.path());
        if (!stat || stat->command != command || !alive(*stat)) continue;
        found.push_back({*pid, stat->startTicks});
    }
    std::sort(found.begin(), found.end(), [](const RunningInstance& a, const RunningInstance& b) {
        return a.startTicks != b.startTicks ? a.startTicks < b.startTicks : a.pid < b.pid;
    });
    return found;
}

bool LinuxProcessLister::terminate(const RunningInstance& instance) {
    if (isTerminated(instance)) return false;
    return ::kill(instance.pid, SIGTERM) == 0;
}

bool LinuxProcessLister::isTerminated(const RunningInstance& instance) {
    auto stat = readStat(procRoot_ / std::to_string(instance.pid));
    if (!stat || !alive(*stat)) return true;
    return instance.startTicks != 0 && stat->startTicks != instance.startTicks;
}

} // namespace Platform

} // namespace velmo
