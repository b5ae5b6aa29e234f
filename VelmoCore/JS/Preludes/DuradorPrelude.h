#pragma once

// The durador prelude: the global `durador` through which a running action reads its selection
// and asks for effects, `RichString`, and the registry calls through which the host begins and
// ends an action's input, runs an action function and fills dynamic action lists.

#include <string_view>

namespace velmo {

namespace Preludes {

// `durador`, `RichString`, and `__zub` frozen again with begin, end, call, populate and release.
// Its text is JS/Preludes/Durador.js, which the build embeds. Builtins the object relies on are
// taken once, before any extension code runs, so that a script replacing JSON, Promise or Object
// later cannot change how its requests are written or answered. The input of the running action
// lives here between `__zub.begin` and `__zub.end`; outside an action every read gives the one
// empty input.
extern const std::string_view durador;

} // namespace Preludes

} // namespace velmo
