#pragma once

// Turns the top-level import and export statements of an extension module into statements over
// `require` and `exports`, which the runtime's CommonJS module wrapper provides, and tells
// whether a script file defines an extension module at all. Everything else stays byte for
// byte as written and every line keeps its number: a replaced statement is written on one line
// followed by the line feeds it spanned, so engine errors point at the author's own lines.

#include "Base/Expected.h"
#include "Extension/ExtensionLoadError.h"

#include <string>
#include <string_view>

namespace velmo::ModuleTransform {

// True when, outside strings, comments and property names, the script says "export", calls
// "define" or "defineExtension", or uses "module" or "exports" other than as an object key.
// Import statements alone do not make a module.
Expected<bool, ExtensionLoadError> isModule(std::string_view source);

// The rewritten script, or the source itself when nothing needs rewriting. Dynamic imports, the
// import meta-property and statements inside brackets are left as written.
Expected<std::string, ExtensionLoadError> toCommonJS(std::string_view source);

} // namespace velmo::ModuleTransform
