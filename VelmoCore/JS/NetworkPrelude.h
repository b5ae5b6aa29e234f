#pragma once

// The network prelude: `XMLHttpRequest` and `fetch`, over the natives "hasNetwork", "abort" and
// "http" and the phase native.

#include <string_view>

namespace velmo {

namespace Preludes {

extern const std::string_view network;

} // namespace Preludes

} // namespace velmo
