/*
 * Turns a line of icon text into an IconSpec and answers questions about the result. Parsing
 * consumes leading modifier words one at a time, writing each into the spec, until the first word
 * that is not a modifier; all that remains is the base, whose kind is chosen by prefix, then by
 * file suffix, and otherwise is plain text. Nothing is fetched or opened here. The remaining
 * methods derive a tile variant, an emoji test, an icon address or the decoded bytes of a data
 * URL, and malformed input yields no value.
 */
#include "Extension/IconSpec.h"

#include "Base/Numbers.h"
#include "Base/Text.h"

#include <array>
#include <unicode/uchar.h>

namespace velmo {

namespace {

// The public Iconify icon service.
constexpr std::string_view iconifyHost = "api.iconify.design";

constexpr std::array<std::string_view, 7> imageSuffixes = {"png", "svg", "pdf", "jpg", "jpeg", "tiff", "gif"};

// Applies one modifier word to `spec`; false when the word is no modifier.
bool applyModifier(std::string_view word, IconSpec& spec) {
    // A failed word leaves `spec` untouched, so the caller can treat it as the start of the base:
    // "search=abc" has no number after "=" and ends the modifiers.
    const std::size_t equals = word.find('=');
    std::optional<double> value;
    if (equals != std::string_view::npos) {
        value = Numbers::parseDecimalDouble(word.substr(equals + 1));
        if (!value) return false;
    }
    const std::string name = Text::lowercased(word.substr(0, equals));
    // A bare flag word means on, and a number means on unless it is zero: "square" and "square=2"
    // set the field, "square=0" clears it. A later word overrides an earlier one.
    const bool flag = !value || *value != 0;
    const std::array<std::pair<std::string_view, bool IconSpec::*>, 9> flags = {{
        {"square", &IconSpec::square},
        {"circle", &IconSpec::circle},
        {"search", &IconSpec::search},
        {"strike", &IconSpec::strike},
        {"filled", &IconSpec::filled},
        {"monospaced", &IconSpec::monospaced},
        {"flip-x", &IconSpec::flipX},
        {"flip-y", &IconSpec::flipY},
        {"preserve-aspect", &IconSpec::preserveAspect},
    }};
    for (const auto& [flagName, field] : flags) {
        if (name == flagName) {
            spec.*field = flag;
            return true;
        }
    }
    if (name == "preserve-color") {
        spec.preserveColor = flag;
        return true;
    }
    // The modifiers below need a number, so a bare "rotate" is no modifier and becomes base text.
    if (!value) return false;
    const std::array<std::pair<std::string_view, double IconSpec::*>, 4> numbers = {{
        {"rotate", &IconSpec::rotate},
        {"scale", &IconSpec::scale},
        {"move-x", &IconSpec::moveX},
        {"move-y", &IconSpec::moveY},
    }};
    for (const auto& [numberName, field] : numbers) {
        if (name == numberName) {
            spec.*field = *value;
            return true;
        }
    }
    return false;
}

// Whether `text` begins with the ASCII `prefix` in any case, as whole characters (a combining
// mark after the prefix's last character makes it another character).
bool hasPrefixIgnoringCase(std::string_view text, std::string_view prefix) {
    // Only `text` is lowercased, so `prefix` must be given in lower case.
    if (text.size() < prefix.size() || Text::asciiLowercased(text.substr(0, prefix.size())) != prefix)
        return false;
    return Text::graphemePrefix(text, prefix.size()).size() == prefix.size();
}

// The pieces are views into `text` and live no longer than its bytes. Once one more piece would
// reach `maxPieces`, that piece takes the whole rest, separators included: "mdi:a:b" with a limit
// of 2 gives "mdi" and "a:b". Passing npos sets no limit.
std::vector<std::string_view> nonEmptyPieces(std::string_view text, char separator, std::size_t maxPieces) {
    std::vector<std::string_view> pieces;
    while (!text.empty()) {
        const std::size_t at = pieces.size() + 1 == maxPieces ? std::string_view::npos : text.find(separator);
        const std::string_view piece = text.substr(0, at);
        if (!piece.empty()) pieces.push_back(piece);
        if (at == std::string_view::npos) break;
        text.remove_prefix(at + 1);
    }
    return pieces;
}

IconSpec::Base readBase(std::string_view text) {
    using Base = IconSpec::Base;
    if (hasPrefixIgnoringCase(text, "symbol:")) return Base::symbol(std::string(text.substr(7)));
    if (hasPrefixIgnoringCase(text, "iconify:")) {
        // At most two pieces, so the icon name keeps any further ":".
        const auto pieces = nonEmptyPieces(text.substr(8), ':', 2);
        if (pieces.size() == 2) return Base::iconify(std::string(pieces[0]), std::string(pieces[1]));
        // With the set or the name absent, as in "iconify:mdi", the whole text is shown, prefix
        // included.
        return Base::text(std::string(text));
    }
    if (hasPrefixIgnoringCase(text, "file:")) return Base::file(std::string(text.substr(5)));
    if (hasPrefixIgnoringCase(text, "text:")) return Base::text(std::string(text.substr(5)));
    if (hasPrefixIgnoringCase(text, "svg:")) return Base::svg(std::string(text.substr(4)));
    // The prefix stays in the value, because dataURLPayload expects it.
    if (hasPrefixIgnoringCase(text, "data:")) return Base::data(std::string(text));
    // Without a known prefix, the last non-empty piece after a dot decides: "photo.PNG" is a file,
    // "3.14" is text.
    if (text.find('.') != std::string_view::npos) {
        const auto pieces = nonEmptyPieces(text, '.', std::string_view::npos);
        if (!pieces.empty()) {
            const std::string suffix = Text::lowercased(pieces.back());
            for (std::string_view image : imageSuffixes)
                if (suffix == image) return Base::file(std::string(text));
        }
    }
    return Base::text(std::string(text));
}

// Strict decoding: the length must be a multiple of four, and a line break or space fails the
// whole text. Empty text decodes to an empty string. The result is raw bytes, not checked as
// UTF-8.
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
            if (int(j) >= 4 - padding) {
                // Padding shifts in zero bits so the real bytes keep their places: "TWE=" gives
                // 0x4D6100, of which the first two bytes, "Ma", are written.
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

// Each "%" must be followed by two hex digits, so "%3C" becomes "<" while "%4" at the end fails. A
// "+" stays a plus sign.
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
        if (i + 2 >= text.size()) return std::nullopt;
        const int high = hex(text[i + 1]), low = hex(text[i + 2]);
        if (high < 0 || low < 0) return std::nullopt;
        out.push_back(char(high << 4 | low));
        // The loop's own step passes the third character of the escape.
        i += 2;
    }
    // The decoded bytes are text: escapes that spell no UTF-8 make the payload malformed.
    if (!Text::isValidUTF8(out)) return std::nullopt;
    return out;
}

} // namespace

