#pragma once

// The card-number checksum (mod 10). Pure; safe from any thread.

#include <string_view>

namespace velmo {

namespace Luhn {

// True only for a text of at least 12 characters, each a digit of any script, whose digits pass
// the mod-10 check. A blank, a hyphen or any other character makes it false.
bool isValid(std::string_view text);

} // namespace Luhn

} // namespace velmo
