#pragma once

// Joins texts as a list in a locale's words ("a, b, and c", "a, b 및 c"). Safe from any thread.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmo {

// Nothing when the locale's list pattern cannot be had.
std::optional<std::string> formatList(const std::vector<std::string>& items, std::string_view locale);

} // namespace velmo
