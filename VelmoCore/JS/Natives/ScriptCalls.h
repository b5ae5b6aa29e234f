#pragma once

// The child processes an extension's JavaScript may start while one of its actions runs: a shell
// script with the interpreter and shell mode it names, an AppleScript, or a Shortcut. Each
// operation reads its request (the JSON object the scripts prelude sends), checks it, runs one
// process through the process runner under the call's time-out and the run's stop token, and
// answers the reply object handed back to the script. A refusal is an ExtensionLoadError whose
// description becomes the reply's "error".
//
// Script files must lie inside the extension's package folder, also through links. Text the
// script hands over reaches a child as arguments, environment or standard input, never as part of
// a command line of our own making.
//
// Linux has no AppleScript runner and no Shortcuts program at the system's paths: those runs end
// in the process runner's launch failure, and tests hand in stand-ins through `Tools`.
//
// Thread contract: the operations block while their children run and belong on a worker thread,
// never on a host queue; any number may run at once. The interpreter cache is process-wide and
// guarded by its own lock, which is never held while a probe runs.

#include "Base/Expected.h"
#include "Base/JSONValue.h"
#include "Extension/ExtensionLoadError.h"
#include "JS/Engine/ScriptTools.h"
#include "Run/OsaInvocation.h"
#include "Run/ProcessRunner.h"

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace velmo {

namespace JSScriptOps {

using Request = JSONValue::Object;
using Reply = JSONValue::Object;

// Where the operations find the system's tools and put the files of a run.
using Tools = ScriptTools;

// Error texts and standard error reach the script cut to this many characters and "…".
inline constexpr std::size_t messageCut = 2000;
// A child gets the time its call still has, within these bounds.
inline constexpr std::chrono::milliseconds shortestTimeout{100};
inline constexpr std::chrono::milliseconds longestTimeout{30000};
inline constexpr std::chrono::seconds longestProbe{10};

// The first `messageCut` characters and "…" for a longer text; a shorter one unchanged.
std::string cutMessage(std::string_view text);

// The time-out of a child from the seconds left before the earliest deadline of the calls still
// waiting (none: no call waits).
std::chrono::milliseconds processTimeout(std::optional<double> remainingSeconds);

// The location of the request's "path" inside the package; nothing when the request names no
// path. A path that is refused by the package rules, names nothing, or leads out of the folder
// through a link fails with "error.script.notInPackage".
Expected<std::optional<std::filesystem::path>, ExtensionLoadError>
packageFile(const Request& request, const std::filesystem::path& directory);

// The shell that wraps commands: the login shell when it is one of the known shells, else
// ShellInvocation::defaultShell.
std::string loginShell(const Tools& tools);

// The absolute path of an interpreter name: an absolute name as it is; a bare name as the login
// shell finds it (asked once per name for the life of the program), else in the minimal PATH.
// Nothing for an empty name, one starting with "-" or holding NUL, a relative path, or a name
// found nowhere as an executable file.
std::optional<std::string> resolveInterpreter(const std::string& name, std::chrono::milliseconds timeout,
                                              const std::shared_ptr<ProcessCancellation>& cancellation,
                                              const Tools& tools);

// The three operations, "shell", "osa" and "shortcut".
Expected<Reply, ExtensionLoadError> runShell(const Request& request, const std::filesystem::path& directory,
                                             std::chrono::milliseconds timeout,
                                             const std::shared_ptr<ProcessCancellation>& cancellation,
                                             const Tools& tools);
Expected<Reply, ExtensionLoadError> runAppleScript(const Request& request,
                                                   const std::filesystem::path& directory,
                                                   std::chrono::milliseconds timeout,
                                                   const std::shared_ptr<ProcessCancellation>& cancellation,
                                                   const Tools& tools);
Expected<Reply, ExtensionLoadError> runShortcut(const Request& request, std::chrono::milliseconds timeout,
                                                const std::shared_ptr<ProcessCancellation>& cancellation,
                                                const Tools& tools);

// The reply to one admitted call: the operation named by `op`, an "error" reply for an unknown
// op, or the refusal's text as the "error".
Reply run(std::string_view op, const Request& request, const std::filesystem::path& directory,
          std::chrono::milliseconds timeout, const std::shared_ptr<ProcessCancellation>& cancellation,
          const Tools& tools);

} // namespace JSScriptOps

} // namespace velmo
