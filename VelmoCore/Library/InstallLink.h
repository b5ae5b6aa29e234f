#pragma once

// Install links: "velmo://install?shortcode=<code>" asks Velmo to install one extension of the
// store by its shortcode. This reads a link's shortcode and says what a valid shortcode is. Pure
// functions without state: safe from any thread.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace velmo {

namespace InstallLink {

inline constexpr std::string_view scheme = "velmo";
// In bytes of UTF-8.
inline constexpr std::size_t maxShortcodeLength = 100;

// The shortcode of an install link, or nothing. The link's scheme and host ("install") are compared
// without letter case; its path is empty or "/"; it has no user part and no port; its query holds
// exactly one item named "shortcode" (letter case counts), whose value, after percent-decoding, is
// a valid shortcode. Other query items and a fragment do not matter. A text that is not a
// well-formed URL (characters a URL cannot hold, a broken percent-escape) gives nothing.
std::optional<std::string> shortcode(std::string_view url);

// 1 to maxShortcodeLength bytes, each "a" to "z", "0" to "9" or "-". Never lower-cased first.
bool isValid(std::string_view text);

// True when some byte is not "a" to "z", "0" to "9" or "-" (false for the empty text).
bool hasInvalidCharacter(std::string_view text);

} // namespace InstallLink

} // namespace velmo
