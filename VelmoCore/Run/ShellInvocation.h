#pragma once

// Turns a shell-script action into one child process run. Selected text never becomes part of a
// command line: it reaches the script through its DURADOR_ environment variables and, when the
// action names a variable for it, standard input. In login and non-login mode the user's shell
// reads its startup files and then replaces itself with the script's command (`exec "$0" "$@"`),
// so scripts see the user's usual environment; in mode none the script gets only its variables
// and a minimal PATH.
//
// Thread contract: pure functions apart from reading the file system; safe from any thread.

#include "Extension/ExtensionAction.h"
#include "Run/ProcessRunner.h"
#include "Run/ScriptVariables.h"

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmo {

namespace ShellInvocation {

inline constexpr std::string_view minimalPath = "/usr/bin:/bin:/usr/sbin:/sbin";
// The login shell when the user database names none or one that is not accepted.
inline constexpr std::string_view defaultShell = "/bin/zsh";
// Runs inline scripts without an interpreter, and script files that are no executable scripts.
inline constexpr std::string_view defaultInterpreter = "/bin/sh";
// How long the application lets a script run.
inline constexpr std::chrono::seconds timeout{30};

// The current user's login shell from the user database (by the real user id), else defaultShell.
std::string userShell();

// Whether a login shell may run scripts: its last path component is sh, bash, zsh, dash or ksh.
bool isAcceptedShell(std::string_view shell);

// The run of a script. Never fails: a missing script file or interpreter shows in the run's result.
ProcessSpec make(const ScriptSource& source, const std::optional<std::string>& interpreter,
                 const std::optional<std::string>& stdinVariable, ShellMode mode,
                 const std::filesystem::path& packageDirectory, std::string_view userShell,
                 const std::map<std::string, std::string>& baseEnvironment, const ScriptInput& input);

// The arguments that make a shell read its start-up files (the login ones too when `login`) and
// then replace itself with `command`, whose words never become shell code.
std::vector<std::string> wrapperArguments(bool login, const std::vector<std::string>& command);

// A name with "/" unchanged; else the first executable file of that name in minimalPath; else
// the name unchanged.
std::string resolveExecutable(std::string_view name);
// A regular file (links followed) that this process may execute.
bool isExecutableFile(const std::string& path);

} // namespace ShellInvocation

} // namespace velmo
