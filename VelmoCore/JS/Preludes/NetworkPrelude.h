#pragma once

// The network prelude: `XMLHttpRequest` and `fetch`, over the natives "hasNetwork", "abort" and
// "http" and the phase native.

#include <string_view>

namespace velmo {

namespace Preludes {

// Its text is JS/Preludes/Network.js, which the build embeds. The builtins and globals it relies on
// are taken once, before any extension code runs, so that a script replacing JSON, util or URL
// later cannot change what a request sends.
extern const std::string_view network;

} // namespace Preludes

} // namespace velmo
