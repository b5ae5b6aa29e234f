#pragma once

// Text functions around the HTML that comes with a selection. None parses HTML into a tree: each is
// a fixed sequence of replacements whose order is part of the result (a tag is recognised by its
// name in any ASCII letter case, followed by a character that does not continue a word).
//
// The HTML comes from any web page, so every function takes any bytes (malformed UTF-8 is read as
// repaired with U+FFFD and the result is always well-formed), runs in time linear in the input
// whatever the nesting or the tags left unclosed, and never recurses. Pure: safe from any thread.

#include <string>
#include <string_view>

namespace velmo {

namespace HTMLText {

// The HTML without script and style elements (an unclosed one stays).
std::string sanitized(std::string_view html);
// "&", "<", ">" and the double quote escaped, in that order; the apostrophe stays.
std::string escape(std::string_view text);
// The escaped text with every line feed as "<br>": HTML that shows the plain text.
std::string fromPlainText(std::string_view text);
// A Markdown rendering: headings, list items, paragraphs and line breaks become lines; bold,
// emphasis, code and links (href in double quotes) their marks; every other tag goes and its
// content stays; entities are decoded last, so escaped markup survives as text.
std::string markdown(std::string_view html);

} // namespace HTMLText

} // namespace velmo
