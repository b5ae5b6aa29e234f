#include "Velmo/Shell/InstanceChannel.h"

#include "Base/Text.h"
#include "Base/URL.h"
#include "Library/InstallLink.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace velmo {

namespace fs = std::filesystem;

namespace {

constexpr int ioTimeoutMilliseconds = 1000;

std::optional<sockaddr_un> addressOf(const fs::path& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string text = path.string();
    if (text.size() + 1 > sizeof(address.sun_path)) return std::nullopt;
    std::memcpy(address.sun_path, text.c_str(), text.size() + 1);
    return address;
}

// The folder must be this user's and closed to others, or a stranger could stand in for us.
bool privateFolder(const fs::path& folder) {
    struct stat info {};
    if (::lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return false;
    return info.st_uid == ::getuid() && (info.st_mode & 077) == 0;
}

bool waitFor(int descriptor, short events) {
    pollfd entry{descriptor, events, 0};
    int ready;
    do {
        ready = ::poll(&entry, 1, ioTimeoutMilliseconds);
    } while (ready < 0 && errno == EINTR);
    return ready > 0;
}

} // namespace

fs::path InstanceChannel::socketFor(const fs::path& lockFile) {
    fs::path socket = lockFile;
    socket.replace_extension(".socket");
    return socket;
}

std::vector<std::string> InstanceChannel::handedArguments(const std::vector<std::string>& argv,
                                                          const fs::path& workingFolder) {
    // The opener takes these two schemes as links; anything else it reads as a file's path.
    const auto isLink = [](const std::string& argument) {
        const auto scheme = URLText::scheme(argument);
        if (!scheme) return false;
        const auto lowered = Text::asciiLowercased(*scheme);
        return lowered == InstallLink::scheme || lowered == "file";
    };
    std::vector<std::string> handed;
    for (std::size_t index = 1; index < argv.size(); ++index) {
        const std::string& argument = argv[index];
        if (argument.empty() || argument.front() == '-') continue;
        if (workingFolder.empty() || isLink(argument) || fs::path(argument).is_absolute())
            handed.push_back(argument);
        else
            handed.push_back((workingFolder / argument).lexically_normal().string());
    }
    return handed;
}

std::unique_ptr<InstanceChannel> InstanceChannel::listen(const fs::path& path) {
    const auto address = addressOf(path);
    if (!address || !privateFolder(path.parent_path())) return nullptr;
    struct stat info {};
    if (::lstat(path.c_str(), &info) == 0) {
        if (!S_ISSOCK(info.st_mode)) return nullptr;
        // The lock is ours, so whoever made this socket is gone.
        ::unlink(path.c_str());
    }
    const int descriptor = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (descriptor < 0) return nullptr;
    const mode_t previous = ::umask(077);
    const bool bound =
        ::bind(descriptor, reinterpret_cast<const sockaddr*>(&*address), sizeof(*address)) == 0;
    ::umask(previous);
    if (!bound || ::chmod(path.c_str(), 0700) != 0 || ::listen(descriptor, 8) != 0) {
        ::close(descriptor);
        return nullptr;
    }
    return std::unique_ptr<InstanceChannel>(new InstanceChannel(descriptor, path));
}

bool InstanceChannel::send(const fs::path& path, const std::vector<std::string>& arguments) {
    const auto address = addressOf(path);
    if (!address || !privateFolder(path.parent_path())) return false;
    const int descriptor = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (descriptor < 0) return false;
    bool delivered =
        ::connect(descriptor, reinterpret_cast<const sockaddr*>(&*address), sizeof(*address)) == 0;
    std::string message;
    for (const auto& argument : arguments) {
        message += argument;
        message.push_back('\0');
    }
    std::size_t sent = 0;
    while (delivered && sent < message.size()) {
        const auto written = ::send(descriptor, message.data() + sent, message.size() - sent, MSG_NOSIGNAL);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0)
            delivered = false;
        else
            sent += static_cast<std::size_t>(written);
    }
    ::close(descriptor);
    return delivered;
}

InstanceChannel::InstanceChannel(int descriptor, fs::path path)
    : descriptor_(descriptor), path_(std::move(path)) {}

InstanceChannel::~InstanceChannel() {
    ::close(descriptor_);
    ::unlink(path_.c_str());
}

std::optional<std::vector<std::string>> InstanceChannel::receive() {
    const int peer = ::accept4(descriptor_, nullptr, nullptr, SOCK_CLOEXEC);
    if (peer < 0) return std::nullopt;
    ucred credentials{};
    socklen_t length = sizeof(credentials);
    if (::getsockopt(peer, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0 ||
        credentials.uid != ::getuid()) {
        ::close(peer);
        return std::nullopt;
    }
    std::string message;
    char buffer[4096];
    bool complete = false;
    while (message.size() <= maxMessage && waitFor(peer, POLLIN)) {
        const auto got = ::recv(peer, buffer, sizeof(buffer), 0);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) {
            complete = got == 0;
            break;
        }
        message.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(peer);
    if (!complete || message.size() > maxMessage) return std::nullopt;
    std::vector<std::string> arguments;
    std::size_t start = 0;
    while (start < message.size()) {
        const auto end = message.find('\0', start);
        if (end == std::string::npos) break;
        arguments.push_back(message.substr(start, end - start));
        start = end + 1;
    }
    return arguments;
}

} // namespace velmo
