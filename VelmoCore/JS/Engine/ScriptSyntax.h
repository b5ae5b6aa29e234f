#pragma once

// Asks the engine whether a script text parses, without running it, in the form the runtime
// evaluates it: a module file as the body of the module function, an action script as the body
// of the async function it runs in. The wrapper shares the text's first line, so the line of an
// error is the line of the file.

#include <cstdint>
#include <optional>
#include <string_view>

namespace velmo::ScriptSyntax {

enum class Goal { moduleBody, actionScript };

// Nothing when the text parses; otherwise the line of the first syntax error (1 when the engine
// names none). Any thread may ask.
std::optional<std::int64_t> errorLine(std::string_view text, Goal goal);

} // namespace velmo::ScriptSyntax
