#include "Run/ShellInvocation.h"

#include "Extension/ConfigLoader.h"

#include <pwd.h>
#include <set>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace velmo {

std::string ShellInvocation::userShell() {
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
    struct passwd entry {};
    struct passwd* found = nullptr;
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found ||
        !found->pw_shell || found->pw_shell[0] == '\0')
        return std::string(defaultShell);
    return found->pw_shell;
}

bool ShellInvocation::isAcceptedShell(std::string_view shell) {
    static const std::set<std::string, std::less<>> accepted = {"sh", "bash", "zsh", "dash", "ksh"};
    std::size_t slash = shell.rfind('/');
    return accepted.contains(slash == std::string_view::npos ? shell : shell.substr(slash + 1));
}

bool ShellInvocation::isExecutableFile(const std::string& path) {
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

std::vector<std::string> ShellInvocation::wrapperArguments(bool login,
                                                           const std::vector<std::string>& command) {
    std::vector<std::string> arguments;
    if (login) arguments.push_back("-l");
    arguments.push_back("-c");
    arguments.push_back("exec \"$0\" \"$@\"");
    arguments.insert(arguments.end(), command.begin(), command.end());
    return arguments;
}

std::string ShellInvocation::resolveExecutable(std::string_view name) {
    if (name.find('/') != std::string_view::npos) return std::string(name);
    std::string_view rest = minimalPath;
    while (!rest.empty()) {
        std::size_t colon = rest.find(':');
        std::string_view folder = rest.substr(0, colon);
        rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
        if (folder.empty()) continue;
        std::string candidate = std::string(folder) + "/" + std::string(name);
        if (isExecutableFile(candidate)) return candidate;
    }
    return std::string(name);
}

ProcessSpec ShellInvocation::make(const ScriptSource& source, const std::optional<std::string>& interpreter,
                                  const std::optional<std::string>& stdinVariable, ShellMode mode,
                                  const std::filesystem::path& packageDirectory, std::string_view userShell,
                                  const std::map<std::string, std::string>& baseEnvironment,
                                  const ScriptInput& input) {
    const ScriptVariables::Values values = ScriptVariables::values(input);

    std::vector<std::string> command;
    std::optional<std::string> standardInput;
    if (source.kind == ScriptSource::Kind::file) {
        std::string path = (packageDirectory / source.text).string();
        if (interpreter)
            command = {*interpreter, path};
        else if (ConfigLoader::isExecutableScript(path))
            command = {path};
        else
            command = {std::string(defaultInterpreter), path};
        // A named variable without a value still gives the script an (empty) input of its own.
        if (stdinVariable) standardInput = ScriptVariables::lookup(*stdinVariable, values);
    } else {
        command = {interpreter.value_or(std::string(defaultInterpreter))};
        // The interpreter reads the script itself from standard input.
        standardInput = source.text;
    }

    const ScriptVariables::Values scriptEnvironment = ScriptVariables::environment(input, values);

    ProcessSpec spec;
    spec.currentDirectory = packageDirectory.string();
    spec.stdin = std::move(standardInput);
    if (mode == ShellMode::none) {
        spec.executable = resolveExecutable(command.front());
        spec.arguments.assign(command.begin() + 1, command.end());
        std::map<std::string, std::string> environment(scriptEnvironment.begin(), scriptEnvironment.end());
        environment["PATH"] = std::string(minimalPath);
        spec.environment = std::move(environment);
        return spec;
    }

    spec.executable = isAcceptedShell(userShell) ? std::string(userShell) : std::string(defaultShell);
    spec.arguments = wrapperArguments(mode == ShellMode::login, command);
    std::map<std::string, std::string> environment = baseEnvironment;
    for (const auto& [name, value] : scriptEnvironment)
        environment[name] = value;
    spec.environment = std::move(environment);
    return spec;
}

} // namespace velmo
