#pragma once

// Reads an XML or binary property list (libplist) into a generic value tree, after checking the
// bytes for what libplist does not bound itself, so that the bounds of ConfigParser.h hold.

#include "Base/Expected.h"
#include "Extension/AnyValue.h"

#include <string>
#include <string_view>

namespace velmo {

namespace ConfigPlistReader {

// The list's value, or the description of why the bytes are refused.
Expected<AnyValue, std::string> read(std::string_view bytes);

} // namespace ConfigPlistReader

} // namespace velmo
