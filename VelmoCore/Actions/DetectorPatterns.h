#pragma once

// The two patterns of text detection, file references and local addresses, and a search for them
// that gives exactly the matches of a plain search over the whole text while trying the patterns
// only where a match can begin: file references begin a run of word characters, dots, hyphens and
// slashes; local addresses begin with "localhost" or lie in a word with a port. Prose of 20,000
// characters then costs a few hundred tries instead of one per character. Safe from any thread.

#include "Base/Regex.h"

#include <string>
#include <string_view>
#include <vector>

namespace velmo {

namespace DetectorPatterns {

// A name with an ending of a known file kind, optionally after folders ("src/main.rs",
// "Guide.md"), not inside a longer word, path or address.
std::vector<TextRange> fileReferences(std::u16string_view text);

// "localhost" with an optional port, a dotted IPv4 address with a port, or a name ending in
// ".local" with a port, each with an optional path.
std::vector<TextRange> localAddresses(std::u16string_view text);

// The patterns themselves, matched without regard to case.
std::u16string fileRefPatternSource();
std::u16string localAddressPatternSource();

} // namespace DetectorPatterns

} // namespace velmo
