#pragma once

// URLs as the actions hand them to the desktop: texts, read leniently the way the opener reads
// them, so that a blank or a brace left in a template is percent-encoded instead of failing.
//
// Thread contract: pure functions; safe from any thread.

#include <optional>
#include <string>
#include <string_view>

namespace velmo {

namespace URLText {

// The scheme of an absolute URL as written ("HTTPS" stays so): letters, digits, "+", "-" and "."
// after a leading ASCII letter, then ":". Nothing for a relative reference.
std::optional<std::string> scheme(std::string_view url);
// Whether the scheme is http or https, in any case.
bool isWebLink(std::string_view url);

// Whether a request to `url` may carry a token, a code or the user's text: https (in any letter
// case) to any host, or plain http only to 127.0.0.1, where the program's own callback and test
// servers listen. Nothing is taken on trust: the authority must not hold a user part (which
// would hide the real host behind a loopback-looking one), the port must be a number up to
// 65535, and a blank, a control character, a backslash or a byte outside ASCII anywhere refuses
// the URL, since a transfer might read those differently. "localhost" and other loopback
// spellings are refused for plain http: a name can be made to resolve elsewhere.
bool isSecureOrLoopback(std::string_view url);

// The text as a URL: every byte that may not stand where it is percent-encoded ("%" itself unless
// it starts an escape; "[" and "]" outside the authority; a second "#"). Nothing when the
// authority's port is not a number.
std::optional<std::string> lenient(std::string_view text);

} // namespace URLText

} // namespace velmo
