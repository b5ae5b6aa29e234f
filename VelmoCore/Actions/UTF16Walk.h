#pragma once

// Stepping through UTF-16 text by code points, for the detectors that report UTF-16 ranges and so
// work on UTF-16 text directly. An unpaired surrogate is a code point of its own.

#include <cstddef>
#include <string_view>
#include <unicode/utf16.h>

namespace velmo {

namespace UTF16Walk {

// The code point at `index`; `next` becomes the index after it.
inline UChar32 codePointAt(std::u16string_view text, std::size_t index, std::size_t& next) {
    UChar32 c;
    U16_NEXT(text.data(), index, text.size(), c);
    next = index;
    return c;
}

inline UChar32 codePointAt(std::u16string_view text, std::size_t index) {
    std::size_t next;
    return codePointAt(text, index, next);
}

// The code point that ends at `index` (which is above 0).
inline UChar32 codePointBefore(std::u16string_view text, std::size_t index) {
    UChar32 c;
    U16_PREV(text.data(), 0, index, c);
    return c;
}

} // namespace UTF16Walk

} // namespace velmo
