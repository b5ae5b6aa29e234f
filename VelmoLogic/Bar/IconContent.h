#pragma once

// What the icon view decides before it draws, as plain values: the cache key of an icon's image,
// the glyph box, the size of text glyphs, the letter shown when an image is missing, the symbol
// catalogue (symbol names of the program and its extensions, drawn from shipped Iconify icons),
// and the limits and clean-up applied to icon texts that come from extensions.
//
// Thread contract: pure functions; safe from any thread.

#include "Base/IconSpec.h"

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace velmo {

namespace IconContent {

// The largest SVG text, data URL, package file or Iconify answer an icon may take.
inline constexpr std::size_t maxSVGBytes = 512 * 1024;
inline constexpr std::size_t maxDataURLBytes = 2 * 1024 * 1024;
inline constexpr std::size_t maxFileBytes = 4 * 1024 * 1024;
inline constexpr std::size_t maxIconifyBytes = 256 * 1024;

// "symbol:", "text:", "file:" (with the package folder's path joined), "iconify:set:name",
// "svg:" + source, or the data URL itself.
std::string cacheKey(const IconSpec& spec, const std::optional<std::filesystem::path>& directory);

// The side of the glyph's square: 0.62 of `size` inside a badge shape, else `size`.
double glyphBox(const IconSpec& spec, double size);

// The share of the glyph box a text is drawn at: 0.92 for one character with an Emoji_Presentation
// scalar, else 0.8.
double textScale(std::string_view text);

// The first character, upper-cased; empty for an empty text.
std::string initialLetter(std::string_view text);

// What a missing image shows: the initial of a file's last path component, of an Iconify icon's
// name or of a symbol's name; "?" for SVG and data icons.
std::string fallbackLetter(const IconSpec& spec);

// The shipped Iconify icon (set, name) that draws a symbol name; nothing for an unknown name.
std::optional<std::pair<std::string, std::string>> symbolIcon(std::string_view symbolName);

// SVG text made safe to hand to the renderer: nothing when it is over `maxSVGBytes`, declares
// entities (they could bring in elements the check below never saw) or holds no "<svg"; the link of
// every image element that is not a data URL is emptied, so no file or address is ever opened.
std::optional<std::string> safeSVG(std::string_view text);

} // namespace IconContent

} // namespace velmo
