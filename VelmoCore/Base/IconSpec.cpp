/*
 * Reads a one-line icon description into an IconSpec and answers questions about the result.
 * `parse` takes modifier words from the front for as long as `applyModifier` knows them, then
 * hands all the remaining text to `readBase`, which picks the kind of icon by prefix, then by file
 * suffix, and falls back to plain text. The other functions work on the parts so found: they adapt
 * a spec for a tile, detect emoji, build an icon's address or decode a data URL.
 */
#include "Base/IconSpec.h"

#include "Base/Encoding.h"
#include "Base/Numbers.h"
#include "Base/Text.h"

#include <array>
#include <unicode/uchar.h>

namespace velmo {

namespace {

// The public Iconify icon service.
constexpr std::string_view iconifyHost = "api.iconify.design";

// Compared with a lower-cased suffix, so entries must be lower case and have no dot.
constexpr std::array<std::string_view, 7> imageSuffixes = {"png", "svg", "pdf", "jpg", "jpeg", "tiff", "gif"};

// Applies one modifier word to `spec`; false when the word is no modifier.
bool applyModifier(std::string_view word, IconSpec& spec) {
    // A flag may stand alone or take a number, where 0 clears it: "circle" and "circle=1" set the
    // field, "circle=0" unsets it. A value that is no number makes the word no modifier at all.
    const std::size_t equals = word.find('=');
    std::optional<double> value;
    if (equals != std::string_view::npos) {
        value = Numbers::parseDecimalDouble(word.substr(equals + 1));
        if (!value) return false;
    }
    const std::string name = Text::lowercased(word.substr(0, equals));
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
    // The remaining modifiers need a number, so a bare "rotate" is refused and becomes the start
    // of the icon's own text.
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
    // Only `text` is lower-cased, so `prefix` must be given in lower case.
    if (text.size() < prefix.size() || Text::asciiLowercased(text.substr(0, prefix.size())) != prefix)
        return false;
    return Text::graphemePrefix(text, prefix.size()).size() == prefix.size();
}

// The pieces are views into `text` and live no longer than it does. Once one more piece would
// reach `maxPieces`, the rest is taken unsplit: "a:b:c" with 2 gives "a" and "b:c".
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
        // With a set or a name missing, as in "iconify:home", the whole input is shown as text,
        // prefix included.
        return Base::text(std::string(text));
    }
    if (hasPrefixIgnoringCase(text, "file:")) return Base::file(std::string(text.substr(5)));
    if (hasPrefixIgnoringCase(text, "text:")) return Base::text(std::string(text.substr(5)));
    if (hasPrefixIgnoringCase(text, "svg:")) return Base::svg(std::string(text.substr(4)));
    // The prefix stays in the value, as `dataURLPayload` expects to find it there.
    if (hasPrefixIgnoringCase(text, "data:")) return Base::data(std::string(text));
    if (text.find('.') != std::string_view::npos) {
        const auto pieces = nonEmptyPieces(text, '.', std::string_view::npos);
        // Text made of dots alone, such as "...", has no piece to take a suffix from. "photo.PNG"
        // ends in "png" and is a file, while "v1.2" stays text.
        if (!pieces.empty()) {
            const std::string suffix = Text::lowercased(pieces.back());
            for (std::string_view image : imageSuffixes)
                if (suffix == image) return Base::file(std::string(text));
        }
    }
    return Base::text(std::string(text));
}

} // namespace

// "square rotate=45 symbol:star" sets `square`, sets `rotate` to 45 and leaves a symbol named
// "star". Modifiers count only before the base, so "star square" is text as a whole; a repeated
// modifier overwrites the earlier one. Empty input, or modifiers with nothing after them, give no
// spec.
std::optional<IconSpec> IconSpec::parse(std::string_view text) {
    const std::string whole = Text::trimmed(text, Text::Whitespace::whiteSpaceAndNewlines);
    // A view into `whole`, which must therefore outlive the loop.
    std::string_view rest = whole;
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

IconSpec IconSpec::forTile() const {
    IconSpec tile = *this;
    tile.square = false;
    tile.circle = false;
    tile.filled = false;
    return tile;
}

bool IconSpec::isEmoji() const {
    if (base.kind != Base::Kind::text) return false;
    // One matching code point anywhere is enough. Digits do not match, since they are shown as
    // text by default although Unicode lists them among the emoji characters.
    for (char32_t c : Text::codePoints(base.value)) {
        if ((c >= 0x1F1E6 && c <= 0x1F1FF) || u_hasBinaryProperty(UChar32(c), UCHAR_EMOJI_PRESENTATION))
            return true;
    }
    return false;
}

// The narrow character set means that neither part can add a path step or need escaping. Upper
// case is refused, not converted: "home" passes and "Home" gives nothing.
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
    // The size test keeps the subtraction from wrapping: the header of "data:,x" has only 5
    // characters. Base64 may carry binary data, so its result is not checked as UTF-8.
    if (header.size() >= 7 && header.compare(header.size() - 7, 7, ";base64") == 0)
        return Encoding::base64Decoded(payload);
    // The decoded bytes are text: escapes that spell no UTF-8 make the payload malformed.
    auto decoded = Encoding::percentDecoded(payload);
    if (!decoded || !Text::isValidUTF8(*decoded)) return std::nullopt;
    return decoded;
}

} // namespace velmo
