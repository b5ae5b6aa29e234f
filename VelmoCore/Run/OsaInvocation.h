#pragma once

// AppleScript actions of extensions, run through the system's script runner: the whole script, or
// one handler of it called with text parameters through a fixed wrapper script passed line by
// line with "-e". Selected text enters a script only escaped for the inside of a string literal.
// Linux has no script runner at the program's path, so a real run ends in the process runner's
// launch failure; the invocation is still built exactly, for the day the runner is there.
//
// A handler call on a script text needs that text as a file: it is written into ".zub-osa" in the
// user's private temporary folder (never a shared fixed name), and the caller deletes it after the
// run.
//
// Thread contract: pure functions apart from that file; safe from any thread.

#include "Base/Expected.h"
#include "Base/Files.h"
#include "Extension/ExtensionAction.h"
#include "Run/ProcessRunner.h"
#include "Run/ScriptVariables.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmo {

namespace OsaInvocation {

inline constexpr std::string_view program = "/usr/bin/osascript";
inline constexpr std::string_view temporaryFolderName = ".zub-osa";
// How long the application lets a script run.
inline constexpr std::chrono::seconds timeout{30};

struct Prepared {
    ProcessSpec spec;
    // The script file written for this run; the caller removes it after the run.
    std::optional<std::filesystem::path> temporaryFile;
    friend bool operator==(const Prepared&, const Prepared&) = default;
};

// The 26 lines of the handler wrapper, its two error texts in the current interface language.
std::vector<std::string> handlerWrapper();

// Fails only with file errors: a script file that cannot be read, a temporary folder that cannot
// be made or is not the user's own, a temporary file that cannot be written. `runner` is the
// script runner's path (tests give a stand-in).
Expected<Prepared, FileError> make(const ScriptSource& source, const std::optional<std::string>& handler,
                                   const std::vector<std::string>& parameters,
                                   const std::filesystem::path& packageDirectory, const ScriptInput* input,
                                   const std::filesystem::path& temporaryDirectory,
                                   std::string_view runner = program);

// The runner's printed result without its one closing line feed.
std::string output(std::string_view text);
// The message of the runner's error line, without its location and its number.
std::string errorMessage(std::string_view text);
// The number in parentheses that ends the runner's error line.
std::optional<std::int64_t> errorNumber(std::string_view text);

} // namespace OsaInvocation

} // namespace velmo
