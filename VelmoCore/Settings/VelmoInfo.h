#pragma once

// Build facts shown in the version line, the menus, the settings window and remote requests.

#include <string_view>

namespace velmo {

namespace VelmoInfo {

inline constexpr std::string_view version = "0.9.46";
inline constexpr std::string_view minimumSystemVersion = "14.0";

} // namespace VelmoInfo

} // namespace velmo
