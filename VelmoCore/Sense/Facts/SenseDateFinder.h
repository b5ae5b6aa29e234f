#pragma once

// Dates written out in words in the text's language ("15. März 2025", "15 de marzo de 2025",
// "2025年3月15日", "Montag, 3. März 2025", "3. Oktober"): where the language's month names stand,
// the forms the language writes a day and a month with (with and without the year and the weekday)
// are read with ICU's date parsing, strictly, and the longest form that reads wins. Numeric dates
// without a month name are the data detector's patterns' job.
//
// Thread contract: safe from any thread; each language's month names are gathered once and then
// only read, under a lock.

#include "Base/Regex.h"

#include <string>
#include <string_view>
#include <vector>

namespace velmo {

namespace SenseDateFinder {

// The dates of well-formed UTF-8 text in text order, as UTF-16 ranges that do not overlap; none
// for a language ICU has no month names for.
std::vector<TextRange> find(std::string_view text, const std::string& language);

} // namespace SenseDateFinder

} // namespace velmo
