/*
 * Answers questions about environment variables, the program's name and home folders. Variables
 * and the name come from an injected box when a ScopedOverride filled it, else from the process
 * itself. The home and XDG lookups go through `value`, so an injected HOME reaches them and tilde
 * expansion too, while the password database is always the real one.
 */
#include "Base/Environment.h"

#include <cstdlib>
#include <pwd.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace velmo {

namespace Environment {
namespace {

// What tests put in place of the process's own values; nothing means the process's own.
ProcessWide<std::optional<Variables>>& injectedVariables() {
    static ProcessWide<std::optional<Variables>> box;
    return box;
}

ProcessWide<std::optional<std::string>>& injectedProcessName() {
    static ProcessWide<std::optional<std::string>> box;
    return box;
}

Variables processVariables() {
    Variables result;
    // `environ` itself can be null, as after clearenv. An entry splits at its first "=", so
    // "A=b=c" gives A the value "b=c", and emplace keeps the first of two entries with one name.
    for (char** entry = environ; entry && *entry; ++entry) {
        std::string text(*entry);
        auto equals = text.find('=');
        if (equals == std::string::npos) continue;
        result.emplace(text.substr(0, equals), text.substr(equals + 1));
    }
    return result;
}

} // namespace

std::optional<std::filesystem::path> executablePath() {
    char buffer[4096];
    const ssize_t length = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (length <= 0) return std::nullopt;
    // readlink writes no terminating NUL, so the returned length sets the end of the path.
    return std::filesystem::path(std::string(buffer, static_cast<std::size_t>(length)));
}

Variables variables() {
    if (auto injected = injectedVariables().get()) return std::move(*injected);
    return processVariables();
}

std::optional<std::string> value(const std::string& name) {
    if (auto injected = injectedVariables().get()) {
        auto found = injected->find(name);
        // A name the injected set lacks is absent; it never falls through to the real environment.
        if (found == injected->end()) return std::nullopt;
        return found->second;
    }
    // One lookup instead of a copy of the whole environment (readers ask for a few names per
    // package). getenv gives the first entry of a name, as `variables` keeps the first.
    if (const char* found = std::getenv(name.c_str())) return std::string(found);
    return std::nullopt;
}

std::string processName() {
    if (auto injected = injectedProcessName().get()) return std::move(*injected);
    const auto path = executablePath();
    return path ? path->filename().string() : std::string();
}

std::filesystem::path homeFolder() {
    if (auto home = value("HOME"); home && !home->empty()) return *home;
    passwd entry{};
    passwd* found = nullptr;
    std::vector<char> buffer(16384);
    // The entry's strings lie inside `buffer`, so the returned path must copy them before the
    // buffer goes.
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir)
        return found->pw_dir;
    return "/";
}

std::optional<std::filesystem::path> homeFolderOf(const std::string& user) {
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf gives -1 when it knows no limit. An unknown user is a call that returns 0 with
    // `found` left null, so both are tested below.
    std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    if (::getpwnam_r(user.c_str(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found ||
        !found->pw_dir)
        return std::nullopt;
    return found->pw_dir;
}

std::string expandingTilde(std::string_view path) {
    if (!path.starts_with('~')) return std::string(path);
    const std::size_t slash = path.find('/');
    // "~ann/x" has its slash at 4, so the user is "ann" and the rest "/x". A lone "~" has no
    // slash: the user and the rest are both empty.
    const std::string user(path.substr(1, slash == std::string_view::npos ? slash : slash - 1));
    const std::string_view rest = slash == std::string_view::npos ? std::string_view() : path.substr(slash);
    std::string home;
    if (user.empty()) {
        home = homeFolder().string();
    } else {
        auto found = homeFolderOf(user);
        if (!found) return std::string(path);
        home = found->string();
    }
    // The home folder "/" and a rest of "/Desktop" make "/Desktop", not "//Desktop".
    if (home.size() > 1 && home.ends_with('/')) home.pop_back();
    if (home == "/" && !rest.empty()) return std::string(rest);
    return home + std::string(rest);
}

std::filesystem::path xdgFolder(const std::string& variable, const std::filesystem::path& fallbackBelowHome) {
    if (auto folder = value(variable); folder && std::filesystem::path(*folder).is_absolute()) return *folder;
    return homeFolder() / fallbackBelowHome;
}

ScopedOverride::ScopedOverride(Variables variables, std::optional<std::string> processName)
    : variables_(injectedVariables(), std::move(variables)) {
    // Without a name the box is left untouched, and `processName` goes on reading the real one.
    if (processName) processName_.emplace(injectedProcessName(), std::move(processName));
}

} // namespace Environment

} // namespace velmo
