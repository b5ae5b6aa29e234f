#pragma once

// The scripts prelude: the script operations of `durador` (shell scripts, script files,
// AppleScript, Shortcuts) and the global template tag `$`, over the "script" native. It runs after
// the prelude that makes `durador`, which it extends.

#include <string_view>

namespace velmo {

namespace Preludes {

// Its text is JS/Preludes/Scripts.js, which the build embeds. Builtins are taken once, before any
// extension code runs, so that a script replacing them later cannot change how requests are written
// or replies read. Every value the `$` tag inserts is quoted as one shell word, so that selected
// text never becomes shell syntax.
extern const std::string_view scripts;

} // namespace Preludes

} // namespace velmo
