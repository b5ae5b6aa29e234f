#pragma once

// The prelude scripts evaluated into every new context, in order. Each is one parenthesised
// function of the natives object; the base prelude returns the timer fire function.

#include <string_view>

namespace velmo {

namespace Preludes {

// print, console, the timer functions, sleep, window, __zubDefault and require.
// Its text is JS/Preludes/Base.js, which the build embeds. Builtins the prelude relies on are taken
// once, before any extension code runs, so that a script replacing them later (JSON.stringify,
// Reflect.apply, Object.keys) cannot change how printing and timers behave.
extern const std::string_view base;

} // namespace Preludes

} // namespace velmo
