#pragma once

// The extractors the facts run over the analysed text: money amounts, measured quantities, clock
// times with a time zone, colour codes, parcel tracking numbers and relative date phrases. Each is
// a pure function of its text (well-formed UTF-8, or its UTF-16 units where the facts already
// hold them); ranges are UTF-16 units of whole matches.
// Safe from any thread: the patterns and tables are built once and then only read.

#include "Sense/Facts/SenseFacts.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmo {

namespace SenseFactExtractors {

std::vector<SenseFacts::Amount> amounts(std::u16string_view units);
std::vector<SenseFacts::Quantity> quantities(std::u16string_view units);
std::vector<SenseFacts::ZonedTime> timeZones(std::u16string_view units);
std::vector<SenseFacts::ColorCode> colors(std::u16string_view units);
// From the trimmed text.
std::vector<SenseFacts::Tracking> tracking(std::string_view trimmedText);
std::vector<std::string> datePhrases(std::u16string_view units, const std::optional<std::string>& language);

} // namespace SenseFactExtractors

} // namespace velmo
