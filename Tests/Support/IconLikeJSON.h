#pragma once

// Text that compresses like the icon collections: repeated keys and markup with varying numbers.
// The same seed every time, so tests and benchmarks see the same bytes.

#include <cstddef>
#include <random>
#include <string>

namespace velmo {

inline std::string iconLikeJSON(std::size_t size) {
    std::string out = "[";
    std::mt19937 random(7);
    for (int i = 0; out.size() < size; ++i) {
        out += "{\"name\":\"icon-" + std::to_string(i) +
               "\",\"body\":\"<path fill=\\\"currentColor\\\" d=\\\"M" + std::to_string(random() % 1000) +
               " " + std::to_string(random() % 1000) + "h" + std::to_string(random() % 97) + "v" +
               std::to_string(random() % 89) + "z\\\"/>\"},";
    }
    out.resize(size);
    return out;
}

} // namespace velmo
