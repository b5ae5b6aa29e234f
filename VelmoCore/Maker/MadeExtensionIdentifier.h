#pragma once

// The identifiers of made extensions ("kr.velmo.made." + a slug of the name + "-" + six lower-case
// hexadecimal digits), reading and rewriting the identifier in a snippet's header, and the place
// of a new made extension's actions in the bar order: right after the built-in search.
//
// Thread contract: pure functions (the random source aside); safe from any thread.

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace velmo {

namespace MadeExtensionIdentifier {

inline constexpr std::string_view prefix = "kr.velmo.made.";
inline constexpr std::size_t maxSlugLength = 24;

// A number below 2^24; drawn again for as long as the identifier it gives is taken.
using RandomSource = std::function<std::uint32_t()>;
// The system's secure random source.
std::uint32_t systemRandom();

// The name's slug (lower-case ASCII letters and digits joined by single "-", at most 24
// characters, "ext" when nothing is left) in a new identifier that is not in `taken`.
std::string generate(std::string_view name, const std::set<std::string>& taken,
                     const RandomSource& random = systemRandom);
// The text of the header's "identifier", or nothing.
std::optional<std::string> current(std::string_view snippet);
// The snippet with `identifier` as the one identifier line of its header (replacing the first,
// removing the others, or inserted right after the header line); nothing when the snippet does
// not parse or the result would not read back with exactly this identifier.
std::optional<std::string> set(std::string_view identifier, std::string_view snippet);

} // namespace MadeExtensionIdentifier

namespace MadeExtensionPlacement {

inline constexpr std::string_view anchorID = "builtin.search";

// The order without the new identifiers, then the new identifiers inserted after the built-in
// search (at the front when it is not in the order).
std::vector<std::string> afterSearch(const std::vector<std::string>& order,
                                     const std::vector<std::string>& newIDs);

} // namespace MadeExtensionPlacement

} // namespace velmo
