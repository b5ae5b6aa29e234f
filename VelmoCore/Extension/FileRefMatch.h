#pragma once

// Ranking of the paths that a file search found for a file reference in the selection (a file name
// or a partial path ending in one). Pure functions on texts: no file system is touched; safe from
// any thread.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace velmo {

namespace FileRefMatch {

// The last "/"-separated component; a reference without any component comes back unchanged.
std::string fileName(std::string_view ref);

// How many trailing components `path` and `ref` share, ignoring case.
int score(std::string_view path, std::string_view ref);

// The paths sharing the longest tail with `ref`, build products, dependency folders and hidden
// folders set aside when an equally good path lies elsewhere, in ascending text order, at most
// `limit` of them.
std::vector<std::string> best(const std::vector<std::string>& paths, std::string_view ref, std::size_t limit);

} // namespace FileRefMatch

} // namespace velmo
