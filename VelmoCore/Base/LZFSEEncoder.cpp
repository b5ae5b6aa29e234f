// Encoding of LZFSE streams, for the resource files Velmo builds itself. Matches come from a hash
// chain over the last 256 KiB; each block gathers up to 40,000 literals and 10,000 matches and is
// written as a version 2 entropy-coded block, or stored when coding would not make it smaller.
// The entropy coders run backwards (the decoder reads the payloads from their ends), so each block
// is collected first and coded from its last symbol to its first.

#include "Base/LZFSE.h"
#include "Base/LZFSEFormat.h"

#include <algorithm>
#include <array>
#include <bit>
#include <vector>

namespace velmo::LZFSE {

using namespace LZFSEFormat;

namespace {

// One decoding step: l literals are copied first, then m bytes from d bytes back. encode() also
// makes steps with l of 0 (the later pieces of a long match) and with m of 0 (literals alone).
struct Triple {
    std::uint32_t l;
    std::uint32_t m;
    std::uint32_t d; // 0 repeats the previous distance
};

// Writes bits from the low end up; the decoder reads them back from the top down.
class BitWriter {
public:
    explicit BitWriter(std::string& out) : out_(out) {}
    // The caller keeps two rules: value has no bits set above the given width, and the pending
    // bits plus the new ones fit in 64. Nothing is masked here, so a stray high bit would spill
    // into the next field pushed. Regular calls to flush() keep the room free.
    void push(int bits, std::uint64_t value) {
        accum_ |= value << count_;
        count_ += bits;
    }
    void flush() {
        // Whole bytes leave and up to 7 bits stay behind: with 13 bits pending, one byte goes out
        // and 5 bits remain.
        const int take = count_ & ~7;
        for (int i = 0; i < take; i += 8)
            out_.push_back(char(accum_ >> i));
        // Shifting a 64-bit value by 64 is undefined in C++, so a completely full accumulator is
        // cleared instead.
        accum_ = take == 64 ? 0 : accum_ >> take;
        count_ -= take;
    }
    // Writes the last partial byte; gives the unused top bits of it as a count from -7 to 0.
    int finish() {
        // Rounds up to whole bytes: 13 pending bits become two bytes and the result is -3.
        // encodeBlock() stores this count in the header so the decoder knows where the topmost
        // real bit is.
        const int take = (count_ + 7) & ~7;
        for (int i = 0; i < take; i += 8)
            out_.push_back(char(accum_ >> i));
        return count_ - take;
    }

private:
    std::string& out_;
    std::uint64_t accum_ = 0;
    int count_ = 0;
};

// How one symbol changes the state: from s0 upwards k bits are written and delta0 applies, below
// s0 it is k - 1 bits and delta1.
struct EncoderEntry {
    int s0 = 0;
    int k = 0;
    int delta0 = 0;
    int delta1 = 0;
};

// The inverse of the decoder's tables: from the state the decoder reaches after a symbol back to
// the state it must be in before it, plus the bits that lead from one to the other.
std::vector<EncoderEntry> buildEncoder(const std::uint16_t* frequencies, int symbols, int states) {
    std::vector<EncoderEntry> table(static_cast<std::size_t>(symbols));
    int offset = 0;
    for (int i = 0; i < symbols; ++i) {
        const int f = frequencies[i];
        // An unused symbol keeps an all-zero entry that must not be encoded, so the frequencies
        // have to come from counts that include every symbol written.
        if (f == 0) continue;
        const int k = stateShift(f, states);
        EncoderEntry& e = table[std::size_t(i)];
        // Each symbol owns the f consecutive states that start at offset. For 64 states, f of 3, k
        // of 5 and offset 0, s0 is 32, delta0 is -1 and delta1 is 1. States 32 to 63 then lead to
        // state 0, states 0 to 15 to state 1, and states 16 to 31 to state 2.
        e.s0 = (f << k) - states;
        e.k = k;
        e.delta0 = offset - f + (states >> k);
        e.delta1 = k > 0 ? offset - f + (states >> (k - 1)) : 0;
        offset += f;
    }
    return table;
}

struct StateBits {
    int count;
    std::uint64_t bits;
};

// Moves the state to one owned by the symbol and returns the low bits that this loses, which the
// decoder needs to get back. With s0 32, k 5 and delta0 -1, state 40 gives the five bits of value
// 8 and becomes -1 + 1 = 0.
inline StateBits encodeState(int& state, const EncoderEntry& e) {
    const bool high = state >= e.s0;
    const int count = high ? e.k : e.k - 1;
    const StateBits result{count, std::uint64_t(state) & ((std::uint64_t{1} << count) - 1)};
    state = (high ? e.delta0 : e.delta1) + (state >> count);
    return result;
}

// Scales symbol counts to frequencies that sum to the state count, every used symbol keeping at
// least one state.
void normalize(const std::uint32_t* counts, int symbols, int states, std::uint16_t* frequencies) {
    std::uint64_t total = 0;
    for (int i = 0; i < symbols; ++i)
        total += counts[i];
    std::fill(frequencies, frequencies + symbols, std::uint16_t{0});
    // A block made of matches alone has no literals; its literal frequencies stay all zero.
    if (total == 0) return;
    int sum = 0, largest = 0;
    for (int i = 0; i < symbols; ++i) {
        if (counts[i] > counts[largest]) largest = i;
        if (counts[i] == 0) continue;
        // Rounding down can leave the sum short, and the minimum of 1 can push it over. With 64
        // states, counts 3, 3, 3 give 21 each, and the missing one goes to the first. Counts 1000,
        // 1, 1 give 63, 1, 1, and the first drops to 62.
        frequencies[i] = std::uint16_t(std::max<std::uint64_t>(1, std::uint64_t(counts[i]) * states / total));
        sum += frequencies[i];
    }
    if (sum < states) frequencies[largest] = std::uint16_t(frequencies[largest] + states - sum);
    // Taking from the current largest each time keeps every used symbol at 1 or more, provided
    // there are no more used symbols than states.
    while (sum > states) {
        const auto most = std::max_element(frequencies, frequencies + symbols);
        --*most;
        --sum;
    }
}

// Finds the last base not above the value, so the bases must ascend and start at or below the
// smallest value. With bases 0, 4, 8, the value 5 gives symbol 1, and the remainder 1 travels as
// extra bits.
template <std::size_t N> int symbolOf(std::uint32_t value, const std::array<std::int32_t, N>& base) {
    return int(std::upper_bound(base.begin(), base.end(), std::int32_t(value)) - base.begin()) - 1;
}

// Low byte first, whatever the byte order of the machine.
void appendWord(std::string& out, std::uint64_t word, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out.push_back(char(word >> (8 * i)));
}

std::string encodeBlock(std::vector<std::uint8_t> literals, const std::vector<Triple>& triples,
                        std::uint32_t rawBytes) {
    // Literals are coded in groups of four, so 5 literals become 8. The padding comes before the
    // counting because the zero byte needs a frequency too. No triple consumes the padding, and
    // rawBytes does not include it.
    literals.resize((literals.size() + 3) & ~std::size_t{3}, 0);

    // The four tables lie in one array in the order l, m, d, literals; the header packs the
    // frequencies in this same order.
    std::array<std::uint32_t, frequencyCount> counts{};
    std::uint32_t* lCounts = counts.data();
    std::uint32_t* mCounts = lCounts + lSymbols;
    std::uint32_t* dCounts = mCounts + mSymbols;
    std::uint32_t* literalCounts = dCounts + dSymbols;
    for (std::uint8_t byte : literals)
        ++literalCounts[byte];
    for (const Triple& t : triples) {
        ++lCounts[symbolOf(t.l, lBaseValue)];
        ++mCounts[symbolOf(t.m, mBaseValue)];
        ++dCounts[symbolOf(t.d, dBaseValue)];
    }
    std::array<std::uint16_t, frequencyCount> frequencies{};
    std::uint16_t* lFreq = frequencies.data();
    std::uint16_t* mFreq = lFreq + lSymbols;
    std::uint16_t* dFreq = mFreq + mSymbols;
    std::uint16_t* literalFreq = dFreq + dSymbols;
    normalize(lCounts, lSymbols, lStates, lFreq);
    normalize(mCounts, mSymbols, mStates, mFreq);
    normalize(dCounts, dSymbols, dStates, dFreq);
    normalize(literalCounts, literalSymbols, literalStates, literalFreq);

    std::string literalPayload;
    std::array<int, 4> literalState{};
    int literalBits = 0;
    {
        const auto table = buildEncoder(literalFreq, literalSymbols, literalStates);
        BitWriter out(literalPayload);
        for (std::size_t i = literals.size(); i > 0; i -= 4) {
            // Four states take turns, state j coding the literal at index j of each group. Going
            // from 3 down to 0 lets the decoder, reading backwards, meet them as 0 to 3. The
            // states left at the end go into the header as the decoder's starting states.
            for (int j = 3; j >= 0; --j) {
                const StateBits s =
                    encodeState(literalState[std::size_t(j)], table[literals[i - 4 + std::size_t(j)]]);
                out.push(s.count, s.bits);
            }
            out.flush();
        }
        literalBits = out.finish();
    }

    std::string lmdPayload;
    int lState = 0, mState = 0, dState = 0;
    int lmdBits = 0;
    {
        const auto lTable = buildEncoder(lFreq, lSymbols, lStates);
        const auto mTable = buildEncoder(mFreq, mSymbols, mStates);
        const auto dTable = buildEncoder(dFreq, dSymbols, dStates);
        BitWriter out(lmdPayload);
        auto value = [&out](int& state, const std::vector<EncoderEntry>& table, std::uint32_t v,
                            const auto& base, const auto& extra) {
            const int symbol = symbolOf(v, base);
            const int extraBits = extra[std::size_t(symbol)];
            const StateBits s = encodeState(state, table[std::size_t(symbol)]);
            // The state bits sit above the extra bits, so the decoder meets them first. The
            // remainder must fit in the symbol's extra bits, which holds when symbolOf() picked
            // the symbol.
            out.push(s.count + extraBits,
                     s.bits << extraBits | (v - std::uint32_t(base[std::size_t(symbol)])));
        };
        for (auto t = triples.rbegin(); t != triples.rend(); ++t) {
            // Pushed as d, m, l so that the decoder reads l, m, d.
            value(dState, dTable, t->d, dBaseValue, dExtraBits);
            value(mState, mTable, t->m, mBaseValue, mExtraBits);
            value(lState, lTable, t->l, lBaseValue, lExtraBits);
            out.flush();
        }
        lmdBits = out.finish();
    }

    std::string packed;
    {
        std::uint64_t accum = 0;
        int count = 0;
        for (std::uint16_t f : frequencies) {
            const FrequencyCode code = encodeFrequency(f);
            accum |= std::uint64_t(code.bits) << count;
            count += code.length;
            // The codes vary in length and are packed without gaps, low bits first; the last byte
            // is filled up with zero bits.
            while (count >= 8) {
                packed.push_back(char(accum));
                accum >>= 8;
                count -= 8;
            }
        }
        if (count > 0) packed.push_back(char(accum));
    }

    const std::uint64_t headerSize = v2FixedHeaderSize + packed.size();
    // From the low end: padded literal count, literal payload size and triple count in 20 bits
    // each, then the unused-bit count. Adding 7 turns its range of -7 to 0 into 0 to 7, so -3 is
    // stored as 4.
    const std::uint64_t w0 = std::uint64_t(literals.size()) | std::uint64_t(literalPayload.size()) << 20 |
                             std::uint64_t(triples.size()) << 40 | std::uint64_t(literalBits + 7) << 60;
    const std::uint64_t w1 = std::uint64_t(literalState[0]) | std::uint64_t(literalState[1]) << 10 |
                             std::uint64_t(literalState[2]) << 20 | std::uint64_t(literalState[3]) << 30 |
                             std::uint64_t(lmdPayload.size()) << 40 | std::uint64_t(lmdBits + 7) << 60;
    // The header size includes the packed frequencies, whose length varies, so it also tells where
    // the literal payload begins.
    const std::uint64_t w2 =
        headerSize | std::uint64_t(lState) << 32 | std::uint64_t(mState) << 42 | std::uint64_t(dState) << 52;
    std::string block;
    block.reserve(headerSize + literalPayload.size() + lmdPayload.size());
    appendWord(block, fseV2Magic, 4);
    appendWord(block, rawBytes, 4);
    appendWord(block, w0, 8);
    appendWord(block, w1, 8);
    appendWord(block, w2, 8);
    block += packed;
    block += literalPayload;
    block += lmdPayload;
    return block;
}

// Candidate positions with the same four leading bytes, newest first.
class MatchFinder {
public:
    explicit MatchFinder(std::string_view bytes)
        : data_(reinterpret_cast<const std::uint8_t*>(bytes.data())), size_(bytes.size()),
          // Small inputs get small tables: positions never exceed the input's size.
          hashBits_(std::clamp(int(std::bit_width(bytes.size())), 8, maxHashBits)),
          head_(std::size_t{1} << hashBits_, -1),
          chain_(std::min(windowSize, std::bit_ceil(std::max<std::size_t>(bytes.size(), 1))), -1) {}

