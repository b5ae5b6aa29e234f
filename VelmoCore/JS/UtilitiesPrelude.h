#pragma once

// The utilities prelude: the text, byte and URL globals (TextEncoder, TextDecoder, btoa, atob,
// Buffer, URLSearchParams, URL, structuredClone), the `util` object and the `pasteboard` object,
// over the natives of UtilityNatives.

#include <string_view>

namespace velmo {

namespace Preludes {

extern const std::string_view utilities;

} // namespace Preludes

} // namespace velmo
