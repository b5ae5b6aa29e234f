#pragma once

// Composes the one YAML document of a text (libyaml events) into a generic value tree: anchors and
// aliases, merge keys, duplicate keys refused, scalars typed by ConfigYAMLScalars, and the bounds
// of ConfigParser.h kept.

#include "Base/Expected.h"
#include "Extension/AnyValue.h"

#include <string>
#include <string_view>

namespace velmo {

namespace ConfigYAMLReader {

// The document's tree (null for an empty stream), or the description of why the text is refused,
// with its line and column where it has one.
Expected<AnyValue, std::string> read(std::string_view text);

} // namespace ConfigYAMLReader

} // namespace velmo
