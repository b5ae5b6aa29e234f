/*
 * Checks an LZFSE encoder and decoder, both against each other and against streams built by hand.
 * A stream is a run of blocks, each opened by a four-byte magic, and ends with an end block; the
 * builders below produce one block each, and tests join them. Round trips alone would miss a
 * mistake shared by both sides, so the hand-built blocks pin down the byte layout and reach forms
 * the encoder may not choose. The rest feeds the decoder cut, contradictory, oversized and damaged
 * input, and expects an error of the right kind and output within its limit.
 */
#include "Base/LZFSE.h"
#include "Support/IconLikeJSON.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

using namespace velmo;

namespace {

using Kind = LZFSEError::Kind;

// Lowest byte first, as the format stores its numbers: 10 becomes 0a 00 00 00.
std::string word32(std::uint32_t v) {
    std::string out;
    for (int i = 0; i < 4; ++i)
        out.push_back(char(v >> (8 * i)));
    return out;
}
// The low half goes first, which keeps all eight bytes in little-endian order.
std::string word64(std::uint64_t v) {
    return word32(std::uint32_t(v)) + word32(std::uint32_t(v >> 32));
}

// Has to close every complete stream: without it the decoder reports truncation, and whatever
// follows it is ignored.
const std::string endBlock = "bvx$";

// A block of uncompressed bytes: the magic, their count, then the bytes themselves.
std::string stored(std::string_view bytes) {
    return "bvx-" + word32(std::uint32_t(bytes.size())) + std::string(bytes);
}

// The output size comes from the caller and is not worked out from the payload, so tests can
// declare a wrong one. The payload size is measured and therefore matches.
std::string lzvn(std::uint32_t rawBytes, const std::string& payload) {
    return "bvxn" + word32(rawBytes) + word32(std::uint32_t(payload.size())) + payload;
}
// The length is given because a plain literal would stop at the first zero and leave one byte of
// the eight.
const std::string lzvnEnd("\x06\0\0\0\0\0\0\0", 8);

// Bytes that hardly compress. The generator's sequence is fixed by the C++ standard, so a seed
// gives the same input on every run.
std::string randomBytes(std::size_t size, unsigned seed) {
    std::mt19937 random(seed);
    std::string out(size, '\0');
    for (char& c : out)
        c = char(random());
    return out;
}

// A version 2 block header around empty payloads: every table holds a single symbol with all the
// states, so no symbol costs a bit and the block is fixed by its header alone.
std::string singleSymbolV2(std::uint32_t rawBytes, std::uint32_t literalCount, int literal, int lSymbol,
                           int mSymbol, int dSymbol, std::uint32_t matches) {
    // One table follows another: 20 L symbols, 20 M symbols from 20, 64 D symbols from 40 and 256
    // literals from 104, which makes 360. Each used entry takes all the states of its table.
    std::vector<std::uint16_t> frequencies(360, 0);
    frequencies[std::size_t(lSymbol)] = 64;
    frequencies[std::size_t(20 + mSymbol)] = 64;
    frequencies[std::size_t(40 + dSymbol)] = 256;
    frequencies[std::size_t(104 + literal)] = 1024;
    std::string packed;
    std::uint64_t accum = 0;
    int count = 0;
    for (std::uint16_t f : frequencies) {
        // 0 is two zero bits; 64, 256 and 1024 take the fourteen-bit form.
        if (f == 0) {
            count += 2;
        } else {
            // A frequency of 64 gives 15 + (40 << 4), which is 655. New bits go above those still
            // waiting; fewer than 8 wait at this point, so at most 21 are held.
            accum |= std::uint64_t(15 + ((f - 24) << 4)) << count;
            count += 14;
        }
        // Whole bytes leave from the low end, so earlier frequencies occupy the lower bits.
        while (count >= 8) {
            packed.push_back(char(accum));
            accum >>= 8;
            count -= 8;
        }
    }
    // Four long codes of 14 bits and 356 short ones of 2 make 768 bits, exactly 96 bytes, so these
    // tables leave no remainder.
    if (count > 0) packed.push_back(char(accum));
    // The fixed part is the magic, the output size and three 8-byte words, 32 bytes in all; with
    // 96 bytes of tables the header comes to 128.
    const std::uint64_t headerSize = 32 + packed.size();
    // The literal count sits in the low bits and the match count starts at bit 40. The field
    // between them is the literal payload's size, left at zero because no symbol costs a bit.
    const std::uint64_t w0 = literalCount | std::uint64_t(matches) << 40 | std::uint64_t(7) << 60;
    const std::uint64_t w1 = std::uint64_t(7) << 60;
    const std::uint64_t w2 = headerSize;
    return "bvx2" + word32(rawBytes) + word64(w0) + word64(w1) + word64(w2) + packed;
}

// The same block laid out as a version 1 header: every field in full.
std::string singleSymbolV1(std::uint32_t rawBytes, std::uint32_t literalCount, int literal, int lSymbol,
                           int mSymbol, int dSymbol, std::uint32_t matches) {
    // These fields add up to 50 bytes, which puts the first frequency at offset 50; a later test
    // relies on that position.
    std::string h = "bvx1" + word32(rawBytes) + word32(0) + word32(literalCount) + word32(matches) +
                    word32(0) + word32(0) + word32(0) + std::string(8, '\0') + word32(0) +
                    std::string(6, '\0');
    std::vector<std::uint16_t> frequencies(360, 0);
    frequencies[std::size_t(lSymbol)] = 64;
    frequencies[std::size_t(20 + mSymbol)] = 64;
    frequencies[std::size_t(40 + dSymbol)] = 256;
    frequencies[std::size_t(104 + literal)] = 1024;
    for (std::uint16_t f : frequencies) {
        // Each frequency takes two bytes, low byte first, without the packing of version 2.
        h.push_back(char(f));
        h.push_back(char(f >> 8));
    }
    // 50 bytes of fields and 720 of frequencies make 770; two more bring the header to 772, a
    // multiple of four.
    h.append(2, '\0');
    return h;
}

TEST(LZFSE, RoundTripsKeepEveryByte) {
    std::string longRun(30000, 'x');
    std::string farRepeat = randomBytes(300000, 3);
    farRepeat += farRepeat.substr(0, 5000); // a repeat beyond the reach of a match
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"empty", ""},
        {"one byte", "a"},
        {"short text", "hello, hello, hello world"},
        {"runs of every short period",
         "aaaaaaaaaaaaaaaaaaaaabababababababababcabcabcabcabcabcabcabcdefgabcdefgabcdefgabcdefgabcdefg"},
        {"long run split into several matches", longRun},
        {"incompressible bytes stored", randomBytes(5000, 1)},
        {"several blocks of JSON", iconLikeJSON(400000)},
        {"matches and stored blocks mixed", farRepeat},
        {"every byte value",
         [] {
             // Built in code because the bytes include zero. Three rounds give 768 bytes, in which
             // everything after the first 256 repeats from 256 back.
             std::string s;
             for (int round = 0; round < 3; ++round)
                 for (int i = 0; i < 256; ++i)
                     s.push_back(char(i));
             return s;
         }()},
    };
    for (const auto& [name, input] : cases) {
        SCOPED_TRACE(name);
        const std::string compressed = LZFSE::encode(input);
        auto decoded = LZFSE::decode(compressed);
        ASSERT_TRUE(decoded.has_value()) << decoded.error().detail;
        // Compared as a plain truth value, so a mismatch does not print hundreds of thousands of
        // bytes.
        EXPECT_TRUE(*decoded == input);
    }
    // An encoder that stored everything uncompressed would pass the round trips, so the repetitive
    // input must also shrink below a third.
    EXPECT_LT(LZFSE::encode(iconLikeJSON(400000)).size(), 400000u / 3);
}

