#pragma once

// The published FNV-1a hashes over raw bytes (no normalisation), for choices that must come out
// the same on every run and every machine, such as a colour picked by name. Not for security.

#include <cstdint>
#include <string_view>

namespace velmo {

namespace Hash {

// Every byte, as an unsigned value, is folded in by exclusive-or and then a multiplication by the
// prime, modulo the width of the hash.
template <typename Value> constexpr Value fnv1a(std::string_view bytes, Value offsetBasis, Value prime) {
    Value hash = offsetBasis;
    for (char c : bytes) {
        hash ^= static_cast<unsigned char>(c);
        hash *= prime;
    }
    return hash;
}

constexpr std::uint32_t fnv1a32(std::string_view bytes) {
    return fnv1a<std::uint32_t>(bytes, 0x811C9DC5u, 0x01000193u);
}

constexpr std::uint64_t fnv1a64(std::string_view bytes) {
    return fnv1a<std::uint64_t>(bytes, 0xCBF29CE484222325u, 0x100000001B3u);
}

} // namespace Hash

} // namespace velmo
