/*
 * Checks a number by walking its digits from last to first, doubling every second one and testing
 * whether the sum divides by 10.
 */
#include "Sense/Facts/Luhn.h"

#include "Base/Text.h"

#include <cstdint>
#include <vector>

namespace velmo {

namespace Luhn {

bool isValid(std::string_view text) {
    std::vector<std::int64_t> values;
    std::size_t characters = 0;
    Text::forEachGrapheme(text, [&](std::string_view character) {
        ++characters;
        const std::u32string scalars = Text::codePoints(character);
        if (scalars.empty()) return;
        if (std::optional<std::int64_t> value = Text::wholeNumberValue(scalars.front()))
            values.push_back(*value);
    });
    // A character without a digit value makes the counts differ, so separators fail here instead
    // of being skipped.
    if (values.size() != characters || values.size() < 12) return false;
    std::int64_t sum = 0;
    bool doubled = false;
    for (auto value = values.rbegin(); value != values.rend(); ++value) {
        std::int64_t digit = *value;
        if (doubled) {
            digit *= 2;
            // Same as adding the two digits: 7 doubles to 14, which becomes 5.
            if (digit > 9) digit -= 9;
        }
        sum += digit;
        doubled = !doubled;
    }
    return sum % 10 == 0;
}

} // namespace Luhn

} // namespace velmo