TEST(LZFSE, StreamedDecodingMatchesWholeDecoding) {
    // Past the decoder's kept history, then a copy from almost as far back as a match reaches.
    const std::string far = randomBytes(200000, 9);
    // The two copies of far start 250000 bytes apart, 200000 of the first copy and 50000 of other
    // random bytes.
    const std::string input = iconLikeJSON(600000) + far + randomBytes(50000, 10) + far;
    const std::string compressed = LZFSE::encode(input);
    ASSERT_LT(compressed.size(), input.size() - far.size() * 3 / 2); // the second copy is a match
    // Single bytes split every field and magic at each possible place, 7 falls out of step with
    // the fields' sizes, and the last entry feeds everything at once.
    for (std::size_t piece : {std::size_t{1}, std::size_t{7}, std::size_t{4096}, compressed.size()}) {
        SCOPED_TRACE(piece);
        // The limit equals the exact output size, so it also has to be accepted as inclusive.
        LZFSEDecoder decoder(input.size());
        std::string output;
        for (std::size_t at = 0; at < compressed.size(); at += piece) {
            ASSERT_TRUE(decoder.feed(std::string_view(compressed).substr(at, piece), output).has_value());
            // The end block is the stream's last four bytes, so the decoder may report the end
            // only once the final piece is in, not after "bvx".
            EXPECT_EQ(decoder.isFinished(), at + piece >= compressed.size());
        }
        EXPECT_TRUE(decoder.finish().has_value());
        EXPECT_TRUE(output == input);
    }
}

