/*
 * Turns bytes into Base64 or percent escapes and back, holding no state between calls. The Base64
 * pair works on groups of 24 bits, three bytes against four characters. The decoders build their
 * output as they read and drop it at the first character that does not fit.
 */
#include "Base/Encoding.h"

#include <algorithm>
#include <cstdint>

namespace velmo {

namespace Encoding {

std::string base64Encoded(std::string_view bytes, bool urlSafe, bool trimmed) {
    static constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve(4 * ((bytes.size() + 2) / 3));
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        const std::size_t count = std::min<std::size_t>(3, bytes.size() - i);
        // The casts to unsigned char matter: a negative char would spread its sign bits over the
        // whole group. "Ma" gives 0x4D6100, which splits into 19, 22, 4 and a missing fourth,
        // written "TWE=".
        std::uint32_t group = std::uint32_t(static_cast<unsigned char>(bytes[i])) << 16;
        if (count > 1) group |= std::uint32_t(static_cast<unsigned char>(bytes[i + 1])) << 8;
        if (count > 2) group |= std::uint32_t(static_cast<unsigned char>(bytes[i + 2]));
        out.push_back(alphabet[group >> 18 & 0x3F]);
        out.push_back(alphabet[group >> 12 & 0x3F]);
        out.push_back(count > 1 ? alphabet[group >> 6 & 0x3F] : '=');
        out.push_back(count > 2 ? alphabet[group & 0x3F] : '=');
    }
    if (urlSafe) {
        for (char& c : out) {
            if (c == '+') c = '-';
            if (c == '/') c = '_';
        }
    }
    // "=" is not in the alphabet, so only padding goes. "TWE=" becomes "TWE", which base64Decoded
    // refuses for its length.
    if (trimmed) {
        while (!out.empty() && out.back() == '=')
            out.pop_back();
    }
    return out;
}

std::optional<std::string> base64Decoded(std::string_view text) {
    if (text.size() % 4 != 0) return std::nullopt;
    auto sextet = [](char c) -> int {
        if (c >= 'A' && c <= 'Z') return c - 'A';
        if (c >= 'a' && c <= 'z') return c - 'a' + 26;
        if (c >= '0' && c <= '9') return c - '0' + 52;
        if (c == '+') return 62;
        if (c == '/') return 63;
        return -1;
    };
    std::string out;
    out.reserve(text.size() / 4 * 3);
    for (std::size_t i = 0; i < text.size(); i += 4) {
        // "=" pads only the last group, as "xx==" or "xxx=".
        int padding = 0;
        if (i + 4 == text.size() && text[i + 3] == '=') padding = text[i + 2] == '=' ? 2 : 1;
        std::uint32_t group = 0;
        for (std::size_t j = 0; j < 4; ++j) {
            // A padded place still shifts in six zero bits, so the real bytes stay at the same
            // positions: "TWE=" gives 0x4D6100 again, and only 0x4D and 0x61 are written.
            if (int(j) >= 4 - padding) {
                group <<= 6;
                continue;
            }
            const int v = sextet(text[i + j]);
            if (v < 0) return std::nullopt;
            group = group << 6 | std::uint32_t(v);
        }
        out.push_back(char(group >> 16));
        if (padding < 2) out.push_back(char(group >> 8));
        if (padding < 1) out.push_back(char(group));
    }
    return out;
}

std::optional<std::string> percentDecoded(std::string_view text) {
    auto hex = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out.push_back(text[i]);
            continue;
        }
        // "%4" at the end stops here, while "%41" becomes "A". Decoded bytes are not looked at
        // again, so "%2541" gives "%41".
        if (i + 2 >= text.size()) return std::nullopt;
        const int high = hex(text[i + 1]), low = hex(text[i + 2]);
        if (high < 0 || low < 0) return std::nullopt;
        out.push_back(char(high << 4 | low));
        i += 2;
    }
    return out;
}

void appendPercentEscape(std::string& out, unsigned char byte) {
    static constexpr char hex[] = "0123456789ABCDEF";
    out += '%';
    out += hex[byte >> 4];
    out += hex[byte & 0xF];
}

} // namespace Encoding

} // namespace velmo
