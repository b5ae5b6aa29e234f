#pragma once

// The utilities prelude: the text, byte and URL globals (TextEncoder, TextDecoder, btoa, atob,
// Buffer, URLSearchParams, URL, structuredClone), the `util` object and the `pasteboard` object,
// over the natives of UtilityNatives.

#include <string_view>

namespace velmo {

namespace Preludes {

// Its text is JS/Preludes/Utilities.js, which the build embeds. Bytes go to the natives as one
// Uint8Array each and come back as one, so a crossing costs one copy however long the list; texts
// are built from bytes in slices, because a call takes only so many arguments. Builtins are taken
// once, before any extension code runs, as in the base prelude. Private state lives in weak maps,
// so that scripts see only the members they are given.
extern const std::string_view utilities;

} // namespace Preludes

} // namespace velmo
