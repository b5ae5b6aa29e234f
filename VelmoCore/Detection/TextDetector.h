#pragma once

// What a selected text holds that an action can work on: links, e-mail addresses, web links as
// text, whether the whole text is one web link, an existing file path and file references. The
// selection context looks once, when it is made; matching, the built-in actions and script inputs
// read the result. Only the first `scanLimit` characters are looked at, so a selection of
// megabytes costs no more than one of 20,000 characters. Safe from any thread.

#include "Base/Regex.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmo {

class TopLevelDomains;

struct DetectedContent {
    // Every link found, as its absolute text (scheme included): links of every scheme but mailto,
    // then the local addresses, in the order found.
    std::vector<std::string> urls;
    // Plain e-mail addresses and the addresses of mailto links, without "mailto:" and any query.
    std::vector<std::string> emails;
    // The standardised path when the whole text names an existing file or folder.
    std::optional<std::string> path;
    // The http and https links as full URL texts, then the local addresses, in the order found.
    std::vector<std::string> webURLs;
    // The whole text is one web link and it is the only one.
    bool isURL = false;
    // Up to `TextDetector::maxFileRefs` file names or partial paths that are not part of a link;
    // empty when `path` is present.
    std::vector<std::string> fileRefs;

    // Texts compare by canonical equivalence.
    friend bool operator==(const DetectedContent& a, const DetectedContent& b);
};

namespace TextDetector {

// Characters (grapheme clusters) of a selection that detection looks at.
inline constexpr std::size_t scanLimit = 20000;
// File references kept at most.
inline constexpr std::size_t maxFileRefs = 10;

// Whether a link found without "://" is really a file name: some file reference contains the whole
// link and is longer ("src/main.rs" holds "main.rs"), or is the same stretch while the link has no
// "/" and has a capital letter or an underscore ("README.md", "build_notes.md").
bool isURLInsideFileRef(TextRange link, std::string_view linkText, const std::vector<TextRange>& fileRefs);

// Detection with the top-level domains of the installed public-suffix list.
DetectedContent detect(std::string_view text);
// The same with the given domains (tests pass a fixed list).
DetectedContent detect(std::string_view text, const TopLevelDomains& domains);

} // namespace TextDetector

} // namespace velmo
