#include "Settings/VelmoLog.h"

#include "Base/Diagnostics.h"
#include "Base/Text.h"
#include "Base/Time.h"

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velmo {

namespace {

constexpr std::string_view kReturnSymbol = "\u23CE";
constexpr std::string_view kEllipsis = "\u2026";

bool endsWith(std::string_view text, std::string_view suffix) {
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

// Writes all of `bytes`, retrying short writes; gives up silently on an error.
void writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
}

} // namespace

VelmoLog::VelmoLog(std::filesystem::path url, std::int64_t maxBytes, bool enabled)
    : url_(std::move(url)), maxBytes_(maxBytes), enabled_(enabled) {}

VelmoLog& VelmoLog::shared() {
    static VelmoLog instance = [] {
        auto environment = Environment::variables();
        return VelmoLog(Environment::xdgFolder("XDG_STATE_HOME", ".local/state") / "Velmo" / "zub.log",
                        defaultMaxBytes, isEnabled(environment, Environment::processName()));
    }();
    return instance;
}

std::filesystem::path VelmoLog::oldGenerationURL() const {
    auto path = url_;
    path += ".1";
    return path;
}

bool VelmoLog::isTestRunner(const Environment::Variables& environment, std::string_view processName) {
    if (environment.count("XCTestConfigurationFilePath") || environment.count("XCTestBundlePath"))
        return true;
    if (environment.count("VELMO_UNDER_TEST")) return true;
    std::string name = Text::lowercased(processName);
    return endsWith(name, "xctest") || endsWith(name, "packagetests") || endsWith(name, "-tests");
}

bool VelmoLog::isEnabled(const Environment::Variables& environment, std::string_view processName) {
    if (auto disable = environment.find("VELMO_LOG_DISABLE");
        disable != environment.end() && !disable->second.empty() && disable->second != "0") {
        return false;
    }
    return !isTestRunner(environment, processName);
}

std::string VelmoLog::cleanedLineBreaks(std::string_view text) {
    std::string valid = Text::isValidUTF8(text) ? std::string(text) : Text::repairUTF8(text);
    std::string result;
    result.reserve(valid.size());
    for (std::size_t i = 0; i < valid.size(); ++i) {
        char c = valid[i];
        if (c == '\r') {
            if (i + 1 < valid.size() && valid[i + 1] == '\n') ++i;
            result += kReturnSymbol;
        } else if (c == '\n') {
            result += kReturnSymbol;
        } else {
            result += c;
        }
    }
    return result;
}

std::string VelmoLog::cleaned(std::string_view message) {
    std::string result = cleanedLineBreaks(message);
    if (result.size() <= messageLimit) return result;
    std::string cut = Text::repairUTF8(std::string_view(result).substr(0, messageLimit));
    cut += kEllipsis;
    return cut;
}

void VelmoLog::write(std::string_view message, std::string_view source) {
    if (!enabled_) return;
    MutexLock guard(lock_);

    std::error_code ignored;
    std::filesystem::create_directories(url_.parent_path(), ignored);

    struct stat attributes {};
    if (::stat(url_.c_str(), &attributes) == 0 &&
        static_cast<std::int64_t>(attributes.st_size) >= maxBytes_) {
        auto old = oldGenerationURL();
        ::unlink(old.c_str());
        // Replacing the old generation is the point here; a failed move leaves the big file in
        // place and is tried again before the next line.
        ::rename(url_.c_str(), old.c_str());
    }

    std::string line = Time::iso8601(std::chrono::system_clock::now());
    line += " [";
    line += cleanedLineBreaks(source);
    line += "] ";
    line += cleaned(message);
    line += '\n';

    // O_APPEND puts the line at the end of an existing file; O_CREAT starts a new one after a
    // rotation, before the first line or after someone removed the file.
    int fd = ::open(url_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) return;
    writeAll(fd, line);
    ::close(fd);
}

// Base reports through the shared log; it cannot include the log itself.
void Diagnostics::writeToLog(std::string_view message, std::string_view source) {
    VelmoLog::shared().write(message, source);
}

} // namespace velmo
