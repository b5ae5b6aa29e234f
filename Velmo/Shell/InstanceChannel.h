#pragma once

// How a second start of the program hands what it was asked to open to the instance that runs: a
// local stream socket beside the one-instance lock, in a folder only this user can enter, taking
// only peers of this user. A message is the arguments, each ended by a NUL byte; a start without
// arguments sends an empty message, which asks the running instance for its settings window (on a
// desktop without a tray nothing else leads there).
//
// Thread contract: main thread only; reads are bounded in size and time.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace velmo {

class InstanceChannel {
public:
    // The socket's place for a lock file: the same folder, the lock's name with ".socket".
    static std::filesystem::path socketFor(const std::filesystem::path& lockFile);
    // The arguments a start hands on: every argument after the program's name that is not an
    // option ("-" first). A relative file path is made absolute against `workingFolder`, the
    // starter's own, since the running instance works in a folder of its own; links ("velmo:",
    // "file:") pass unchanged, and so does everything when `workingFolder` is empty.
    static std::vector<std::string> handedArguments(const std::vector<std::string>& argv,
                                                    const std::filesystem::path& workingFolder);

    // Listens at `path`, replacing a socket left there by an instance that is gone; nothing when
    // the place cannot be used (not this user's folder, a file of another kind in the way).
    static std::unique_ptr<InstanceChannel> listen(const std::filesystem::path& path);
    // Delivers the arguments to the instance listening at `path`; false when none answers.
    static bool send(const std::filesystem::path& path, const std::vector<std::string>& arguments);

    ~InstanceChannel();
    InstanceChannel(const InstanceChannel&) = delete;
    InstanceChannel& operator=(const InstanceChannel&) = delete;

    int descriptor() const { return descriptor_; }
    // Takes one waiting sender's arguments; nothing when none waits, the sender is another user
    // or its message is too long or too slow.
    std::optional<std::vector<std::string>> receive();

    static constexpr std::size_t maxMessage = 1 << 16;

private:
    InstanceChannel(int descriptor, std::filesystem::path path);
    int descriptor_;
    std::filesystem::path path_;
};

} // namespace velmo
