#pragma once

// The scripts prelude: the script operations of `durador` (shell scripts, script files,
// AppleScript, Shortcuts) and the global template tag `$`, over the "script" native. It runs after
// the prelude that makes `durador`, which it extends.

#include <string_view>

namespace velmo {

namespace Preludes {

extern const std::string_view scripts;

} // namespace Preludes

} // namespace velmo