TEST(LZFSE, HandBuiltBlocksOfEveryKind) {
    // LZVN opcodes: literals (short and long), matches with a small, medium, large, previous
    // distance, matches alone (short and long), and no-ops.
    const std::string lzvnPayload = std::string("\xe3"
                                                "abc") + // 3 literals
                                    "\xe0\x02" +
                                    std::string(18, 'L') + // 18 literals
                                    "\x48\x15" + "d" +     // 1 literal, match 4 from 21 back
                                    std::string("\xb1\x09\x00", 3) +
                                    "ef" +                           // medium: 2 literals, match 8 from 2
                                    std::string("\x0f\x02\x00", 3) + // large: match 4 from 2
                                    "\x0e" + "\x16" +                // no-ops
                                    "\x46" + "g" + // previous distance: 1 literal, match 3 from 2
                                    "\xf2" +       // match 2, previous distance
                                    std::string("\xf0\x01", 2) + // match 17, previous distance
                                    lzvnEnd;
    // The pieces follow the opcodes in order. After 22 bytes, a match from 21 back starts at
    // offset 1 and yields "bcLL". Matches longer than their distance reread what they have just
    // written, so 8 bytes from 2 back turn "ef" into "efefefef".
    const std::string lzvnOutput = "abc" + std::string(18, 'L') + "d" + "bcLL" + "ef" + "efefefef" + "efef" +
                                   "g" + "fgf" + "gf" + "gfgfgfgfgfgfgfgfg";
    // With L symbol 1, M symbol 6 and D symbol 1, the block emits one z and copies six more from 1
    // back, seven bytes; the other three of its four literals go unused. In the earlier-block case
    // there are no literals, and the six bytes come from 2 back, inside the stored "xy".
    const std::vector<std::tuple<const char*, std::string, std::string>> cases = {
        {"stored", stored("plain bytes") + endBlock, "plain bytes"},
        {"empty stored", stored("") + endBlock, ""},
        {"lzvn", lzvn(std::uint32_t(lzvnOutput.size()), lzvnPayload) + endBlock, lzvnOutput},
        {"v2 literals only", singleSymbolV2(4, 4, 'a', 4, 0, 0, 1) + endBlock, "aaaa"},
        {"v2 literal and match", singleSymbolV2(7, 4, 'z', 1, 6, 1, 1) + endBlock, "zzzzzzz"},
        {"v1 literal and match", singleSymbolV1(7, 4, 'z', 1, 6, 1, 1) + endBlock, "zzzzzzz"},
        {"match reaching into an earlier block",
         stored("xy") + singleSymbolV2(6, 0, 'a', 0, 6, 2, 1) + endBlock, "xyxyxyxy"},
        {"blocks of every kind in one stream",
         stored("s") + lzvn(3, "\xe3xyz" + lzvnEnd) + singleSymbolV2(4, 4, 'a', 4, 0, 0, 1) + endBlock,
         "sxyzaaaa"},
        {"bytes after the end block are ignored", stored("k") + endBlock + "garbage", "k"},
    };
    for (const auto& [name, stream, expected] : cases) {
        SCOPED_TRACE(name);
        auto decoded = LZFSE::decode(stream);
        ASSERT_TRUE(decoded.has_value()) << decoded.error().detail;
        EXPECT_EQ(*decoded, expected);
    }
}

