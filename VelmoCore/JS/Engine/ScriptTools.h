#pragma once

// Where a host's script calls find the system's tools and put the files of a run. The host keeps
// them for its natives; tests hand in stand-ins.
//
// Thread contract: a plain value.

#include "Run/OsaInvocation.h"

#include <filesystem>
#include <optional>
#include <string>

namespace velmo {

struct ScriptTools {
    std::string osascript = std::string(OsaInvocation::program);
    std::string shortcuts = "/usr/bin/shortcuts";
    // The shell that wraps login and non-login runs and probes interpreter names; absent: the
    // user's login shell.
    std::optional<std::string> loginShell;
    // Where Shortcut folders and AppleScript handler files go; absent: the user's private
    // temporary folder.
    std::optional<std::filesystem::path> temporaryDirectory;
};

} // namespace velmo
