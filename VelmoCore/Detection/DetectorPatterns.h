#pragma once

// The two patterns of text detection: file references and local addresses. Each search finds
// exactly what its regular expression, matched without regard to case at every position, would
// find (tests hold them to it), but looks only where a match can begin: file references begin a
// run of word characters, dots, hyphens and slashes and are matched there by hand; local
// addresses begin with "localhost" or lie in a word with a colon, and the expression is tried
// only there. Prose of 20,000 characters then costs a few hundred tries instead of one per
// character. Safe from any thread.

#include "Base/Regex.h"

#include <string_view>
#include <vector>

namespace velmo {

namespace DetectorPatterns {

// A name with an ending of a known file kind, optionally after folders ("src/main.rs",
// "Guide.md"), not inside a longer word, path or address. The expression:
// (?<![\w/.@:~\\-])(?:[\w-][\w.-]*/)*[\w-][\w.-]*\.(?:<endings joined by "|">)(?![\w/-])
std::vector<TextRange> fileReferences(std::u16string_view text);

// "localhost" with an optional port, a dotted IPv4 address with a port, or a name ending in
// ".local" with a port, each with an optional path. The expression:
// (?<![\w./:@-])(?:localhost(?::\d{2,5})?|(?:\d{1,3}\.){3}\d{1,3}:\d{2,5}|[a-z0-9-]+\.local:\d{2,5})
// (?:/[^\s]*)?(?![\w@-])
std::vector<TextRange> localAddresses(std::u16string_view text);

} // namespace DetectorPatterns

} // namespace velmo
