#pragma once

// Writes a selection's text runs, with the attributes the accessibility tree reports for each,
// as one HTML document: a paragraph per line, bold, italic, underlined and struck-through text
// marked as such, every text escaped. Pure; safe from any thread.

#include "Platform/Accessibility.h"

#include <optional>
#include <string>
#include <vector>

namespace velmo {

namespace SelectionHTML {

// Nothing when the runs hold no text.
std::optional<std::string> document(const std::vector<Platform::AttributeRun>& runs);

} // namespace SelectionHTML

} // namespace velmo
