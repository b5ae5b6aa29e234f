#pragma once

// The modules an extension may require by bare name without shipping them. Each is a JavaScript
// text of ours in the core resource bundle ("JSLibraries/<name>.js"), read once, on first use,
// and kept for the life of the process. Safe to use from any thread.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmo {

namespace JSLibraries {

// Every name, in ascending code-point order.
const std::vector<std::string>& names();

// The source of the module of exactly that name (case-sensitive); nothing for any other name or
// when the bundle lacks the module's file.
std::optional<std::string_view> source(std::string_view name);

} // namespace JSLibraries

} // namespace velmo
