#pragma once

// The natives behind the text, byte, URL and utility globals and the pasteboard: URL parsing,
// base64, UTF-8 checking, dictionary definitions, HTML to Markdown and clean-up, secure random
// numbers and UUIDs, digests, locale and time-zone facts, localised terms, and the host's
// pasteboard text. Host queue only, like every native.

#include "JS/Engine/EngineTypes.h"

namespace velmo {

namespace UtilityNatives {

// Puts the natives on the natives object, in the order the utilities prelude expects them.
void install(JSContextRef context, JSObjectRef natives);

} // namespace UtilityNatives

} // namespace velmo