    void insert(std::size_t position) {
        // Hashing reads four bytes, so the last three positions of the input are not indexed.
        if (position + 4 > size_) return;
        const std::uint32_t h = hash(position);
        // The chain is a ring indexed by the low bits of the position, which needs a power-of-two
        // size. Newer positions overwrite the slots of old ones.
        chain_[position & (chain_.size() - 1)] = head_[h];
        head_[h] = std::int64_t(position);
    }

    // The longest earlier match at `position` of at least four bytes, or a length of 0.
    std::pair<std::uint32_t, std::uint32_t> find(std::size_t position, std::size_t maxLength) const {
        std::uint32_t bestLength = 0, bestDistance = 0;
        if (position + 4 > size_) return {0, 0};
        maxLength = std::min(maxLength, size_ - position);
        std::int64_t candidate = head_[hash(position)];
        for (int depth = 0; depth < maxDepth && candidate >= 0; ++depth) {
            const std::size_t distance = position - std::size_t(candidate);
            // Later candidates are older still, so the search can end here. Stopping before the
            // chain is read also avoids reused slots, as long as maxDValue stays below windowSize.
            if (distance > maxDValue) break;
            std::size_t length = 0;
            // Comparing from the first byte weeds out hash collisions. The match may run past its
            // own start: in a row of equal bytes, distance 1 can give a long match.
            while (length < maxLength && data_[std::size_t(candidate) + length] == data_[position + length])
                ++length;
            // On equal lengths the earlier candidate found, which is the nearer one, wins.
            if (length > bestLength) {
                bestLength = std::uint32_t(length);
                bestDistance = std::uint32_t(distance);
                if (length == maxLength) break;
            }
            candidate = chain_[std::size_t(candidate) & (chain_.size() - 1)];
        }
        if (bestLength < 4) return {0, 0};
        return {bestLength, bestDistance};
    }

private:
    static constexpr int maxHashBits = 17;
    static constexpr std::size_t windowSize = std::size_t{1} << 18;
    static constexpr int maxDepth = 32;

