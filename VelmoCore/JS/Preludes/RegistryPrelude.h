#pragma once

// The module registry prelude: the frozen global `__zub`, through which a package's module is
// loaded and its exports become configuration JSON. Functions met on the way are kept in a
// registry and stand in the JSON as "\u0000zubfn:" and their index; regular expressions as
// "\u0000zubre:" and the JSON array of their source and flags (ModuleExtension reads both).

#include <string_view>

namespace velmo {

namespace Preludes {

// `__zub` with load, describe, staticCount, registrySize, truncateTo and fn.
// Its text is JS/Preludes/Registry.js, which the build embeds. The registry holds the module's own
// functions (below the static count) for the life of the context, and after them the functions that
// dynamic action lists make, which the lists drop again with `truncateTo`. Builtins are taken once,
// before any extension code runs, so that a module replacing them cannot change how its exports are
// described.
extern const std::string_view registry;

} // namespace Preludes

} // namespace velmo
