#pragma once

// Runs xdotool, the user of the input tests, against a private X server while the test pumps what
// it listens with: the listener asks the server for the pointer as it takes events in, so it must
// keep up with the script, whose pauses ("sleep") leave it time to.

#include <chrono>
#include <functional>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace velmo {

namespace Xdotool {

// Runs `xdotool arguments` on `display`, calling `pump` until `done` holds or `patience` runs out.
// False when xdotool could not run or failed, or `done` did not come to hold.
inline bool run(const std::string& display, std::vector<std::string> arguments,
                const std::function<void()>& pump, const std::function<bool()>& done,
                std::chrono::seconds patience) {
    arguments.insert(arguments.begin(), "xdotool");
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    std::string variable = "DISPLAY=" + display;
    char* environment[] = {variable.data(), nullptr};
    pid_t pid = 0;
    if (posix_spawnp(&pid, "xdotool", nullptr, nullptr, argv.data(), environment) != 0) return false;
    const auto end = std::chrono::steady_clock::now() + patience;
    bool arrived = true;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) {
            arrived = false;
            break;
        }
        pump();
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return arrived && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace Xdotool

} // namespace velmo
