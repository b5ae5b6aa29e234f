#pragma once

// The layout of an LZFSE stream, shared by the decoder and the encoder: block magics, the bounds
// of one entropy-coded block, the value classes of literal runs (L), match lengths (M) and match
// distances (D), the code that packs the frequency tables into a block header, and the little
// endian loads and stores. Internal to the codec.

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

namespace velmo::LZFSEFormat {

inline constexpr std::uint32_t magic(char a, char b, char c, char d) {
    return std::uint32_t(std::uint8_t(a)) | std::uint32_t(std::uint8_t(b)) << 8 |
           std::uint32_t(std::uint8_t(c)) << 16 | std::uint32_t(std::uint8_t(d)) << 24;
}
inline constexpr std::uint32_t endOfStreamMagic = magic('b', 'v', 'x', '$');
inline constexpr std::uint32_t storedMagic = magic('b', 'v', 'x', '-');
inline constexpr std::uint32_t lzvnMagic = magic('b', 'v', 'x', 'n');
inline constexpr std::uint32_t fseV1Magic = magic('b', 'v', 'x', '1');
inline constexpr std::uint32_t fseV2Magic = magic('b', 'v', 'x', '2');

inline constexpr int lSymbols = 20;
inline constexpr int mSymbols = 20;
inline constexpr int dSymbols = 64;
inline constexpr int literalSymbols = 256;
inline constexpr int lStates = 64;
inline constexpr int mStates = 64;
inline constexpr int dStates = 256;
inline constexpr int literalStates = 1024;
inline constexpr int frequencyCount = lSymbols + mSymbols + dSymbols + literalSymbols;

inline constexpr std::uint32_t literalsPerBlock = 40000;
inline constexpr std::uint32_t matchesPerBlock = 10000;
inline constexpr std::uint32_t maxLValue = 315;
inline constexpr std::uint32_t maxMValue = 2359;
inline constexpr std::uint32_t maxDValue = 262139;

// The fixed part of a version 2 header (magic, raw size, three packed words); the packed frequency
// tables follow it. A version 1 header is the plain record of every field, 772 bytes.
inline constexpr std::size_t v2FixedHeaderSize = 32;
inline constexpr std::size_t v2MaxHeaderSize = v2FixedHeaderSize + (frequencyCount * 14 + 7) / 8;
inline constexpr std::size_t v1HeaderSize = 772;

inline constexpr std::array<std::uint8_t, lSymbols> lExtraBits = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                                                  0, 0, 0, 0, 0, 0, 2, 3, 5, 8};
inline constexpr std::array<std::int32_t, lSymbols> lBaseValue = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,
                                                                  10, 11, 12, 13, 14, 15, 16, 20, 28, 60};
inline constexpr std::array<std::uint8_t, mSymbols> mExtraBits = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                                                  0, 0, 0, 0, 0, 0, 3, 5, 8, 11};
inline constexpr std::array<std::int32_t, mSymbols> mBaseValue = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,
                                                                  10, 11, 12, 13, 14, 15, 16, 24, 56, 312};
inline constexpr std::array<std::uint8_t, dSymbols> dExtraBits = {
    0,  0,  0,  0,  1,  1,  1,  1,  2,  2,  2,  2,  3,  3,  3,  3,  4,  4,  4,  4,  5,  5,
    5,  5,  6,  6,  6,  6,  7,  7,  7,  7,  8,  8,  8,  8,  9,  9,  9,  9,  10, 10, 10, 10,
    11, 11, 11, 11, 12, 12, 12, 12, 13, 13, 13, 13, 14, 14, 14, 14, 15, 15, 15, 15};
inline constexpr std::array<std::int32_t, dSymbols> dBaseValue = {
    0,     1,     2,     3,     4,     6,     8,     10,     12,     16,     20,     24,    28,
    36,    44,    52,    60,    76,    92,    108,   124,    156,    188,    220,    252,   316,
    380,   444,   508,   636,   764,   892,   1020,  1276,   1532,   1788,   2044,   2556,  3068,
    3580,  4092,  5116,  6140,  7164,  8188,  10236, 12284,  14332,  16380,  20476,  24572, 28668,
    32764, 40956, 49148, 57340, 65532, 81916, 98300, 114684, 131068, 163836, 196604, 229372};

inline std::uint16_t load16(const std::uint8_t* p) {
    std::uint16_t v;
    std::memcpy(&v, p, 2);
    if constexpr (std::endian::native == std::endian::big) v = std::uint16_t(v << 8 | v >> 8);
    return v;
}
inline std::uint32_t load32(const std::uint8_t* p) {
    std::uint32_t v;
    std::memcpy(&v, p, 4);
    if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap32(v);
    return v;
}
inline std::uint64_t load64(const std::uint8_t* p) {
    std::uint64_t v;
    std::memcpy(&v, p, 8);
    if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap64(v);
    return v;
}
inline void store32(std::uint8_t* p, std::uint32_t v) {
    if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap32(v);
    std::memcpy(p, &v, 4);
}
inline void store64(std::uint8_t* p, std::uint64_t v) {
    if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap64(v);
    std::memcpy(p, &v, 8);
}

// The packed frequency tables: a fixed prefix code read from the low bits up. Values 0 to 7 take
// two to five bits; 8 to 23 take eight; 24 to 1047 take fourteen.
struct FrequencyCode {
    std::uint32_t bits;
    int length;
};
inline FrequencyCode encodeFrequency(int value) {
    switch (value) {
    case 0:
        return {0, 2};
    case 1:
        return {2, 2};
    case 2:
        return {1, 3};
    case 3:
        return {5, 3};
    case 4:
        return {3, 5};
    case 5:
        return {11, 5};
    case 6:
        return {19, 5};
    case 7:
        return {27, 5};
    default:
        break;
    }
    if (value < 24) return {std::uint32_t(7 + ((value - 8) << 4)), 8};
    return {std::uint32_t(15 + ((value - 24) << 4)), 14};
}
// Reads one value from the low bits of `bits`; `length` receives how many bits it took.
inline int decodeFrequency(std::uint32_t bits, int& length) {
    static constexpr std::array<std::int8_t, 32> lengths = {2, 3, 2, 5, 2, 3, 2, 8, 2, 3, 2, 5, 2, 3, 2, 14,
                                                            2, 3, 2, 5, 2, 3, 2, 8, 2, 3, 2, 5, 2, 3, 2, 14};
    static constexpr std::array<std::int8_t, 32> values = {0, 2, 1, 4, 0, 3, 1, -1, 0, 2, 1, 5, 0, 3, 1, -1,
                                                           0, 2, 1, 6, 0, 3, 1, -1, 0, 2, 1, 7, 0, 3, 1, -1};
    const std::uint32_t low = bits & 31;
    length = lengths[low];
    if (length == 8) return 8 + int((bits >> 4) & 0xf);
    if (length == 14) return 24 + int((bits >> 4) & 0x3ff);
    return values[low];
}

// The number of state bits a symbol of frequency `frequency` spends at most: the shift that puts
// frequency << shift into [states, 2 * states).
inline int stateShift(int frequency, int states) {
    return std::countl_zero(std::uint32_t(frequency)) - std::countl_zero(std::uint32_t(states));
}

} // namespace velmo::LZFSEFormat
