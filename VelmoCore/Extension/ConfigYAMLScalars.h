#pragma once

// The typed value of a YAML scalar: plain scalars typed by the YAML 1.2 core schema, scalars with
// an explicit tag of the YAML standard read as that type. Pure functions with no state, safe on
// any thread.

#include "Extension/AnyValue.h"

#include <string>
#include <string_view>

namespace velmo {

namespace ConfigYAMLScalars {

// A plain (unquoted, untagged) scalar: a flag, an integer, a floating value or null when its text
// is one, else the text.
AnyValue plain(std::string text);

// A scalar with the explicit tag `tag` (in full, "tag:yaml.org,2002:int"). A tag of the YAML
// standard decides the type; when the text cannot be read as that type, and for any other tag,
// the scalar stays text.
AnyValue tagged(std::string text, std::string_view tag);

} // namespace ConfigYAMLScalars

} // namespace velmo
