#pragma once

// Which of the tile view's eight colours an action's icon tile gets when colour tiles are on: the
// same identifier always gets the same colour, on every run and every machine, because the choice
// hashes the identifier's raw UTF-8 bytes (no normalisation: composed and decomposed spellings of
// one letter may differ). Pure; safe from any thread.

#include <cstdint>
#include <string_view>

namespace velmo {

namespace TileColor {

inline constexpr std::int64_t paletteCount = 8;

// 0 ... 7; the empty identifier gives 5.
std::int64_t index(std::string_view tileID);

} // namespace TileColor

} // namespace velmo
