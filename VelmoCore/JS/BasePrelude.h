#pragma once

// The prelude scripts evaluated into every new context, in order. Each is one parenthesised
// function of the natives object; the base prelude returns the timer fire function.

#include <string_view>

namespace velmo {

namespace Preludes {

// print, console, the timer functions, sleep, window, __zubDefault and require.
extern const std::string_view base;

} // namespace Preludes

} // namespace velmo
