#pragma once

// The data detector of the sense facts: links and e-mail addresses (the link scanner), phone
// numbers (the phone-number library's matcher for a region), dates written in words in the text's
// language (ICU's date parsing), numeric dates, clock times and postal addresses (patterns of our
// own). Findings do not overlap: a link keeps its digits from being a phone, a phone its digits
// from being a date. Safe from any thread.

#include "Sense/Facts/SenseFacts.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmo {

class PhoneMatcher;

namespace SenseDataDetector {

// The findings of well-formed UTF-8 text in text order, ranges in UTF-16 units. `language` is the
// text's, when known.
std::vector<SenseFacts::Detection> detect(std::string_view text, const std::string& region,
                                          const std::optional<std::string>& language);
// The same over the phone matcher given (the shared one above); with none, as when the
// phone-number module could not be loaded, the findings hold no phone numbers.
std::vector<SenseFacts::Detection> detect(std::string_view text, const std::string& region,
                                          const std::optional<std::string>& language,
                                          const PhoneMatcher* phones);

// The user's region ("DE" for de_DE), "US" when the locale names none.
std::string currentRegion();

} // namespace SenseDataDetector

} // namespace velmo
