#include "Bar/TileColor.h"

#include "Base/Hash.h"

namespace velmo {

std::int64_t TileColor::index(std::string_view tileID) {
    return static_cast<std::int64_t>(Hash::fnv1a64(tileID) % static_cast<std::uint64_t>(paletteCount));
}

} // namespace velmo
