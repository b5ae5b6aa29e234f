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

// The text as a URL: every byte that may not stand where it is percent-encoded ("%" itself unless
// it starts an escape; "[" and "]" outside the authority; a second "#"). Nothing when the
// authority's port is not a number.
std::optional<std::string> lenient(std::string_view text);

} // namespace URLText

} // namespace velmo
