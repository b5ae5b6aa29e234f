#pragma once

// The one idiom for an enumeration's raw values (configuration words, JSON texts): a constexpr
// table of value and name beside the enumeration, read in both directions by these two lookups.
//
//     constexpr RawNameTable<ShellMode, 3> shellModeNames = {{
//         {ShellMode::login, "login"}, {ShellMode::nonlogin, "nonlogin"}, {ShellMode::none, "none"},
//     }};
//     std::string_view rawValue(ShellMode mode) { return RawNames::nameOf(shellModeNames, mode); }
//
// Names compare byte for byte (exact, case-sensitive); callers that accept other spellings
// normalise first.

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>
#include <utility>

namespace velmo {

template <typename E, std::size_t N> using RawNameTable = std::array<std::pair<E, std::string_view>, N>;

namespace RawNames {

// The name of `value`; empty when the table lacks it (a table that misses a value is a bug the
// enumeration's tests catch).
template <typename E, std::size_t N>
constexpr std::string_view nameOf(const RawNameTable<E, N>& table, E value) {
    for (const auto& [candidate, name] : table) {
        if (candidate == value) return name;
    }
    return {};
}

template <typename E, std::size_t N>
constexpr std::optional<E> valueOf(const RawNameTable<E, N>& table, std::string_view name) {
    for (const auto& [value, candidate] : table) {
        if (candidate == name) return value;
    }
    return std::nullopt;
}

} // namespace RawNames

} // namespace velmo
