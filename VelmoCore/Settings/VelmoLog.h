#pragma once

// The one diagnostic log: a text file that any thread appends lines to. Never fails visibly.

#include "Base/Environment.h"

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>

class VelmoLog {
public:
    VelmoLog(std::filesystem::path url, std::int64_t maxBytes, bool enabled);

    // $XDG_STATE_HOME/Velmo/zub.log (default ~/.local/state), 5 MiB, enabled unless switched off.
    static VelmoLog& shared();

    // One line: "<ISO time> [<source>] <message>\n"; line breaks cleaned, long messages cut.
    void write(std::string_view message, std::string_view source);

    const std::filesystem::path& url() const { return url_; }
    std::int64_t maxBytes() const { return maxBytes_; }
    bool enabled() const { return enabled_; }

    static bool isEnabled(const Environment::Variables& environment, std::string_view processName);
    static bool isTestRunner(const Environment::Variables& environment, std::string_view processName);
    // The message as it goes into a line (also applied to the source tag).
    static std::string cleaned(std::string_view message);

private:
    std::filesystem::path url_;
    std::int64_t maxBytes_;
    bool enabled_;
    std::mutex lock_;
};