TEST(LZFSE, BadStreamsAreRefused) {
    // Split in two because a, b and c are hex digits, and the escape would otherwise swallow them.
    const std::string lzvnAbc = "\xe3"
                                "abc";
    // A valid block of seven bytes, which the damaged copy below starts from, so only the changed
    // byte can cause the refusal.
    std::string v2 = singleSymbolV2(7, 4, 'z', 1, 6, 1, 1);
    std::string v2BadState = v2;
    // Byte 31 is the top of the third header word, which starts at 24; this bit makes the state
    // 256, one past the highest valid 255.
    v2BadState[31] = char(0x10); // the distance state beyond the 256 states
    std::string v1OverFull = singleSymbolV1(4, 4, 'a', 4, 0, 0, 1);
    // Offset 50 is the low byte of the first L frequency, which was zero, while symbol 4 already
    // holds all 64 states.
    v1OverFull[50] = 1; // a second L symbol: 65 states wanted of 64
    // Truncated means the input ran out before the stream was complete; corrupt means the bytes
    // present contradict each other. An LZVN payload that stops without its end opcode is
    // therefore corrupt, since all its declared bytes have arrived. The size rows declare 2 or 4
    // bytes for an output of 3, and 8 for one of 7.
    const std::vector<std::tuple<const char*, std::string, Kind>> cases = {
        {"nothing at all", "", Kind::truncated},
        {"no end block", stored("abc"), Kind::truncated},
        {"stored block cut short", "bvx-" + word32(10) + "abc", Kind::truncated},
        {"unknown magic", "bvx?" + endBlock, Kind::corrupt},
        {"lzvn undefined opcode", lzvn(3, "\x70" + lzvnEnd) + endBlock, Kind::corrupt},
        {"lzvn distance before the output", lzvn(7, lzvnAbc + "\x08\x04" + lzvnEnd) + endBlock,
         Kind::corrupt},
        {"lzvn previous distance never set", lzvn(4, "\x46x" + lzvnEnd) + endBlock, Kind::corrupt},
        {"lzvn without end opcode", lzvn(3, lzvnAbc) + endBlock, Kind::corrupt},
        {"lzvn end opcode before the payload's end", lzvn(3, lzvnAbc + lzvnEnd + "\x0e") + endBlock,
         Kind::corrupt},
        {"lzvn output longer than declared", lzvn(2, lzvnAbc + lzvnEnd) + endBlock, Kind::corrupt},
        {"lzvn output shorter than declared", lzvn(4, lzvnAbc + lzvnEnd) + endBlock, Kind::corrupt},
        {"lzvn literals past the payload",
         lzvn(15, "\xef"
                  "ab") +
             endBlock,
         Kind::corrupt},
        {"v2 output size differs from its matches", singleSymbolV2(8, 4, 'z', 1, 6, 1, 1) + endBlock,
         Kind::corrupt},
        {"v2 match distance before the output", singleSymbolV2(7, 4, 'z', 1, 6, 2, 1) + endBlock,
         Kind::corrupt},
        {"v2 literal run beyond its literals", singleSymbolV2(5, 4, 'a', 5, 0, 0, 1) + endBlock,
         Kind::corrupt},
        {"v2 state out of range", v2BadState + endBlock, Kind::corrupt},
        {"frequencies beyond the states", v1OverFull + endBlock, Kind::corrupt},
        {"v2 header size below its fixed part", "bvx2" + word32(0) + word64(0) + word64(0) + word64(8),
         Kind::corrupt},
        {"v2 header claiming no size at all",
         "bvx2" + word32(3000) + word64(0x2224) + word64(0) + word64(0) + endBlock, Kind::corrupt},
    };
    for (const auto& [name, stream, kind] : cases) {
        SCOPED_TRACE(name);
        auto decoded = LZFSE::decode(stream);
        ASSERT_FALSE(decoded.has_value());
        EXPECT_EQ(decoded.error().kind, kind) << decoded.error().detail;
    }
}

