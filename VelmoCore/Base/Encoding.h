#pragma once

// The byte encodings that texts from outside carry (data URLs, query strings, links). The decoders
// are strict: anything that is not exactly the encoding gives nothing, never a best guess.

#include <optional>
#include <string>
#include <string_view>

namespace velmo {

namespace Encoding {

// Standard Base64 with padding; `urlSafe` writes "-" and "_" for "+" and "/", `trimmed` drops the
// trailing "=".
std::string base64Encoded(std::string_view bytes, bool urlSafe, bool trimmed);
// Standard Base64 ("+" and "/"), length a multiple of four, "=" padding only at the end.
std::optional<std::string> base64Decoded(std::string_view text);
// "%" followed by two hexadecimal digits becomes that byte; every other byte stays. A "%" without
// two hexadecimal digits gives nothing. The result is bytes: callers that need text check it.
std::optional<std::string> percentDecoded(std::string_view text);
// Appends the byte as "%" and two upper-case hexadecimal digits; which bytes need it is the
// caller's rule (a query, a whole link, a path).
void appendPercentEscape(std::string& out, unsigned char byte);

} // namespace Encoding

} // namespace velmo