// Only the space separates words. In "circle rotate=45 symbol:star" two modifiers are applied and
// "symbol:star" is the base, which may itself contain spaces. Text that is empty or holds
// modifiers alone gives nothing.
std::optional<IconSpec> IconSpec::parse(std::string_view text) {
    const std::string whole = Text::trimmed(text, Text::Whitespace::whiteSpaceAndNewlines);
    std::string_view rest = whole;
    // The empty text base is a placeholder, replaced before the spec is returned.
    IconSpec spec(Base::text({}));
    while (!rest.empty()) {
        const std::size_t blank = rest.find(' ');
        if (!applyModifier(rest.substr(0, blank), spec)) break;
        rest = blank == std::string_view::npos ? std::string_view() : rest.substr(blank);
        while (!rest.empty() && rest.front() == ' ')
            rest.remove_prefix(1);
    }
    if (rest.empty()) return std::nullopt;
    spec.base = readBase(rest);
    return spec;
}

// A copy without the square, circle and filled flags; every other modifier and the base are kept.
IconSpec IconSpec::forTile() const {
    IconSpec tile = *this;
    tile.square = false;
    tile.circle = false;
    tile.filled = false;
    return tile;
}

// One matching code point is enough, so a text that mixes letters with an emoji counts. The
// presentation property is used because the broader emoji property also covers plain digits.
bool IconSpec::isEmoji() const {
    if (base.kind != Base::Kind::text) return false;
    for (char32_t c : Text::codePoints(base.value)) {
        if ((c >= 0x1F1E6 && c <= 0x1F1FF) || u_hasBinaryProperty(UChar32(c), UCHAR_EMOJI_PRESENTATION))
            return true;
    }
    return false;
}

// Both parts go into the address unescaped, so only lower-case ASCII letters, digits and hyphens
// pass; a "/" or "?" would change the path. Capitals are refused, not converted.
std::optional<std::string> IconSpec::iconifyURL(std::string_view set, std::string_view name) {
    auto allowed = [](std::string_view part) {
        if (part.empty()) return false;
        for (char c : part)
            if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-')) return false;
        return true;
    };
    if (!allowed(set) || !allowed(name)) return std::nullopt;
    return "https://" + std::string(iconifyHost) + "/" + std::string(set) + "/" + std::string(name) + ".svg";
}

std::optional<std::string> IconSpec::dataURLPayload(std::string_view text) {
    if (!hasPrefixIgnoringCase(text, "data:")) return std::nullopt;
    // The first comma ends the header; later ones belong to the payload.
    const std::size_t comma = text.find(',');
    if (comma == std::string_view::npos) return std::nullopt;
    const std::string header = Text::lowercased(text.substr(0, comma));
    const std::string_view payload = text.substr(comma + 1);
    // The length test must come first: for "data:,hi" the header has five characters, the
    // subtraction would wrap and `compare` would throw. Without the ending the payload is
    // percent-decoded, here to "hi".
    if (header.size() >= 7 && header.compare(header.size() - 7, 7, ";base64") == 0)
        return base64Decoded(payload);
    return percentDecoded(payload);
}

} // namespace velmo
