#pragma once

// The status phrase shown to scripts for an HTTP status code. It comes from our own table of the
// standard phrases, never from the reason phrase a server sends, which may be anything.

#include <string_view>

namespace velmo {

namespace HTTPStatusText {

// The standard phrase of `status`; for a code the table lacks, the name of its class ("Client
// Error" for an unknown 4xx); the empty text outside 100 to 599.
std::string_view phrase(long status);

} // namespace HTTPStatusText

} // namespace velmo
