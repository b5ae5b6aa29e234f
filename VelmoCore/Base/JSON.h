#pragma once

// Reading JSON text into JSONValue (through nlohmann, depth-bounded) and writing it the way the
// platform's own encoder does, so that files round-trip byte for byte.

#include "Base/Expected.h"
#include "Base/JSONValue.h"

#include <optional>
#include <string>
#include <string_view>

namespace velmo {

namespace JSON {

struct ReadError {
    std::string description;
};

// Arrays and objects nested deeper than this are refused.
inline constexpr int maxDepth = 512;

// Why `text` must not reach nlohmann, or nothing. It takes a NUL byte for the end of the input
// and would accept "[1]" followed by one and anything at all; JSON text never holds a raw NUL, not
// even inside a string. Every reader that hands text to nlohmann asks this first.
std::optional<ReadError> unreadableText(std::string_view text);

// One JSON value (a bare scalar at the top is accepted). Every number becomes the nearest double,
// and a whole number within 64 bits also keeps its exact integer (`JSONValue::integerPayload`);
// a member name given twice keeps its last value; text that is not UTF-8 is an error.
Expected<JSONValue, ReadError> read(std::string_view text);

struct WriteOptions {
    bool pretty = false;       // two-space indent, " : " between name and value
    bool sortedKeys = false;   // member names in ascending text order
    bool escapeSlashes = true; // "/" written as "\/"
};

// Integral numbers of at most 15 digits print without a fraction (negative zero as 0); other
// numbers with the shortest digits that read back as the same double; an exact integer that no
// double holds (2^53 + 1) with all its digits. Not-a-number and infinities print as null. Empty
// arrays and objects print as [] and {} in both forms. Bytes of a string that are not UTF-8 are
// written as U+FFFD, so the output is always valid JSON.
std::string write(const JSONValue& value, const WriteOptions& options = {});

} // namespace JSON

} // namespace velmo
