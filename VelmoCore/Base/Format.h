#pragma once

// printf-style formatting of localised texts with typed arguments: %@ (object: any argument
// printed as text), %d %i %ld %lld %u %lu (integers), %x %X %o, %f %e %g %a (floating), %c, %s,
// %% and positional forms such as %1$@. Flags (- + space # 0), width and precision work as in
// printf, also given as * or *2$; widths and precisions above 1024 count as 1024.
//
// Total: a missing argument prints nothing; a mismatched one prints what it can (an integer for
// a floating specifier, a whole double for an integer one, otherwise its text form: a text
// unchanged, a double in its shortest form); an unknown specifier (%n, %p, ...) and a lone "%" at
// the end are copied as written. Only texts from our own tables are ever used as the format;
// outside text goes in as an argument.

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace velmo {

using FormatArg = std::variant<std::string, std::int64_t, std::uint64_t, double>;

namespace Format {

// `locale` is an identifier such as "ko_DE". Numbers are written with ASCII digits and no
// grouping whatever the locale, as the platform's %d and %@ do; the floating specifiers (%f %e
// %g) use the locale's decimal separator ("." for the empty locale and where the locale has no
// other).
std::string format(std::string_view format, const std::vector<FormatArg>& args, std::string_view locale = "");

// The time of day in the locale's medium style without a date ("3:04:05 PM", "15:04:05"), in the
// local time zone; the empty locale is the process's default.
std::string mediumTime(std::chrono::system_clock::time_point time, std::string_view locale = "");

} // namespace Format

} // namespace velmo
