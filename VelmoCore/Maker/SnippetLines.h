#pragma once

// The lines of a snippet as the maker compares and rewrites them: split at every line break (line
// feed, carriage return and their pair, vertical tab, form feed, next line, line and paragraph
// separators), empty lines kept, so an empty text is one empty line.
//
// Thread contract: pure; safe from any thread.

#include <string>
#include <string_view>
#include <vector>

namespace velmo {

namespace SnippetLines {

std::vector<std::string> split(std::string_view text);

} // namespace SnippetLines

} // namespace velmo
