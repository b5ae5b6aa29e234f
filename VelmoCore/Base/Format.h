#pragma once

// printf-style formatting of localised texts with typed arguments: %@ (object: any argument
// printed as text), %d %i %ld %lld %u %lu (integers), %f %g (floating), %% and positional forms
// such as %1$@. Total: a missing argument prints nothing, a mismatched one prints its text form,
// an unknown specifier is copied as written. Only texts from our own tables are ever used as the
// format; outside text goes in as an argument.

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

using FormatArg = std::variant<std::string, std::int64_t, std::uint64_t, double>;

namespace Format {

// `locale` is an identifier such as "ko_DE"; numbers are written with ASCII digits and no
// grouping whatever the locale, as the platform's %d and %@ do.
std::string format(std::string_view format, const std::vector<FormatArg>& args, std::string_view locale = "");

}  // namespace Format
