#pragma once

// The fixed patterns of the facts and the checks, and the patterns of the locale tables, compiled
// once per text for the process: compiling a pattern with a character class costs more than
// matching it against a selection. Safe from any thread.

#include "Base/Regex.h"

#include <optional>
#include <string_view>

namespace velmo {

namespace SensePatterns {

// Texts kept at most; past that, further texts are compiled on each use.
inline constexpr std::size_t maxKept = 512;

// The pattern compiled without options, or nothing when it does not compile (not kept).
std::optional<Regex> compiled(std::string_view pattern);

} // namespace SensePatterns

} // namespace velmo
