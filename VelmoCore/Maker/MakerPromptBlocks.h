#pragma once

// The two instruction blocks that every question of the extension maker carries (what the
// assistant may make, and the snippet formats it may write), and the two readers of its replies:
// the JSON object inside a reply and a snippet without its code fences.
//
// Replies come from outside: they are read leniently but never beyond `maxReplyBytes`.
//
// Thread contract: constant texts and pure functions; safe from any thread.

#include "Base/JSONValue.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace velmo {

namespace MakerPromptBlocks {

// Three lines: the one job, the allowed and forbidden action kinds, what every snippet has.
const std::string& scopeAndRules();
// The YAML and JavaScript snippet formats, the rule of a real action and the forbidden list.
const std::string& snippetFormats();

} // namespace MakerPromptBlocks

namespace ExtensionMakeBuilder {

// Replies longer than this are not read at all.
inline constexpr std::size_t maxReplyBytes = 256 * 1024;

// The object from the reply's first "{" through its last "}", when that span reads as a JSON
// object; nothing otherwise.
std::optional<JSONValue::Object> jsonObject(std::string_view text);
// The text trimmed, without an opening code fence line and a closing one; nothing when empty.
std::optional<std::string> stripCodeFences(std::string_view text);

} // namespace ExtensionMakeBuilder

} // namespace velmo
