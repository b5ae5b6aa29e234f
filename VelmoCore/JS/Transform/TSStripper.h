#pragma once

// Turns TypeScript into JavaScript by overwriting the type-only syntax with spaces: annotations,
// type parameters and arguments, assertions, non-null and optional marks, access modifiers, type
// aliases, interfaces, ambient declarations, overload signatures and type-only imports and
// exports. Every other byte stays where it stood, so the result has the same length and the same
// line breaks, and an engine error in it points at the author's line and column. Constructs that
// would need real compilation (enums, namespaces, decorators, parameter properties, abstract
// classes and members, angle-bracket assertions, import and export assignments) are refused
// with their name and line.
//
// Works on the lexer's tokens with a stack of bracket frames and no syntax tree; bracketed groups
// are skipped in one step through their matched pairs, and the type grammar's own nesting
// outside brackets is bounded, so no input can exhaust the stack.

#include "Base/Expected.h"
#include "Extension/ExtensionLoadError.h"

#include <string>
#include <string_view>

namespace velmo::TSStripper {

// The source with its type syntax blanked, or the source itself when there was none.
Expected<std::string, ExtensionLoadError> strip(std::string_view source);

} // namespace velmo::TSStripper
