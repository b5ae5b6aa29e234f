#pragma once

// Finds links in text the way the selection needs them: links with a scheme ("https://…",
// "ftp://…", "mailto:…"), e-mail addresses (reported as mailto links), and bare host names whose
// last label is a top-level domain ("example.com/docs", "bücher.de"), IPv4 literals with a port or
// a path, each with an optional port, path, query and fragment. A host ends where its top-level
// domain runs on into letters of another script ("example.com에서"), and links end at white
// space, punctuation outside ASCII, full-width forms and CJK symbols. One pass over the text;
// every position is read a bounded number of times, so the cost grows linearly with the text.

#include "Base/Regex.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmo {

class TopLevelDomains;

struct FoundLink {
    TextRange range;    // UTF-16 units of the scanned text
    std::string text;   // the linked text as it stands
    std::string url;    // its absolute URL text: "http://" before a bare host, "mailto:" before an address
    std::string scheme; // lower-cased
};

namespace LinkScanner {

std::vector<FoundLink> scan(std::u16string_view text, const TopLevelDomains& domains);

// The absolute URL text of `link` (a link with a scheme): a host outside ASCII in its IDNA form,
// characters that a URL cannot hold as they are percent-encoded. Nothing when the host has no
// IDNA form.
std::optional<std::string> absoluteURL(std::string_view link);

} // namespace LinkScanner

} // namespace velmo
