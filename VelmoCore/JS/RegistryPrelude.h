#pragma once

// The module registry prelude: the frozen global `__zub`, through which a package's module is
// loaded and its exports become configuration JSON. Functions met on the way are kept in a
// registry and stand in the JSON as "\u0000zubfn:" and their index; regular expressions as
// "\u0000zubre:" and the JSON array of their source and flags (ModuleExtension reads both).

#include <string_view>

namespace velmo {

namespace Preludes {

// `__zub` with load, describe, staticCount, registrySize, truncateTo and fn.
extern const std::string_view registry;

} // namespace Preludes

} // namespace velmo
