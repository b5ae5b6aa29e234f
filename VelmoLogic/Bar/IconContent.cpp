/*
 * Turns an icon's description into plain values a drawing layer can use, with no state kept
 * between calls. The functions that take an IconSpec branch on its base kind or badge flags, and
 * the one-letter fallback goes through the same first-character helper that is offered on its own.
 * Symbol names are looked up in a fixed table of Iconify icons. SVG text takes a separate path:
 * whole-text checks first, then one pass that copies it and rewrites only the attributes of image
 * elements.
 */
#include "VelmoLogic/Bar/IconContent.h"

#include "Base/Text.h"

#include <array>

namespace velmo {

namespace IconContent {

// The prefix keeps kinds apart: a symbol named "bag" gives "symbol:bag" while the text "bag" gives
// "text:bag". Only the base takes part, so two specs that differ just in badge shape share a key.
std::string cacheKey(const IconSpec& spec, const std::optional<std::filesystem::path>& directory) {
    const IconSpec::Base& base = spec.base;
    switch (base.kind) {
    case IconSpec::Base::Kind::symbol:
        return "symbol:" + base.value;
    case IconSpec::Base::Kind::text:
        return "text:" + base.value;
    case IconSpec::Base::Kind::file:
        // The folder is part of the key because two packages may each hold a file of the same
        // relative name.
        if (directory) return "file:" + (*directory / base.value).string();
        return "file:" + base.value;
    case IconSpec::Base::Kind::iconify:
        return "iconify:" + base.value + ":" + base.name;
    case IconSpec::Base::Kind::svg:
        return "svg:" + base.value;
    case IconSpec::Base::Kind::data:
        return base.value;
    }
    // Reached only if the kind holds a value outside the listed enumerators.
    return {};
}

// One badge flag is enough to shrink the glyph, and several do not shrink it further: size 20
// gives 12.4 with a badge and 20 without.
double glyphBox(const IconSpec& spec, double size) {
    return spec.square || spec.circle || spec.search ? 0.62 * size : size;
}

double textScale(std::string_view text) {
    // Counts graphemes, not code points, since one visible emoji can be a sequence of several
    // scalars; one scalar with emoji presentation is then enough. Two emoji side by side fall
    // through to 0.8.
    if (Text::graphemeCount(text) == 1)
        for (char32_t c : Text::codePoints(text))
            if (Text::hasEmojiPresentation(c)) return 0.92;
    return 0.8;
}

std::string initialLetter(std::string_view text) {
    return Text::uppercased(Text::graphemePrefix(text, 1));
}

std::string fallbackLetter(const IconSpec& spec) {
    switch (spec.base.kind) {
    case IconSpec::Base::Kind::file: {
        std::string_view path = spec.base.value;
        // Without this, a path ending in a slash would have an empty last component. "icons/cart/"
        // is cut to "icons/cart" and gives "C"; a path of slashes alone becomes empty and gives an
        // empty letter.
        while (!path.empty() && path.back() == '/')
            path.remove_suffix(1);
        const auto slash = path.rfind('/');
        return initialLetter(slash == std::string_view::npos ? path : path.substr(slash + 1));
    }
    case IconSpec::Base::Kind::iconify:
        return initialLetter(spec.base.name);
    case IconSpec::Base::Kind::svg:
    case IconSpec::Base::Kind::data:
        return "?";
    case IconSpec::Base::Kind::symbol:
    case IconSpec::Base::Kind::text:
        return initialLetter(spec.base.value);
    }
    return "?";
}

namespace {

// The views point at string literals, which live as long as the program, so the table copies no
// text.
struct SymbolEntry {
    std::string_view symbol;
    std::string_view set;
    std::string_view name;
};

// The symbols the program's buttons, built-in actions, sense intents and panels name.
constexpr std::array<SymbolEntry, 88> symbols = {{
    {"arrow.clockwise", "mdi", "refresh"},
    {"arrow.counterclockwise", "mdi", "restore"},
    {"arrow.down.circle.fill", "mdi", "arrow-down-circle"},
    {"arrow.right.circle.fill", "mdi", "arrow-right-circle"},
    {"arrow.up.circle.fill", "mdi", "arrow-up-circle"},
    {"arrowshape.turn.up.left", "mdi", "reply"},
    {"bag", "mdi", "shopping-outline"},
    {"book", "mdi", "book-open-variant"},
    {"bookmark", "mdi", "bookmark-outline"},
    {"brain.head.profile", "mdi", "head-lightbulb-outline"},
    {"bubble.left.fill", "mdi", "message"},
    {"calendar", "mdi", "calendar"},
    {"calendar.badge.clock", "mdi", "calendar-clock"},
    {"cart", "mdi", "cart-outline"},
    {"character.book.closed", "mdi", "book-alphabet"},
    {"character.bubble", "mdi", "translate"},
    {"checklist", "mdi", "format-list-checks"},
    {"checkmark", "mdi", "check"},
    {"checkmark.circle.fill", "mdi", "check-circle"},
    {"checkmark.seal", "mdi", "check-decagram-outline"},
    {"checkmark.shield", "mdi", "shield-check-outline"},
    {"chevron.backward", "mdi", "chevron-left"},
    {"chevron.backward.circle", "mdi", "chevron-left-circle-outline"},
    {"chevron.down", "mdi", "chevron-down"},
    {"chevron.forward", "mdi", "chevron-right"},
    {"chevron.left", "mdi", "chevron-left"},
    {"chevron.left.forwardslash.chevron.right", "mdi", "code-tags"},
    {"chevron.right", "mdi", "chevron-right"},
    {"chevron.up", "mdi", "chevron-up"},
    {"doc.on.clipboard", "mdi", "content-paste"},
    {"doc.on.doc", "mdi", "content-copy"},
    {"doc.on.doc.fill", "mdi", "content-copy"},
    {"doc.text.magnifyingglass", "mdi", "file-search-outline"},
    {"envelope", "mdi", "email-outline"},
    {"exclamationmark.triangle", "mdi", "alert-outline"},
    {"exclamationmark.triangle.fill", "mdi", "alert"},
    {"eye.slash", "mdi", "eye-off-outline"},
    {"figure.walk.motion", "mdi", "walk"},
    {"folder", "mdi", "folder-outline"},
    {"function", "mdi", "function-variant"},
    {"gearshape", "mdi", "cog-outline"},
    {"globe", "mdi", "web"},
    {"icloud", "mdi", "cloud-outline"},
    {"icloud.and.arrow.down", "mdi", "cloud-download-outline"},
    {"lightbulb", "mdi", "lightbulb-outline"},
    {"link", "mdi", "link-variant"},
    {"list.bullet", "mdi", "format-list-bulleted"},
    {"magnifyingglass", "mdi", "magnify"},
    {"map", "mdi", "map-outline"},
    {"minus.circle.fill", "mdi", "minus-circle"},
    {"nosign", "mdi", "cancel"},
    {"number.square", "mdi", "numeric"},
    {"paintpalette", "mdi", "palette-outline"},
    {"pencil", "mdi", "pencil"},
    {"pencil.and.outline", "mdi", "pencil-outline"},
    {"person.crop.circle.badge.plus", "mdi", "account-plus-outline"},
    {"person.crop.circle.fill", "mdi", "account-circle"},
    {"person.fill.questionmark", "mdi", "account-question"},
    {"play.circle", "mdi", "play-circle-outline"},
    {"play.fill", "mdi", "play"},
    {"plus", "mdi", "plus"},
    {"puzzlepiece.extension", "mdi", "puzzle-outline"},
    {"qrcode", "mdi", "qrcode"},
    {"quote.opening", "mdi", "format-quote-open"},
    {"ruler", "mdi", "ruler"},
    {"scissors", "mdi", "content-cut"},
    {"sparkle", "mdi", "star-four-points"},
    {"sparkles", "mdi", "creation"},
    {"speaker.wave.2", "mdi", "volume-high"},
    {"square.and.arrow.down", "mdi", "tray-arrow-down"},
    {"square.and.arrow.up", "mdi", "export-variant"},
    {"square.grid.2x2", "mdi", "view-grid-outline"},
    {"tablecells", "mdi", "table"},
    {"terminal", "mdi", "console"},
    {"text.alignleft", "mdi", "format-align-left"},
    {"text.cursor", "mdi", "cursor-text"},
    {"textformat", "mdi", "format-text"},
    {"textformat.abc", "mdi", "spellcheck"},
    {"timer", "mdi", "timer-outline"},
    {"trash", "mdi", "delete-outline"},
    {"wand.and.stars", "mdi", "auto-fix"},
    {"waveform", "mdi", "waveform"},
    {"wifi", "mdi", "wifi"},
    {"wrench.and.screwdriver", "mdi", "tools"},
    {"wrench.and.screwdriver.fill", "mdi", "tools"},
    {"xmark", "mdi", "close"},
    {"xmark.circle.fill", "mdi", "close-circle"},
    {"xmark.octagon", "mdi", "close-octagon-outline"},
}};

// Only `text` is lowered, so `prefix` must already be in lower case or its capitals can never
// match. Folding is ASCII only.
bool startsWithIgnoringCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (Text::asciiLowercased(text[i]) != prefix[i]) return false;
    return true;
}

// The colon counts as part of a name, so a namespace prefix is read together with its name and
// dropped later by localName.
bool isNameCharacter(char c) {
    return Text::isASCIILetter(c) || Text::isASCIIDigit(c) || c == ':' || c == '-' || c == '_' || c == '.';
}

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Cuts at the last colon: "xlink:href" gives "href", and a name without a colon comes back whole.
// The result is a view into the argument's text.
std::string_view localName(std::string_view name) {
    const auto colon = name.rfind(':');
    return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

} // namespace

// A linear scan in which the name must match exactly, case included. Several symbols may share an
// icon: "chevron.backward" and "chevron.left" both give "chevron-left". The table's declared size
// must equal its number of rows, as spare slots would hold empty names that an empty query
// matches.
std::optional<std::pair<std::string, std::string>> symbolIcon(std::string_view symbolName) {
    for (const SymbolEntry& entry : symbols)
        if (entry.symbol == symbolName)
            return std::make_pair(std::string(entry.set), std::string(entry.name));
    return std::nullopt;
}

// Works by copying rather than parsing into a tree: `i` marks the first byte not yet copied, and
// `cursor` runs ahead of it. Text outside image elements comes out byte for byte. For example,
// <image href="a.png"/> becomes <image href=""/>.
std::optional<std::string> safeSVG(std::string_view text) {
    if (text.size() > maxSVGBytes) return std::nullopt;
    if (text.find("<svg") == std::string_view::npos) return std::nullopt;
    // Looks at every "<!" in the text, not just the first, because an entity declaration normally
    // sits inside a DOCTYPE that has its own "<!".
    for (std::size_t at = text.find("<!"); at != std::string_view::npos; at = text.find("<!", at + 2))
        if (startsWithIgnoringCase(text.substr(at + 2), "entity")) return std::nullopt;

    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const std::size_t open = text.find('<', i);
        // No further tag: the rest is copied by the append after the loop.
        if (open == std::string_view::npos) break;
        std::size_t cursor = open + 1;
        while (cursor < text.size() && isNameCharacter(text[cursor]))
            ++cursor;
        // A closing tag has '/' right after '<', so its name reads as empty and it is copied like
        // other elements. The comparison is case-sensitive, as XML names are.
        if (localName(text.substr(open + 1, cursor - open - 1)) != "image") {
            out.append(text.substr(i, cursor - i));
            i = cursor;
            continue;
        }
        out.append(text.substr(i, cursor - i));
        // The attributes of an image element: copy each, emptying a link that is not a data URL.
        while (cursor < text.size() && text[cursor] != '>') {
            const char c = text[cursor];
            // Spaces, line breaks and the '/' of a self-closing tag pass through unchanged.
            if (!isNameCharacter(c)) {
                out.push_back(c);
                ++cursor;
                continue;
            }
            const std::size_t nameStart = cursor;
            while (cursor < text.size() && isNameCharacter(text[cursor]))
                ++cursor;
            const std::string_view name = text.substr(nameStart, cursor - nameStart);
            out.append(name);
            std::size_t equals = cursor;
            while (equals < text.size() && isSpace(text[equals]))
                ++equals;
            // An attribute name with no value is already copied. `cursor` still stands right after
            // it, so the spaces skipped while looking for '=' are copied by the next turns.
            if (equals >= text.size() || text[equals] != '=') continue;
            std::size_t quote = equals + 1;
            while (quote < text.size() && isSpace(text[quote]))
                ++quote;
            // The end of an unquoted value can't be told reliably, so the whole text is refused
            // rather than guessed at. A missing closing quote is refused below for the same
            // reason.
            if (quote >= text.size() || (text[quote] != '"' && text[quote] != '\'')) return std::nullopt;
            // Searches for the same quote character that opened the value, so a value in double
            // quotes may hold single ones. Jumping past the close also keeps a '>' inside a value
            // from ending the element early.
            const std::size_t close = text.find(text[quote], quote + 1);
            if (close == std::string_view::npos) return std::nullopt;
            std::string_view value = text.substr(quote + 1, close - quote - 1);
            std::size_t lead = 0;
            while (lead < value.size() && isSpace(value[lead]))
                ++lead;
            const bool link = localName(name) == "href";
            // Leading spaces are skipped for the test only; a data URL that passes keeps them.
            // Otherwise the attribute stays, with an empty value, and the element remains well
            // formed.
            if (link && !startsWithIgnoringCase(value.substr(lead), "data:")) value = {};
            out.push_back('=');
            out.push_back(text[quote]);
            out.append(value);
            out.push_back(text[quote]);
            cursor = close + 1;
        }
        // `cursor` stands on the '>' or at the end of the text. The '>' is not copied yet; the
        // next append takes it.
        i = cursor;
    }
    out.append(text.substr(std::min(i, text.size())));
    return out;
}

} // namespace IconContent

} // namespace velmo
