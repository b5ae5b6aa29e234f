// Decoding of LZFSE streams. The entropy-coded blocks are read in two passes, as they are laid out:
// first every literal byte of the block (four interleaved decoders over one backward bit stream),
// then the (literal run, match length, distance) triples that weave the literals and the copies
// into the output. Copies move 8 or 16 bytes at a time and may write a few bytes past the end of
// what they produce; the output buffer always keeps that much slack behind the bytes in use.

#include "Base/LZFSE.h"

#include "Base/LZFSEFormat.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>

namespace velmo {

using namespace LZFSEFormat;

// Internal to the decoder; named rather than anonymous because the decoder's state is built on it.
namespace LZFSEDecoding {

constexpr std::size_t outputSlack = 64;
// Every distance either block kind can express stays reachable in the kept history.
constexpr std::size_t historyKept = std::size_t{1} << 18;
static_assert(historyKept >= maxDValue);

Unexpected<LZFSEError> corrupt(std::string_view detail) {
    return unexpected(LZFSEError{LZFSEError::Kind::corrupt, detail});
}

// The bytes produced so far, and room for the next block.
struct Output {
    std::string bytes;
    std::size_t used = 0;

    std::uint8_t* begin() { return reinterpret_cast<std::uint8_t*>(bytes.data()); }
    // Room for `count` more bytes plus the slack the copies write into.
    void reserve(std::size_t count) {
        const std::size_t needed = used + count + outputSlack;
        if (bytes.size() < needed) bytes.resize(std::max(needed, bytes.size() + bytes.size() / 2));
    }
};

// Reads an entropy-coded payload from its end towards its start: the encoder wrote the last symbol
// first. `start` may lie before the payload (the block header precedes it): a refill can load bytes
// there, but a sound stream never consumes them.
struct BitReader {
    std::uint64_t accum = 0;
    int count = 0;
    const std::uint8_t* position = nullptr;
    const std::uint8_t* start = nullptr;

