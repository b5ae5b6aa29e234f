#pragma once

// Strict decoders of the byte encodings that texts from outside carry (data URLs, query strings).
// Strict: anything that is not exactly the encoding gives nothing, never a best guess.

#include <optional>
#include <string>
#include <string_view>

namespace velmo {

namespace Encoding {

// Standard Base64 ("+" and "/"), length a multiple of four, "=" padding only at the end.
std::optional<std::string> base64Decoded(std::string_view text);
// "%" followed by two hexadecimal digits becomes that byte; every other byte stays. A "%" without
// two hexadecimal digits gives nothing. The result is bytes: callers that need text check it.
std::optional<std::string> percentDecoded(std::string_view text);

} // namespace Encoding

} // namespace velmo