TEST(LZFSE, EveryCutOfAStreamIsTruncated) {
    const std::string compressed = LZFSE::encode(iconLikeJSON(3000) + randomBytes(300, 5));
    // Runs from the empty prefix to one byte short of the whole. Each prefix must be called
    // truncated and not corrupt, because nothing in it is wrong yet.
    for (std::size_t length = 0; length < compressed.size(); ++length) {
        auto decoded = LZFSE::decode(std::string_view(compressed).substr(0, length));
        ASSERT_FALSE(decoded.has_value()) << length;
        EXPECT_EQ(decoded.error().kind, Kind::truncated) << length;
    }
}

TEST(LZFSE, OutputLimitHoldsForEveryBlockKind) {
    const std::string input = iconLikeJSON(100000);
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"stored", stored(input) + endBlock},
        {"lzvn", lzvn(3, "\xe3xyz" + lzvnEnd) + endBlock},
        {"entropy coded", LZFSE::encode(input)},
    };
    for (const auto& [name, stream] : cases) {
        SCOPED_TRACE(name);
        // A failed decode makes value() throw, which fails the test. No case has empty output, so
        // size - 1 below cannot wrap around.
        const std::size_t size = LZFSE::decode(stream).value().size();
        EXPECT_TRUE(LZFSE::decode(stream, size).has_value());
        auto limited = LZFSE::decode(stream, size - 1);
        ASSERT_FALSE(limited.has_value());
        EXPECT_EQ(limited.error().kind, Kind::outputLimit);

        LZFSEDecoder decoder(size - 1);
        std::string output;
        auto fed = decoder.feed(stream, output);
        ASSERT_FALSE(fed.has_value());
        EXPECT_EQ(fed.error().kind, Kind::outputLimit);
        // Some output may be delivered before the limit is hit, but not a byte more than it
        // allows.
        EXPECT_LE(output.size(), size - 1);
        // The decoder stays failed.
        EXPECT_FALSE(decoder.feed(endBlock, output).has_value());
        EXPECT_FALSE(decoder.finish().has_value());
    }
}

TEST(LZFSE, SingleByteDamageIsDecodedOrRefusedCleanly) {
    const std::string input = iconLikeJSON(6000);
    const std::string compressed = LZFSE::encode(input);
    for (std::size_t at = 0; at < compressed.size(); ++at) {
        // The masks change the lowest bit, the highest bit and all eight bits of each byte in
        // turn.
        for (std::uint8_t flip : {std::uint8_t{0x01}, std::uint8_t{0x80}, std::uint8_t{0xff}}) {
            std::string damaged = compressed;
            damaged[at] = char(damaged[at] ^ flip);
            // A damaged size field may claim far more than the input held, so the limit keeps the
            // output to twice the original.
            auto decoded = LZFSE::decode(damaged, 2 * input.size());
            if (decoded) {
                // The content is not compared, because damage to a stored or literal byte can
                // still decode, only to different text. Either outcome is accepted as long as the
                // limit holds.
                EXPECT_LE(decoded->size(), 2 * input.size());
            }
        }
    }
}

} // namespace
