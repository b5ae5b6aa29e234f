// Feeds arbitrary bytes to the LZFSE decoder, whole and in pieces whose sizes come from the
// input. What must hold for every input: both ways agree on the result (bytes or error kind),
// the output limit is never passed, and a decoded stream encodes and decodes back to itself.

#include "Base/LZFSE.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

using namespace velmo;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    constexpr std::size_t limit = 1 << 20;
    const std::size_t piece = std::size_t(data[0]) * 7 + 1;
    const std::string_view stream(reinterpret_cast<const char*>(data) + 1, size - 1);

    auto whole = LZFSE::decode(stream, limit);
    if (whole && whole->size() > limit) std::abort();

    LZFSEDecoder decoder(limit);
    std::string streamed;
    Expected<void, LZFSEError> result;
    for (std::size_t at = 0; at < stream.size() && result && !decoder.isFinished(); at += piece)
        result = decoder.feed(stream.substr(at, piece), streamed);
    if (result) result = decoder.finish();
    if (streamed.size() > limit) std::abort();

    if (whole.has_value() != result.has_value()) std::abort();
    if (!whole) {
        if (whole.error().kind != result.error().kind) std::abort();
        return 0;
    }
    if (streamed != *whole) std::abort();
    auto again = LZFSE::decode(LZFSE::encode(*whole), limit);
    if (!again || *again != *whole) std::abort();
    return 0;
}
