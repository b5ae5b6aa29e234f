#pragma once

// Random identifiers in the standard 36-character text form (upper-case hexadecimal with hyphens),
// as the library writes them into host identifiers, operation tags and staging folder names.
// Safe from any thread.

#include <string>
#include <string_view>

namespace velmo {

namespace LibraryUUID {

// A new random (version 4) identifier from the kernel's random source.
std::string make();
// True for 8-4-4-4-12 hexadecimal digits in either letter case, nothing around them.
bool isValid(std::string_view text);

} // namespace LibraryUUID

} // namespace velmo
