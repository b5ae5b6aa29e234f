#pragma once

// Reader of localisation tables ("Localizable.strings"): entries `"key" = "value";` (or `"key";`,
// whose value is the key), /* */ and // comments, the escapes \" \\ \' \n \t \r \a \b \f \v,
// \Uxxxx and \uxxxx (UTF-16 units, surrogate pairs joined) and \ooo (octal); words without quotes
// made of letters, digits and _$+/:.- are allowed as keys and values. UTF-8, or UTF-16 with a
// byte-order mark. A malformed entry is skipped up to the next ";" or line break and reading
// goes on (an entry that only lacks its ";" is kept), so a broken table still gives every entry
// it can.

#include <map>
#include <string>
#include <string_view>

namespace velmo {

namespace StringsTable {

using Entries = std::map<std::string, std::string, std::less<>>;

// The entries of a table file's bytes; a later entry for the same key wins.
Entries parse(std::string_view bytes);

} // namespace StringsTable

} // namespace velmo