    std::uint32_t hash(std::size_t position) const {
        return (load32(data_ + position) * 2654435761u) >> (32 - hashBits_);
    }

    const std::uint8_t* data_;
    std::size_t size_;
    // Must stay declared before head_, whose size is computed from it during construction.
    int hashBits_;
    std::vector<std::int64_t> head_;
    std::vector<std::int64_t> chain_;
};

} // namespace

std::string encode(std::string_view bytes) {
    std::string out;
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
    const std::size_t size = bytes.size();
    MatchFinder finder(bytes);
    // Room left in a block for the longest match (split into pieces) and the literals before it.
    constexpr std::uint32_t maxMatch = 4 * maxMValue;
    // A match adds at most four triples and the closing run at most one, so eight free places are
    // enough.
    constexpr std::size_t matchReserve = 8;

    std::size_t position = 0;
    while (position < size) {
        const std::size_t blockStart = position;
        std::vector<std::uint8_t> literals;
        std::vector<Triple> triples;
        // Starts at 0 in each block, so the block's first triple names its distance outright. The
        // finder, by contrast, lives across blocks, and matches may reach into earlier ones.
        std::uint32_t previous = 0;
        std::size_t runStart = position;
        // A run of literals that is not followed by a match rides on triples without a copy.
        auto flushRun = [&](std::size_t end, std::size_t keep) {
            while (end - runStart > keep) {
                const std::uint32_t l = std::uint32_t(std::min<std::size_t>(end - runStart, maxLValue));
                literals.insert(literals.end(), data + runStart, data + runStart + l);
                // The distance goes unused when m is 0, but it still has to be valid. Without a
                // previous one, distance 1 is named, and previous follows so that a later 0 means
                // the same to both sides.
                triples.push_back({l, 0, previous != 0 ? 0u : 1u});
                if (previous == 0) previous = 1;
                runStart += l;
            }
        };
        while (position < size && triples.size() + matchReserve < matchesPerBlock &&
               literals.size() + (position - runStart) + 8 < literalsPerBlock) {
            const auto [length, distance] = finder.find(position, maxMatch);
            if (length == 0) {
                // Must follow find(): an already indexed position would match itself at distance
                // 0, which stands for a repeat.
                finder.insert(position);
                ++position;
                // Cuts a piece off once the run reaches maxLValue, so the l of a following match
                // stays within range.
                flushRun(position, maxLValue - 1);
                continue;
            }
            const std::uint32_t l = std::uint32_t(position - runStart);
            literals.insert(literals.end(), data + runStart, data + position);
            std::uint32_t remaining = length;
            std::uint32_t m = std::min(remaining, maxMValue);
            triples.push_back({l, m, distance == previous ? 0 : distance});
            previous = distance;
            // A match of maxMValue + 10 bytes becomes one full piece and a second one of 10, which
            // repeats the distance.
            for (remaining -= m; remaining > 0; remaining -= m) {
                m = std::min(remaining, maxMValue);
                triples.push_back({0, m, 0});
            }
            for (std::size_t i = 0; i < length; ++i)
                finder.insert(position + i);
            position += length;
            runStart = position;
        }
        flushRun(position, 0);
        const std::uint32_t rawBytes = std::uint32_t(position - blockStart);
        std::string block = encodeBlock(std::move(literals), triples, rawBytes);
        // A stored block costs 8 bytes of magic and size on top of its data. For 100 raw bytes, a
        // coded block of 107 is kept and one of 108 is replaced.
        if (block.size() < rawBytes + 8) {
            out += block;
        } else {
            appendWord(out, storedMagic, 4);
            appendWord(out, rawBytes, 4);
            out.append(bytes.substr(blockStart, rawBytes));
        }
    }
    // Empty input produces just this magic, which is a complete stream.
    appendWord(out, endOfStreamMagic, 4);
    return out;
}

} // namespace velmo::LZFSE
