/*
 * Runs the script requests of an extension as child processes and turns each outcome into a reply
 * map. `run` picks a runner by operation name; the runner checks the request fields, builds a
 * process specification, executes it under the given timeout and cancellation, and reads the
 * result. A request refused beforehand travels as an `ExtensionLoadError`, while a process that
 * ran and failed yields a normal reply with an "error" entry; `run` folds both into one map. The
 * state kept between calls is the interpreter cache, guarded by its own lock. Runners that make
 * temporary items remove them once the process has ended.
 */
#include "JS/Natives/ScriptCalls.h"

#include "Base/Environment.h"
#include "Base/Files.h"
#include "Base/Mutex.h"
#include "Base/Text.h"
#include "Base/UUID.h"
#include "Extension/ConfigLoader.h"
#include "Extension/PackagePath.h"
#include "Locale/L10n.h"
#include "Run/ShellInvocation.h"
#include "Run/TemporaryItems.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

namespace velmo {

namespace JSScriptOps {

namespace {

namespace fs = std::filesystem;

// Null stands both for a missing field and for one that holds another kind of value, so callers
// treat the two alike. The pointer leads into `request` and is good only while that map lives
// unchanged.
const std::string* textField(const Request& request, const std::string& name) {
    auto found = request.find(name);
    return found == request.end() ? nullptr : found->second.stringPayload();
}

// A list of texts; anything else (a missing field, another kind, a list holding other values)
// counts as no texts.
std::vector<std::string> textList(const Request& request, const std::string& name) {
    auto found = request.find(name);
    const JSONValue::Array* list = found == request.end() ? nullptr : found->second.arrayPayload();
    if (!list) return {};
    std::vector<std::string> texts;
    for (const JSONValue& item : *list) {
        const std::string* text = item.stringPayload();
        // One wrong item drops the whole list: ["a", 1, "b"] gives no texts rather than "a" and
        // "b", so a text never moves to another position.
        if (!text) return {};
        texts.push_back(*text);
    }
    return texts;
}

// Bare interpreter names resolved so far; a login shell starts slowly, so each name is asked
// once for the life of the program. Thread contract: any thread, `paths` under `lock`.
struct InterpreterCache {
    Mutex lock;
    std::map<std::string, std::string> paths GUARDED_BY(lock);
};

InterpreterCache& interpreterCache() {
    // A function-local static is built on first use, and the language makes that safe when several
    // threads arrive together.
    static InterpreterCache cache;
    return cache;
}

// Where the files of a run go.
Expected<fs::path, ExtensionLoadError> temporaryFolder(const Tools& tools) {
    // A folder given in `tools` is taken as it is; the user's temporary folder is looked up only
    // without one.
    if (tools.temporaryDirectory) return *tools.temporaryDirectory;
    auto folder = Files::userTemporaryFolder();
    if (!folder) return unexpected(ExtensionLoadError::invalidText(folder.error().description));
    return *folder;
}

ExtensionLoadError notInPackage(const std::string& path) {
    return ExtensionLoadError::invalid("error.script.notInPackage", {ErrorArg(path)});
}

} // namespace

// Counts and cuts by grapheme, so an accented letter or an emoji is never split. A text of exactly
// `messageCut` graphemes stays whole; a longer one keeps that many and gains the ellipsis on top.
std::string cutMessage(std::string_view text) {
    if (Text::graphemeCount(text) <= messageCut) return std::string(text);
    return Text::graphemePrefix(text, messageCut) + "…";
}

// Turns the seconds a run has left into a process timeout between `shortestTimeout` and
// `longestTimeout`. No value means no limit from the run, hence the longest. Parts of a
// millisecond are dropped: 2.7509 seconds become 2750, if the bounds allow it.
std::chrono::milliseconds processTimeout(std::optional<double> remainingSeconds) {
    if (!remainingSeconds) return longestTimeout;
    const double milliseconds = std::floor(*remainingSeconds * 1000);
    // Negated so that NaN, for which every such comparison is false, also ends at the shortest
    // timeout. The upper bound is applied before the cast below, as converting a double too large
    // for the integer type would be undefined.
    if (!(milliseconds >= static_cast<double>(shortestTimeout.count()))) return shortestTimeout;
    return std::chrono::milliseconds(
        static_cast<std::int64_t>(std::min(milliseconds, static_cast<double>(longestTimeout.count()))));
}

// Has three outcomes: an empty optional when the request names no path, the resolved file when it
// lies within the package, and an error otherwise. Callers must therefore test the result first
// and the optional inside it second.
Expected<std::optional<fs::path>, ExtensionLoadError> packageFile(const Request& request,
                                                                  const fs::path& directory) {
    const std::string* path = textField(request, "path");
    if (!path) return std::optional<fs::path>();
    std::optional<fs::path> resolved = PackagePath::resolve(*path, directory);
    // The package folder itself (also through a link) is no script file.
    std::error_code error;
    // The overload with `error` reports a failed comparison as "not equivalent" instead of
    // throwing.
    if (!resolved || !PackagePath::staysInside(*resolved, directory) ||
        fs::equivalent(*resolved, directory, error))
        return unexpected(notInPackage(*path));
    return std::optional<fs::path>(*resolved);
}

// The acceptance check covers a shell set in `tools` as well as the user's own; one that fails it
// is replaced by the default shell.
std::string loginShell(const Tools& tools) {
    std::string shell = tools.loginShell ? *tools.loginShell : ShellInvocation::userShell();
    return ShellInvocation::isAcceptedShell(shell) ? shell : std::string(ShellInvocation::defaultShell);
}

// Finds the absolute path of an interpreter. An absolute name comes back unchanged, without probe
// or cache; a relative one with a slash, such as "bin/tool", is refused. A bare name is looked up
// in the cache, then through the login shell, then by `resolveExecutable`.
std::optional<std::string> resolveInterpreter(const std::string& name, std::chrono::milliseconds timeout,
                                              const std::shared_ptr<ProcessCancellation>& cancellation,
                                              const Tools& tools) {
    if (name.empty() || name.starts_with("-") || name.find('\0') != std::string::npos) return std::nullopt;
    if (name.find('/') != std::string::npos) {
        if (name.starts_with("/")) return name;
        return std::nullopt;
    }
    InterpreterCache& cache = interpreterCache();
    {
        // The lock covers the lookup alone and is released before the slow probe. Two threads may
        // thus probe the same name at once; each then stores what it found, and the later store
        // stays.
        MutexLock guard(cache.lock);
        auto found = cache.paths.find(name);
        if (found != cache.paths.end()) return found->second;
    }

    // The login shell knows the user's own PATH; the name reaches it as "$0", never as code.
    ProcessSpec probe;
    probe.executable = loginShell(tools);
    probe.arguments = {"-lc", "command -v -- \"$0\"", name};
    ProcessResult result = ProcessRunner::execute(
        probe, std::min<std::chrono::milliseconds>(timeout, longestProbe), cancellation);
    std::optional<std::string> candidate;
    if (result.exitCode == 0) {
        std::string line;
        // Start-up files may print text of their own, so the output is split into lines and the
        // last one beginning with "/" wins: "Welcome\n/usr/bin/ruby" gives "/usr/bin/ruby". The
        // loop goes one step past the end, where a made-up line break closes a last line that has
        // none.
        for (std::size_t at = 0; at <= result.stdout.size(); ++at) {
            const bool end = at == result.stdout.size();
            const char c = end ? '\n' : result.stdout[at];
            if (c != '\n' && c != '\r') {
                line += c;
                continue;
            }
            if (line.starts_with("/")) candidate = line;
            line.clear();
        }
    }
    // Reached when the probe failed, or printed no path, as `command -v` does for a shell builtin,
    // where it prints the bare name.
    if (!candidate) {
        std::string found = ShellInvocation::resolveExecutable(name);
        if (!found.starts_with("/")) return std::nullopt;
        candidate = std::move(found);
    }
    // A miss returns before anything is stored, so a name not found now is probed again next time,
    // and an interpreter installed meanwhile can be found.
    if (!ShellInvocation::isExecutableFile(*candidate)) return std::nullopt;
    MutexLock guard(cache.lock);
    cache.paths[name] = *candidate;
    return candidate;
}

// Runs either a package file or a source text. With a path, the file is passed to the interpreter
// or, without one, started directly; without a path, an interpreter is required and reads the
// source. The "arguments" and "stdin" fields count only for a file.
Expected<Reply, ExtensionLoadError> runShell(const Request& request, const fs::path& directory,
                                             std::chrono::milliseconds timeout,
                                             const std::shared_ptr<ProcessCancellation>& cancellation,
                                             const Tools& tools) {
    std::optional<std::string> interpreter;
    if (const std::string* named = textField(request, "interpreter")) {
        interpreter = resolveInterpreter(*named, timeout, cancellation, tools);
        if (!interpreter)
            return unexpected(
                ExtensionLoadError::invalid("error.script.interpreterNotFound", {ErrorArg(*named)}));
    }
    auto file = packageFile(request, directory);
    if (!file) return unexpected(file.error());

    std::vector<std::string> command;
    std::optional<std::string> standardInput;
    if (*file) {
        if (interpreter) {
            command = {*interpreter, (*file)->string()};
        } else {
            // Without an interpreter the system starts the file itself, so it has to be an
            // executable script.
            if (!ConfigLoader::isExecutableScript(**file))
                return unexpected(ExtensionLoadError::invalid("error.script.interpreterNeeded"));
            command = {(*file)->string()};
        }
        std::vector<std::string> arguments = textList(request, "arguments");
        command.insert(command.end(), arguments.begin(), arguments.end());
        if (const std::string* input = textField(request, "stdin")) standardInput = *input;
    } else {
        if (!interpreter)
            return unexpected(ExtensionLoadError::invalid("error.script.runShellNeedsInterpreter"));
        command = {*interpreter};
        // The interpreter reads the script from its standard input.
        std::string script;
        const std::string* prefix = textField(request, "prefix");
        // The prefix gets a line of its own: "set -e" and "ls" become "set -e\nls". A missing
        // source leaves the prefix alone, or an empty script.
        if (prefix && !prefix->empty()) script = *prefix + "\n";
        if (const std::string* source = textField(request, "source")) script += *source;
        standardInput = std::move(script);
    }

    std::map<std::string, std::string> additions;
    auto env = request.find("env");
    if (const JSONValue::Object* names = env == request.end() ? nullptr : env->second.objectPayload()) {
        for (const auto& [name, value] : *names) {
            // Environment entries have the form NAME=value and end at NUL, so a name holding
            // either character would be read differently by the child. One bad name refuses the
            // whole request, whereas a value that is not text is merely skipped.
            if (name.empty() || name.find('=') != std::string::npos || name.find('\0') != std::string::npos)
                return unexpected(ExtensionLoadError::invalid("error.script.badEnvName"));
            if (const std::string* text = value.stringPayload()) additions[name] = *text;
        }
    }

    const std::string* modeText = textField(request, "shellMode");
    // Case does not matter, and a value other than "login" or "nonlogin" acts like "none".
    const std::string mode = modeText ? Text::lowercased(*modeText) : std::string("none");
    ProcessSpec spec;
    std::map<std::string, std::string> environment;
    if (mode == "login" || mode == "nonlogin") {
        // The user's shell reads its start-up files and then replaces itself with the command.
        spec.executable = loginShell(tools);
        spec.arguments = ShellInvocation::wrapperArguments(mode == "login", command);
        environment = Environment::variables();
    } else {
        spec.executable = command.front();
        spec.arguments.assign(command.begin() + 1, command.end());
        // A direct start does not inherit the program's variables; the child sees these two and
        // the request's additions.
        environment = {{"PATH", std::string(ShellInvocation::minimalPath)}, {"LANG", "en_US.UTF-8"}};
    }
    // Applied last, so the request's own value wins, even for PATH.
    for (const auto& [name, value] : additions)
        environment[name] = value;
    spec.environment = std::move(environment);
    spec.currentDirectory = directory.string();
    spec.stdin = std::move(standardInput);

    ProcessResult result = ProcessRunner::execute(spec, timeout, cancellation);
    // Standard output is returned whole, but standard error is cut. Both stay in the reply when
    // the command fails.
    Reply reply{
        {"stdout", result.stdout}, {"stderr", cutMessage(result.stderr)}, {"status", result.exitCode}};
    // Tested before the exit code, so a run that was stopped is reported as a timeout whatever
    // status it left.
    if (result.timedOut) {
        reply["error"] = L10n::t("error.script.timeout");
        reply["terminationReason"] = "uncaughtSignal";
    } else if (result.exitCode != 0) {
        // A command that fails silently, say with status 3 and only blanks on standard error, gets
        // a message naming the status instead of an empty one.
        std::string message = Text::trimmed(result.stderr, Text::Whitespace::whiteSpaceAndNewlines);
        reply["error"] = message.empty() ? L10n::f("error.script.exitCode", {std::int64_t{result.exitCode}})
                                         : cutMessage(message);
        reply["terminationReason"] = "exit";
    }
    return reply;
}

// A "path" takes precedence over "source", and with neither an empty script is run.
// `OsaInvocation::make` prepares the process, and its result must be kept until the script file
// has been removed at the end.
Expected<Reply, ExtensionLoadError> runAppleScript(const Request& request, const fs::path& directory,
                                                   std::chrono::milliseconds timeout,
                                                   const std::shared_ptr<ProcessCancellation>& cancellation,
                                                   const Tools& tools) {
    ScriptSource source = ScriptSource::inlineScript("");
    if (const std::string* path = textField(request, "path")) {
        // Used for its check alone: the script source below receives the path text, and `make`
        // gets the folder along with it.
        auto file = packageFile(request, directory);
        if (!file) return unexpected(file.error());
        std::string trimmed = Text::trimmed(*path, Text::Whitespace::blanksAndTabs);
        std::string lowered = Text::lowercased(trimmed);
        // Compared in lower case, so "Main.SCPT" passes too.
        if (!lowered.ends_with(".applescript") && !lowered.ends_with(".scpt"))
            return unexpected(
                ExtensionLoadError::invalid("error.script.notAppleScriptFile", {ErrorArg(trimmed)}));
        source = ScriptSource::file(std::move(trimmed));
    } else if (const std::string* text = textField(request, "source")) {
        source = ScriptSource::inlineScript(*text);
    }
    std::optional<std::string> handler;
    if (const std::string* named = textField(request, "handler")) handler = *named;

    auto temporary = temporaryFolder(tools);
    if (!temporary) return unexpected(temporary.error());
    auto prepared = OsaInvocation::make(source, handler, textList(request, "parameters"), directory, nullptr,
                                        *temporary, tools.osascript);
    if (!prepared) return unexpected(ExtensionLoadError::invalidText(prepared.error().description));

    ProcessResult result = ProcessRunner::execute(prepared->spec, timeout, cancellation);
    Reply reply;
    if (result.timedOut) {
        reply["error"] = L10n::t("error.script.timeout");
    } else if (result.exitCode != 0) {
        reply["error"] = cutMessage(OsaInvocation::errorMessage(result.stderr));
        // -1 stands in when the error text carries no number, so the field is present for every
        // failed script.
        reply["errorNumber"] = static_cast<long long>(OsaInvocation::errorNumber(result.stderr).value_or(-1));
    } else {
        reply["result"] = OsaInvocation::output(result.stdout);
    }
    // Must follow the execution, which may still read the file; all three outcomes above come
    // through here.
    TemporaryItems::removeScriptFile(*prepared);
    return reply;
}

// Exchanges text with the Shortcut through files in a folder made for this run. From the moment
// the folder exists, each way out has to remove it.
Expected<Reply, ExtensionLoadError> runShortcut(const Request& request, std::chrono::milliseconds timeout,
                                                const std::shared_ptr<ProcessCancellation>& cancellation,
                                                const Tools& tools) {
    const std::string* name = textField(request, "name");
    // A name starting with "-" would be taken for an option by the command line tool.
    if (!name || name->empty() || name->starts_with("-"))
        return unexpected(ExtensionLoadError::invalid("error.script.badShortcutName"));

    auto temporary = temporaryFolder(tools);
    if (!temporary) return unexpected(temporary.error());
    // Named like the action runner's Shortcut folders, so that its sweep of leftovers takes these too.
    const fs::path folder =
        *temporary / (std::string(TemporaryItems::shortcutFolderPrefix) + LibraryUUID::make());
    // The folder is fresh and the user's own: an item another user put in its place is refused and
    // left alone, as it is not this run's to delete.
    if (auto made = Files::privateFolder(folder); !made)
        return unexpected(ExtensionLoadError::invalidText(made.error().description));
    const fs::path output = folder / "output.txt";
    const fs::path input = folder / "input.txt";

    ProcessSpec spec;
    spec.executable = tools.shortcuts;
    spec.arguments = {"run", *name, "-o", output.string(), "--output-type", "public.plain-text"};
    if (const std::string* text = textField(request, "input")) {
        // Mode 0600 lets only the owner read the input. The "-i" option is added after a
        // successful write, so a request without input passes none.
        if (auto written = Files::writeAtomically(input, *text, 0600); !written) {
            TemporaryItems::remove(folder);
            return unexpected(ExtensionLoadError::invalidText(written.error().description));
        }
        spec.arguments.push_back("-i");
        spec.arguments.push_back(input.string());
    }

    ProcessResult result = ProcessRunner::execute(spec, timeout, cancellation);
    Reply reply;
    if (result.timedOut) {
        reply["error"] = L10n::f("error.script.shortcutTimeout", {FormatArg(*name)});
    } else if (result.exitCode != 0) {
        std::string errors = Text::trimmed(result.stderr, Text::Whitespace::whiteSpaceAndNewlines);
        reply["error"] =
            cutMessage(L10n::f("error.script.shortcutFailed", {FormatArg(*name), FormatArg(errors)}));
    } else {
        auto read = Files::readAll(output);
        // A Shortcut that succeeds without leaving an output file, or leaves one that is not valid
        // UTF-8, gives an empty result rather than an error. The file has to be read before the
        // folder goes.
        reply["result"] = read && Text::isValidUTF8(*read) ? *read : std::string();
    }
    TemporaryItems::remove(folder);
    return reply;
}

Reply run(std::string_view op, const Request& request, const fs::path& directory,
          std::chrono::milliseconds timeout, const std::shared_ptr<ProcessCancellation>& cancellation,
          const Tools& tools) {
    // Starts out as the error for an unknown operation, which stays when no name below matches.
    Expected<Reply, ExtensionLoadError> answer =
        unexpected(ExtensionLoadError::invalid("error.request.unknown"));
    if (op == "shortcut")
        answer = runShortcut(request, timeout, cancellation, tools);
    else if (op == "shell")
        answer = runShell(request, directory, timeout, cancellation, tools);
    else if (op == "osa")
        answer = runAppleScript(request, directory, timeout, cancellation, tools);
    if (answer) return std::move(*answer);
    // Callers get a map in every case and recognise a refusal by its "error" entry, the same key a
    // failed process uses.
    return {{"error", cutMessage(answer.error().description())}};
}

} // namespace JSScriptOps

} // namespace velmo
