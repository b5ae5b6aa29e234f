#pragma once

// Package-relative paths written in extension configurations.

#include <filesystem>
#include <optional>
#include <string_view>

namespace velmo {

namespace PackagePath {

// The location of `path` inside `directory`, or nothing when the path is refused: empty after
// trimming spaces and tabs, absolute, starting with "~", or holding a ".." piece. Pure text work:
// nothing on disk is looked at and symbolic links are not followed (callers that open the
// location check where it really lies).
std::optional<std::filesystem::path> resolve(std::string_view path, const std::filesystem::path& directory);

// True when `location` exists and, with every symbolic link resolved, lies inside `directory`
// (also resolved). A package folder may hold links, but nothing a configuration names may lead
// out of the folder.
bool staysInside(const std::filesystem::path& location, const std::filesystem::path& directory);

} // namespace PackagePath

} // namespace velmo