    // `padding` (from -7 to 0) says how many of the top bits of the last byte are unused.
    [[gnu::always_inline]] bool init(int padding, const std::uint8_t* end, const std::uint8_t* begin) {
        start = begin;
        if (padding < -7 || padding > 0) return false;
        if (padding == 0) {
            if (end - begin < 7) return false;
            position = end - 7;
            accum = 0;
            for (int i = 6; i >= 0; --i)
                accum = accum << 8 | position[i];
            count = 56;
        } else {
            if (end - begin < 8) return false;
            position = end - 8;
            accum = load64(position);
            count = 64 + padding;
        }
        return (accum >> count) == 0;
    }
    // Brings the bits at hand to at least 56.
    [[gnu::always_inline]] bool refill() {
        const int take = (63 - count) & ~7;
        if (take == 0) return true;
        const std::uint8_t* next = position - (take >> 3);
        if (next < start) return false;
        position = next;
        accum = accum << take | (load64(next) & ((std::uint64_t{1} << take) - 1));
        count += take;
        return true;
    }
    // Bits above `count` are stale and never read again; masking the result instead of the
    // accumulator keeps the state updates short.
    [[gnu::always_inline]] std::uint64_t pull(int bits) {
        count -= bits;
        return (accum >> count) & ((std::uint64_t{1} << bits) - 1);
    }
};

struct LiteralEntry {
    std::int16_t delta = 0;
    std::uint8_t bits = 0;
    std::uint8_t symbol = 0;
};

struct ValueEntry {
    std::uint8_t totalBits = 0;
    std::uint8_t extraBits = 0;
    std::int16_t delta = 0;
    std::int32_t base = 0;
};

// The states of each symbol follow one another in symbol order; state j of a symbol with
// frequency f reads k or k - 1 fresh bits, so that the states it leads to cover the whole range
// exactly once. States left over when the frequencies sum to less than the state count read no
// bits and lead to state 0.
template <typename Entry, typename Fill>
bool buildTable(const std::uint16_t* frequencies, int symbols, int states, Entry* table, Fill fill) {
    std::fill(table, table + states, Entry{});
    int offset = 0;
    for (int symbol = 0; symbol < symbols; ++symbol) {
        const int f = frequencies[symbol];
        if (f == 0) continue;
        if (f > states - offset) return false;
        const int k = stateShift(f, states);
        const int j0 = ((2 * states) >> k) - f;
        for (int j = 0; j < f; ++j) {
            if (j < j0)
                fill(table[offset + j], symbol, k, ((f + j) << k) - states);
            else
                fill(table[offset + j], symbol, k - 1, (j - j0) << (k - 1));
        }
        offset += f;
    }
    return true;
}

bool buildLiteralTable(const std::uint16_t* frequencies, LiteralEntry* table) {
    return buildTable(frequencies, literalSymbols, literalStates, table,
                      [](LiteralEntry& e, int symbol, int bits, int delta) {
                          e = {std::int16_t(delta), std::uint8_t(bits), std::uint8_t(symbol)};
                      });
}

template <std::size_t N>
bool buildValueTable(const std::uint16_t* frequencies, int states, const std::array<std::uint8_t, N>& extra,
                     const std::array<std::int32_t, N>& base, ValueEntry* table) {
    return buildTable(
        frequencies, int(N), states, table, [&](ValueEntry& e, int symbol, int bits, int delta) {
            e = {std::uint8_t(bits + extra[symbol]), extra[symbol], std::int16_t(delta), base[symbol]};
        });
}

// Inlined by force: these run once per symbol and a call costs as much as their work.
[[gnu::always_inline]] inline std::uint8_t decodeLiteral(int& state, const LiteralEntry* table,
                                                         BitReader& in) {
    const LiteralEntry e = table[state];
    state = e.delta + int(in.pull(e.bits));
    return e.symbol;
}

[[gnu::always_inline]] inline std::uint32_t decodeValue(int& state, const ValueEntry* table, BitReader& in) {
    const ValueEntry e = table[state];
    const std::uint64_t bits = in.pull(e.totalBits);
    state = e.delta + int(bits >> e.extraBits);
    return std::uint32_t(e.base + std::int32_t(bits & ((std::uint64_t{1} << e.extraBits) - 1)));
}

// Copies `count` bytes sixteen at a time: both ends may be touched up to 31 bytes past `count`,
// which the literal buffer and the output slack allow. Runs of up to 32 bytes, nearly all of them,
// take two copies and no loop.
[[gnu::always_inline]] inline void copyWide(std::uint8_t* dst, const std::uint8_t* src, std::size_t count) {
    std::memcpy(dst, src, 16);
    std::memcpy(dst + 16, src + 16, 16);
    for (std::size_t k = 32; k < count; k += 16)
        std::memcpy(dst + k, src + k, 16);
}

// Copies a match of `count` bytes from `distance` bytes back, which may overlap what it writes, and
// writes up to 15 bytes past it. A copy of eight bytes or more at a time needs the source at least
// that far back: a shorter period is laid down byte by byte for eight bytes, and the rest copied
// from the nearest multiple of the period at least eight back, which holds the same bytes.
[[gnu::always_inline]] inline void copyMatch(std::uint8_t* dst, std::size_t distance, std::size_t count) {
    if (distance >= 16) {
        copyWide(dst, dst - distance, count);
        return;
    }
    if (distance < 8) {
        static constexpr std::array<std::uint8_t, 8> widened = {0, 8, 8, 9, 8, 10, 12, 14};
        const std::uint8_t* src = dst - distance;
        for (std::size_t k = 0; k < 8; ++k)
            dst[k] = src[k];
        if (count <= 8) return;
        dst += 8;
        count -= 8;
        distance = widened[distance];
    }
    const std::uint8_t* src = dst - distance;
    std::memcpy(dst, src, 8);
    for (std::size_t k = 8; k < count; k += 8)
        std::memcpy(dst + k, src + k, 8);
}

// The fields of an entropy-coded block header, whichever version wrote it.
struct FSEHeader {
    std::uint32_t rawBytes = 0;
    std::uint32_t literals = 0;
    std::uint32_t matches = 0;
    std::uint32_t literalPayloadBytes = 0;
    std::uint32_t lmdPayloadBytes = 0;
    std::int32_t literalBits = 0;
    std::array<std::uint16_t, 4> literalStates{};
    std::int32_t lmdBits = 0;
    std::uint16_t lState = 0;
    std::uint16_t mState = 0;
    std::uint16_t dState = 0;
    std::array<std::uint16_t, frequencyCount> frequencies{};
};

Expected<void, LZFSEError> checkHeader(const FSEHeader& h) {
    if (h.literals > literalsPerBlock) return corrupt("too many literals in a block");
    if (h.literalPayloadBytes > (1u << 20) || h.lmdPayloadBytes > (1u << 20))
        return corrupt("payload larger than any block needs");
    if (h.literalBits < -7 || h.literalBits > 0 || h.lmdBits < -7 || h.lmdBits > 0)
        return corrupt("bit stream padding out of range");
    for (std::uint16_t s : h.literalStates)
        if (s >= literalStates) return corrupt("literal state out of range");
    if (h.lState >= lStates || h.mState >= mStates || h.dState >= dStates)
        return corrupt("match state out of range");
    // Every output byte is a literal or part of a match, so the declared size is checked before
    // room for it is made.
    if (h.rawBytes > std::uint64_t(h.literals) + std::uint64_t(h.matches) * maxMValue)
        return corrupt("block longer than its literals and matches");
    return {};
}

// Version 2 packs the counts into three 64-bit words and the frequency tables into a prefix code.
// Returns the header size, or nothing when more bytes are needed.
Expected<std::optional<std::size_t>, LZFSEError> readV2Header(const std::uint8_t* p, std::size_t available,
                                                              FSEHeader& h) {
    if (available < v2FixedHeaderSize) return std::optional<std::size_t>{};
    const std::uint64_t w0 = load64(p + 8), w1 = load64(p + 16), w2 = load64(p + 24);
    auto field = [](std::uint64_t word, int offset, int bits) {
        return std::uint32_t((word >> offset) & ((std::uint64_t{1} << bits) - 1));
    };
    const std::size_t headerSize = field(w2, 0, 32);
    if (headerSize < v2FixedHeaderSize || headerSize > v2MaxHeaderSize)
        return corrupt("header size out of range");
    if (available < headerSize) return std::optional<std::size_t>{};
    h.rawBytes = load32(p + 4);
    h.literals = field(w0, 0, 20);
    h.literalPayloadBytes = field(w0, 20, 20);
    h.matches = field(w0, 40, 20);
    h.literalBits = std::int32_t(field(w0, 60, 3)) - 7;
    for (int i = 0; i < 4; ++i)
        h.literalStates[std::size_t(i)] = std::uint16_t(field(w1, 10 * i, 10));
    h.lmdPayloadBytes = field(w1, 40, 20);
    h.lmdBits = std::int32_t(field(w1, 60, 3)) - 7;
    h.lState = std::uint16_t(field(w2, 32, 10));
    h.mState = std::uint16_t(field(w2, 42, 10));
    h.dState = std::uint16_t(field(w2, 52, 10));

    // The packed tables fill the header exactly, leaving less than a byte unread.
    const std::uint8_t* src = p + v2FixedHeaderSize;
    const std::uint8_t* end = p + headerSize;
    std::uint32_t accum = 0;
    int bits = 0;
    for (std::uint16_t& frequency : h.frequencies) {
        while (src < end && bits + 8 <= 32) {
            accum |= std::uint32_t(*src++) << bits;
            bits += 8;
        }
        int length = 0;
        frequency = std::uint16_t(decodeFrequency(accum, length));
        if (length > bits) return corrupt("frequency tables cut short");
        accum >>= length;
        bits -= length;
    }
    if (bits >= 8 || src != end) return corrupt("frequency tables do not fill the header");
    return std::optional<std::size_t>{headerSize};
}

void readV1Header(const std::uint8_t* p, FSEHeader& h) {
    h.rawBytes = load32(p + 4);
    h.literals = load32(p + 12);
    h.matches = load32(p + 16);
    h.literalPayloadBytes = load32(p + 20);
    h.lmdPayloadBytes = load32(p + 24);
    h.literalBits = std::int32_t(load32(p + 28));
    for (std::size_t i = 0; i < 4; ++i)
        h.literalStates[i] = load16(p + 32 + 2 * i);
    h.lmdBits = std::int32_t(load32(p + 40));
    h.lState = load16(p + 44);
    h.mState = load16(p + 46);
    h.dState = load16(p + 48);
    for (std::size_t i = 0; i < h.frequencies.size(); ++i)
        h.frequencies[i] = load16(p + 50 + 2 * i);
}

// The tables of one block; big enough that they live on the heap with the decoder.
struct FSETables {
    std::array<LiteralEntry, literalStates> literal;
    std::array<ValueEntry, lStates> l;
    std::array<ValueEntry, mStates> m;
    std::array<ValueEntry, dStates> d;
    std::array<std::uint8_t, literalsPerBlock + 64> literals;
};

Expected<void, LZFSEError> decodeFSEBlock(const FSEHeader& h, const std::uint8_t* blockStart,
                                          const std::uint8_t* payload, Output& out, FSETables& t) {
    const std::uint16_t* freq = h.frequencies.data();
    if (!buildValueTable(freq, lStates, lExtraBits, lBaseValue, t.l.data()) ||
        !buildValueTable(freq + lSymbols, mStates, mExtraBits, mBaseValue, t.m.data()) ||
        !buildValueTable(freq + lSymbols + mSymbols, dStates, dExtraBits, dBaseValue, t.d.data()) ||
        !buildLiteralTable(freq + lSymbols + mSymbols + dSymbols, t.literal.data()))
        return corrupt("frequencies exceed the state count");

    // Literals, four at a time, each of the four with its own state.
    const std::uint8_t* literalEnd = payload + h.literalPayloadBytes;
    BitReader in;
    if (!in.init(h.literalBits, literalEnd, blockStart)) return corrupt("literal stream start");
    std::array<int, 4> state = {h.literalStates[0], h.literalStates[1], h.literalStates[2],
                                h.literalStates[3]};
    // The loops read the header and the tables through locals: their byte stores could alias
    // anything the compiler cannot see is local, which would reload it after every store.
    const LiteralEntry* literalTable = t.literal.data();
    std::uint8_t* lit = t.literals.data();
    const std::uint32_t literalCount = h.literals;
    for (std::uint32_t i = 0; i < literalCount; i += 4) {
        if (!in.refill()) return corrupt("literal stream overrun");
        lit[i + 0] = decodeLiteral(state[0], literalTable, in);
        lit[i + 1] = decodeLiteral(state[1], literalTable, in);
        lit[i + 2] = decodeLiteral(state[2], literalTable, in);
        lit[i + 3] = decodeLiteral(state[3], literalTable, in);
    }

    // Then the triples: a run of literals, then a copy of M bytes from D bytes back (a distance of
    // 0 repeats the previous one).
    if (!in.init(h.lmdBits, literalEnd + h.lmdPayloadBytes, blockStart)) return corrupt("match stream start");
    out.reserve(h.rawBytes);
    std::uint8_t* const outStart = out.begin();
    std::uint8_t* dst = outStart + out.used;
    std::uint8_t* const dstEnd = dst + h.rawBytes;
    const std::uint8_t* litEnd = lit + h.literals;
    int lState = h.lState, mState = h.mState, dState = h.dState;
    const ValueEntry* const lTable = t.l.data();
    const ValueEntry* const mTable = t.m.data();
    const ValueEntry* const dTable = t.d.data();
    const std::uint32_t matchCount = h.matches;
    std::uint32_t distance = 0;
    for (std::uint32_t i = 0; i < matchCount; ++i) {
        if (!in.refill()) return corrupt("match stream overrun");
        const std::uint32_t l = decodeValue(lState, lTable, in);
        const std::uint32_t m = decodeValue(mState, mTable, in);
        const std::uint32_t newDistance = decodeValue(dState, dTable, in);
        if (newDistance != 0) distance = newDistance;
        if (l > std::size_t(litEnd - lit)) return corrupt("literal run beyond the block's literals");
        if (std::size_t(l) + m > std::size_t(dstEnd - dst)) return corrupt("block longer than declared");
        copyWide(dst, lit, l);
        dst += l;
        lit += l;
        if (m == 0) continue;
        // One comparison for both faults: a distance of 0 wraps around to the largest value.
        if (std::size_t(distance) - 1 >= std::size_t(dst - outStart))
            return corrupt("match distance out of range");
        copyMatch(dst, distance, m);
        dst += m;
    }
    if (dst != dstEnd) return corrupt("block shorter than declared");
    out.used += h.rawBytes;
    return {};
}

bool isUndefinedLZVNOpcode(std::uint8_t op) {
    return (op >= 0x70 && op <= 0x7f) || op == 0x1e || op == 0x26 || op == 0x2e || op == 0x36 || op == 0x3e;
}

// A byte-oriented LZ block: each opcode gives a literal count L, a match length M and possibly a
// new distance D, followed by the L literal bytes. It ends with an eight-byte end opcode that must
// close the payload exactly.
Expected<void, LZFSEError> decodeLZVNBlock(const std::uint8_t* src, std::size_t size, std::uint32_t rawBytes,
                                           Output& out) {
    out.reserve(rawBytes);
    std::uint8_t* const outStart = out.begin();
    std::uint8_t* dst = outStart + out.used;
    std::uint8_t* const dstEnd = dst + rawBytes;
    const std::uint8_t* const srcEnd = src + size;
    std::size_t distance = 0;
    for (;;) {
        if (src == srcEnd) return corrupt("LZVN payload without end opcode");
        const std::uint8_t op = *src;
        const std::size_t available = std::size_t(srcEnd - src);
        std::size_t opLength = 1, l = 0, m = 0;
        if (op == 0x06) {
            if (available != 8) return corrupt("LZVN end opcode not at the end of the payload");
            break;
        }
        if (op == 0x0e || op == 0x16) {
            ++src;
            continue;
        }
        if (isUndefinedLZVNOpcode(op)) return corrupt("undefined LZVN opcode");
        if (op >= 0xf0) { // match with the previous distance
            if (op == 0xf0) {
                if (available < 2) return corrupt("LZVN opcode cut short");
                m = 16 + std::size_t(src[1]);
                opLength = 2;
            } else {
                m = op & 0xf;
            }
        } else if (op >= 0xe0) { // literals only
            if (op == 0xe0) {
                if (available < 2) return corrupt("LZVN opcode cut short");
                l = 16 + std::size_t(src[1]);
                opLength = 2;
            } else {
                l = op & 0xf;
            }
        } else if (op >= 0xa0 && op < 0xc0) { // medium distance
            if (available < 3) return corrupt("LZVN opcode cut short");
            const std::uint16_t w = load16(src + 1);
            l = (op >> 3) & 3;
            m = (std::size_t(op & 7) << 2 | (w & 3)) + 3;
            distance = w >> 2;
            opLength = 3;
        } else {
            l = op >> 6;
            m = ((op >> 3) & 7) + 3;
            switch (op & 7) {
            case 7: // large distance
                if (available < 3) return corrupt("LZVN opcode cut short");
                distance = load16(src + 1);
                opLength = 3;
                break;
            case 6: // previous distance
                break;
            default: // small distance
                if (available < 2) return corrupt("LZVN opcode cut short");
                distance = std::size_t(op & 7) << 8 | src[1];
                opLength = 2;
            }
        }
        src += opLength;
        if (l > std::size_t(srcEnd - src)) return corrupt("LZVN literals beyond the payload");
        if (l + m > std::size_t(dstEnd - dst)) return corrupt("block longer than declared");
        std::memcpy(dst, src, l);
        src += l;
        dst += l;
        if (m == 0) continue;
        if (distance == 0 || distance > std::size_t(dst - outStart))
            return corrupt("match distance out of range");
        copyMatch(dst, distance, m);
        dst += m;
    }
    if (dst != dstEnd) return corrupt("block shorter than declared");
    out.used += rawBytes;
    return {};
}

// The output size the block headers declare, read without decoding, so that a whole stream is
// decoded into one buffer of the right size. Only a hint: it stops at the first header it cannot
// read, and decoding checks everything again.
std::uint64_t declaredSize(const std::uint8_t* p, std::size_t size) {
    std::uint64_t total = 0;
    std::size_t at = 0;
    while (size - at >= 8) {
        const std::uint32_t blockMagic = load32(p + at), rawBytes = load32(p + at + 4);
        std::uint64_t blockSize = 0;
        if (blockMagic == storedMagic) {
            blockSize = 8 + std::uint64_t(rawBytes);
        } else if (blockMagic == lzvnMagic && size - at >= 12) {
            blockSize = 12 + std::uint64_t(load32(p + at + 8));
        } else if (blockMagic == fseV1Magic && size - at >= 28) {
            blockSize = v1HeaderSize + std::uint64_t(load32(p + at + 20)) + load32(p + at + 24);
        } else if (blockMagic == fseV2Magic && size - at >= v2FixedHeaderSize) {
            const std::uint64_t w0 = load64(p + at + 8), w1 = load64(p + at + 16), w2 = load64(p + at + 24);
            blockSize = (w2 & 0xffffffff) + ((w0 >> 20) & 0xfffff) + ((w1 >> 40) & 0xfffff);
        } else {
            break;
        }
        if (blockSize < 8 || blockSize > size - at) break;
        // A stored block's size is backed by its bytes; a compressed block's claim counts only as
        // far as a generous expansion of its payload, so a forged header costs no memory here.
        total += blockMagic == storedMagic ? rawBytes : std::min<std::uint64_t>(rawBytes, blockSize * 1024);
        at += std::size_t(blockSize);
    }
    return total;
}

// The decoding state shared by the incremental decoder and the whole-stream function.
struct Decoding {
    Output out;
    std::size_t reported = 0; // bytes of `out` already handed to the caller
    std::uint64_t produced = 0;
    std::size_t limit;
    bool finished = false;
    std::uint32_t storedRemaining = 0;
    std::optional<LZFSEError> failure;
    std::string pending;
    std::unique_ptr<FSETables> tables;

