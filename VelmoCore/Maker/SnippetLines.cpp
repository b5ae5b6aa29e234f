/*
 * Cuts a text into lines in one forward pass over its bytes. At each position split asks
 * breakLength whether a break starts there, and on a non-zero answer copies the bytes since the
 * previous break and jumps past the break.
 */
#include "Maker/SnippetLines.h"

namespace velmo {

namespace SnippetLines {

namespace {

// The length in bytes of the line break that starts at `i`, 0 when none does.
std::size_t breakLength(std::string_view text, std::size_t i) {
    const auto byte = [&](std::size_t at) { return static_cast<unsigned char>(text[at]); };
    const unsigned char c = byte(i);
    if (c == '\r') return (i + 1 < text.size() && text[i + 1] == '\n') ? 2 : 1;
    if (c == '\n' || c == '\v' || c == '\f') return 1;
    // U+0085 in UTF-8 is C2 85; U+2028 and U+2029 are E2 80 A8 and E2 80 A9.
    if (c == 0xC2 && i + 1 < text.size() && byte(i + 1) == 0x85) return 2;
    if (c == 0xE2 && i + 2 < text.size() && byte(i + 1) == 0x80 &&
        (byte(i + 2) == 0xA8 || byte(i + 2) == 0xA9))
        return 3;
    return 0;
}

} // namespace

std::vector<std::string> split(std::string_view text) {
    std::vector<std::string> result;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size();) {
        if (const auto length = breakLength(text, i)) {
            result.emplace_back(text.substr(start, i - start));
            i += length;
            start = i;
        } else {
            ++i;
        }
    }
    // Runs even when nothing is left, so "a\n" gives "a" and "".
    result.emplace_back(text.substr(start));
    return result;
}

} // namespace SnippetLines

} // namespace velmo
