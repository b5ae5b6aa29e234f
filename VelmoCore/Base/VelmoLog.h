#pragma once

// The one diagnostic log: a text file that any thread appends lines to. Never fails visibly.
// Safe from any thread: lock_ keeps the rotation and the append of one line together.

#include "Base/Environment.h"
#include "Base/Mutex.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace velmo {

class VelmoLog {
public:
    VelmoLog(std::filesystem::path url, std::int64_t maxBytes, bool enabled);

    // $XDG_STATE_HOME/Velmo/zub.log (default ~/.local/state/Velmo/zub.log), 5 MiB, enabled
    // unless switched off; whether it writes is decided once, at the first use.
    static VelmoLog& shared();
    static constexpr std::int64_t defaultMaxBytes = 5 * 1024 * 1024;

    // One line: "<ISO time> [<source>] <message>\n". Line breaks in the message and in the
    // source become U+23CE, so no text handed in can start a line of its own; long messages are
    // cut. When the file has reached `maxBytes`, it first becomes the one old generation
    // "<url>.1" (replacing the previous one). Every file error is swallowed.
    void write(std::string_view message, std::string_view source);

    const std::filesystem::path& url() const { return url_; }
    std::int64_t maxBytes() const { return maxBytes_; }
    bool enabled() const { return enabled_; }
    // The old generation beside the file: "zub.log" -> "zub.log.1".
    std::filesystem::path oldGenerationURL() const;

    // False when VELMO_LOG_DISABLE holds anything but "" or "0", else false under a test runner.
    static bool isEnabled(const Environment::Variables& environment, std::string_view processName);
    // Whether the process is a test program. True when either holds:
    // - the environment has VELMO_UNDER_TEST (any value; our test main sets it);
    // - the process name, lowercased, ends with "-tests" (our test programs are named
    //   velmo-<area>-tests).
    // The localiser uses the same test to pick its language at start.
    static bool isTestRunner(const Environment::Variables& environment, std::string_view processName);
    // Line breaks (CR LF, LF, CR) each become one U+23CE; ill-formed UTF-8 is repaired.
    static std::string cleanedLineBreaks(std::string_view text);
    // The message as it goes into a line: line breaks cleaned, then cut to `messageLimit` UTF-8
    // bytes plus "…" when longer (a character cut in two ends as U+FFFD).
    static std::string cleaned(std::string_view message);
    static constexpr std::size_t messageLimit = 2048;

private:
    std::filesystem::path url_;
    std::int64_t maxBytes_;
    bool enabled_;
    Mutex lock_;
};

} // namespace velmo
