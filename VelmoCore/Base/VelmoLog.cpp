#include "Base/VelmoLog.h"

#include "Base/Diagnostics.h"
#include "Base/Files.h"
#include "Base/Text.h"
#include "Base/Time.h"

#include <chrono>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velmo {

namespace {

constexpr std::string_view kReturnSymbol = "\u23CE";
constexpr std::string_view kEllipsis = "\u2026";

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
    if (environment.count("VELMO_UNDER_TEST")) return true;
    return Text::lowercased(processName).ends_with("-tests");
}

bool VelmoLog::isEnabled(const Environment::Variables& environment, std::string_view processName) {
    if (auto disable = environment.find("VELMO_LOG_DISABLE");
        disable != environment.end() && !disable->second.empty() && disable->second != "0") {
        return false;
    }
    return !isTestRunner(environment, processName);
}

std::string VelmoLog::cleanedLineBreaks(std::string_view text) {
    std::string valid = Text::repairUTF8(text);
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
    (void)Files::writeAll(fd, line, url_);
    ::close(fd);
}

// Base reports through the shared log; it cannot include the log itself.
void Diagnostics::writeToLog(std::string_view message, std::string_view source) {
    VelmoLog::shared().write(message, source);
}

} // namespace velmo
