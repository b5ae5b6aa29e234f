#pragma once

// The published FNV-1a hashes over raw bytes (no normalisation), for choices that must come out
// the same on every run and every machine, such as a colour picked by name. Not for security.

#include <cstdint>
#include <string_view>

namespace velmo {

namespace Hash {

constexpr std::uint32_t fnv1a32(std::string_view bytes) {
    std::uint32_t hash = 0x811C9DC5u;
    for (char c : bytes) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 0x01000193u;
    }
    return hash;
}

constexpr std::uint64_t fnv1a64(std::string_view bytes) {
    std::uint64_t hash = 0xCBF29CE484222325u;
    for (char c : bytes) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 0x100000001B3u;
    }
    return hash;
}

} // namespace Hash

} // namespace velmo
