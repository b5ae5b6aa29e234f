#pragma once

// The durador prelude: the global `durador` through which a running action reads its selection
// and asks for effects, `RichString`, and the registry calls through which the host begins and
// ends an action's input, runs an action function and fills dynamic action lists.

#include <string_view>

namespace velmo {

namespace Preludes {

// `durador`, `RichString`, and `__zub` frozen again with begin, end, call, populate and release.
extern const std::string_view durador;

} // namespace Preludes

} // namespace velmo
