#pragma once

// URL actions of extensions: a template in which "{durador name}" placeholders and the older
// marker "***" stand for the selected text. The text around the placeholders is taken as written;
// every inserted value is percent-encoded, so no selected text can change the scheme the template
// chose.
//
// Thread contract: pure functions; safe from any thread.

#include "Run/ScriptVariables.h"

#include <optional>
#include <string>
#include <string_view>

namespace velmo {

namespace URLTemplate {

// The scheme written ahead of the template's first placeholder or marker, as written; nothing when
// that head holds no valid scheme.
std::optional<std::string> templateScheme(std::string_view urlTemplate);

// The URL to open, or nothing when the template has no scheme, the result is no URL or its scheme
// is not the template's. `cleanQuery` folds line breaks, tabs and blank runs of the query into
// single blanks; `spacesAsPlus` writes its blanks as "+"; `verbatim` wraps it in double quotes.
std::optional<std::string> expand(std::string_view urlTemplate, const ScriptInput& input, bool cleanQuery,
                                  bool spacesAsPlus, bool verbatim);

} // namespace URLTemplate

} // namespace velmo
