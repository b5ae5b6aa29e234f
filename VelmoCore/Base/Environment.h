#pragma once

// The process environment and name, read through one place so tests can inject their own.

#include "Base/ProcessWide.h"

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace velmo {

namespace Environment {

using Variables = std::map<std::string, std::string>;

// The injected variables when a test set them, else the process's own.
Variables variables();
std::optional<std::string> value(const std::string& name);
// The name of the running program (last component of its executable path).
std::string processName();
// The running program's executable file as the kernel names it; nothing when it cannot be read.
std::optional<std::filesystem::path> executablePath();

// The user's home: HOME when set, else the password database's entry, else "/".
std::filesystem::path homeFolder();
// The home folder the password database gives the named user; nothing for an unknown user.
std::optional<std::filesystem::path> homeFolderOf(const std::string& user);
// "~" and "~name" at the start of `path` become the home folder and that user's home folder; an
// unknown name, and any other path, stay as they are.
std::string expandingTilde(std::string_view path);
// An XDG base folder: the variable when it holds an absolute path (relative ones are invalid by
// the XDG rules and ignored), else `fallbackBelowHome` inside the home folder.
std::filesystem::path xdgFolder(const std::string& variable, const std::filesystem::path& fallbackBelowHome);

// Replaces the environment, and the process name when one is given, seen through this namespace
// while it lives.
class ScopedOverride {
public:
    explicit ScopedOverride(Variables variables, std::optional<std::string> processName = std::nullopt);

private:
    ProcessWideOverride<std::optional<Variables>> variables_;
    std::optional<ProcessWideOverride<std::optional<std::string>>> processName_;
};

} // namespace Environment

} // namespace velmo