    explicit Decoding(std::size_t outputLimit) : limit(outputLimit) {}

    Expected<void, LZFSEError> claim(std::uint32_t rawBytes) {
        if (rawBytes > limit - produced)
            return unexpected(LZFSEError{LZFSEError::Kind::outputLimit, "output limit reached"});
        produced += rawBytes;
        return {};
    }

    // Decodes every whole block at the front of `input`; returns how many bytes it used.
    Expected<std::size_t, LZFSEError> run(const std::uint8_t* input, std::size_t size) {
        std::size_t used = 0;
        while (!finished) {
            const std::uint8_t* p = input + used;
            const std::size_t available = size - used;
            if (storedRemaining > 0) {
                if (available == 0) break;
                const std::size_t take = std::min<std::size_t>(available, storedRemaining);
                out.reserve(take);
                std::memcpy(out.begin() + out.used, p, take);
                out.used += take;
                storedRemaining -= std::uint32_t(take);
                used += take;
                continue;
            }
            if (available < 4) break;
            const std::uint32_t blockMagic = load32(p);
            if (blockMagic == endOfStreamMagic) {
                used += 4;
                finished = true;
            } else if (blockMagic == storedMagic) {
                if (available < 8) break;
                const std::uint32_t rawBytes = load32(p + 4);
                if (auto claimed = claim(rawBytes); !claimed) return unexpected(claimed.error());
                storedRemaining = rawBytes;
                used += 8;
            } else if (blockMagic == lzvnMagic) {
                if (available < 12) break;
                const std::uint32_t rawBytes = load32(p + 4), payloadBytes = load32(p + 8);
                // A sound payload is barely longer than its output (one opcode per run of literals);
                // anything far longer is refused before it is buffered.
                if (payloadBytes > 2 * std::uint64_t(rawBytes) + 4096)
                    return corrupt("LZVN payload too large");
                // No opcode yields more than 271 bytes from 2, so the declared size is checked
                // before room for it is made.
                if (rawBytes > 136 * std::uint64_t(payloadBytes))
                    return corrupt("LZVN block longer than its payload");
                if (rawBytes > limit - produced)
                    return unexpected(LZFSEError{LZFSEError::Kind::outputLimit, "output limit reached"});
                if (available - 12 < payloadBytes) break;
                if (auto decoded = decodeLZVNBlock(p + 12, payloadBytes, rawBytes, out); !decoded)
                    return unexpected(decoded.error());
                produced += rawBytes;
                used += 12 + std::size_t(payloadBytes);
            } else if (blockMagic == fseV1Magic || blockMagic == fseV2Magic) {
                FSEHeader header;
                std::size_t headerSize = v1HeaderSize;
                if (blockMagic == fseV2Magic) {
                    auto read = readV2Header(p, available, header);
                    if (!read) return unexpected(read.error());
                    if (!*read) break;
                    headerSize = **read;
                } else {
                    if (available < v1HeaderSize) break;
                    readV1Header(p, header);
                    if (load32(p + 8) != std::uint64_t(header.literalPayloadBytes) + header.lmdPayloadBytes)
                        return corrupt("payload size is not the sum of its parts");
                }
                if (auto checked = checkHeader(header); !checked) return unexpected(checked.error());
                if (header.rawBytes > limit - produced)
                    return unexpected(LZFSEError{LZFSEError::Kind::outputLimit, "output limit reached"});
                const std::size_t blockSize =
                    headerSize + std::size_t(header.literalPayloadBytes) + header.lmdPayloadBytes;
                if (available < blockSize) break;
                if (!tables) tables = std::make_unique<FSETables>();
                if (auto decoded = decodeFSEBlock(header, p, p + headerSize, out, *tables); !decoded)
                    return unexpected(decoded.error());
                produced += header.rawBytes;
                used += blockSize;
            } else {
                return corrupt("unknown block magic");
            }
        }
        return used;
    }
};

} // namespace LZFSEDecoding

struct LZFSEDecoder::State : LZFSEDecoding::Decoding {
    using Decoding::Decoding;
};

LZFSEDecoder::LZFSEDecoder(std::size_t outputLimit) : state_(std::make_unique<State>(outputLimit)) {}
LZFSEDecoder::~LZFSEDecoder() = default;

Expected<void, LZFSEError> LZFSEDecoder::feed(std::string_view input, std::string& output) {
    State& s = *state_;
    if (s.failure) return unexpected(*s.failure);
    if (s.finished) return {};
    // Whole blocks are decoded straight from `input` when nothing is pending.
    const bool direct = s.pending.empty();
    if (!direct) s.pending.append(input);
    const std::string_view source = direct ? input : std::string_view(s.pending);
    auto used = s.run(reinterpret_cast<const std::uint8_t*>(source.data()), source.size());
    if (!used) {
        s.failure = used.error();
        s.pending.clear();
        return unexpected(used.error());
    }
    if (direct)
        s.pending.assign(input.substr(*used));
    else
        s.pending.erase(0, *used);
    if (s.finished) s.pending.clear();

    output.append(s.out.bytes.data() + s.reported, s.out.used - s.reported);
    s.reported = s.out.used;
    using LZFSEDecoding::historyKept;
    if (s.out.used > 2 * historyKept) {
        std::memmove(s.out.bytes.data(), s.out.bytes.data() + s.out.used - historyKept, historyKept);
        s.out.used = s.reported = historyKept;
    }
    return {};
}

bool LZFSEDecoder::isFinished() const {
    return state_->finished;
}

Expected<void, LZFSEError> LZFSEDecoder::finish() const {
    if (state_->failure) return unexpected(*state_->failure);
    if (!state_->finished)
        return unexpected(LZFSEError{LZFSEError::Kind::truncated, "stream ends before its end block"});
    return {};
}

namespace LZFSE {

Expected<std::string, LZFSEError> decode(std::string_view compressed, std::size_t outputLimit) {
    LZFSEDecoding::Decoding state(outputLimit);
    state.out.reserve(std::min<std::uint64_t>(
        LZFSEDecoding::declaredSize(reinterpret_cast<const std::uint8_t*>(compressed.data()),
                                    compressed.size()),
        outputLimit));
    auto used = state.run(reinterpret_cast<const std::uint8_t*>(compressed.data()), compressed.size());
    if (!used) return unexpected(used.error());
    if (!state.finished)
        return unexpected(LZFSEError{LZFSEError::Kind::truncated, "stream ends before its end block"});
    state.out.bytes.resize(state.out.used);
    return std::move(state.out.bytes);
}

} // namespace LZFSE

} // namespace velmo
