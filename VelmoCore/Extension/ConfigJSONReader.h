#pragma once

// Reads one JSON value into a generic value tree with nlohmann, behind the guard that every reader
// of JSON text shares (Base/JSON): integers stay integers, and the nesting bound of ConfigParser.h
// is kept.

#include "Base/Expected.h"
#include "Extension/AnyValue.h"

#include <string>
#include <string_view>

namespace velmo {

namespace ConfigJSONReader {

// The value, or the description of why the bytes are refused.
Expected<AnyValue, std::string> read(std::string_view bytes);

} // namespace ConfigJSONReader

} // namespace velmo
