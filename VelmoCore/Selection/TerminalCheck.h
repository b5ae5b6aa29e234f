#pragma once

// Whether the front application is a terminal. A terminal hands Control+C, Control+X, Control+V, Control+Z,
// Control+D and their kin to the program running in it (an interrupt, a suspend, an end of input), so no such
// key may be posted there. A terminal is known by the accessibility role of its focused element or by the
// names its window gives itself (both parts of X11's WM_CLASS, or the application id a toolkit
// sets); most terminals publish no accessibility tree, so the names carry the weight. Pure; safe
// from any thread.

#include "Platform/AccessibleRole.h"

#include <optional>
#include <string>
#include <string_view>

namespace velmo {

namespace TerminalCheck {

// True when `name` (a WM_CLASS part or an application id, any case) names a terminal.
bool isTerminalName(std::string_view name);
// True when the focused element's role or one of the window's names says terminal.
bool isTerminal(std::optional<Platform::AccessibleRole> focusedRole,
                const std::optional<std::string>& identifier, const std::optional<std::string>& name);

} // namespace TerminalCheck

} // namespace velmo
