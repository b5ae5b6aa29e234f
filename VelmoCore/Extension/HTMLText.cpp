#include "Extension/HTMLText.h"

#include "Base/Text.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <unicode/uchar.h>
#include <unicode/utf8.h>
#include <utility>

namespace velmo {

namespace {

// Every step below is one left-to-right pass. A pattern that needs "the first X at or after here"
// asks a Finder, which remembers its last answer: since the questions of one pass move forward, no
// byte is searched twice and unclosed tags cannot make a pass quadratic.

constexpr auto none = std::string_view::npos;

// The code point starting at `at` of well-formed text, and its length in bytes. Decoded from a
// window of at most four bytes, so that positions beyond 32 bits never reach ICU's indices.
std::pair<UChar32, std::size_t> codePointAt(std::string_view text, std::size_t at) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data() + at);
    const auto length = static_cast<std::int32_t>(std::min<std::size_t>(4, text.size() - at));
    std::int32_t next = 0;
    UChar32 c = 0;
    U8_NEXT(bytes, next, length, c);
    return {c, static_cast<std::size_t>(next)};
}

// A tag name ends where the next character does not continue a word. As in the regular
// expressions this mirrors, a combining mark or a format character continues the name.
bool endsWord(std::string_view text, std::size_t at) {
    if (at >= text.size()) return true;
    const auto c = codePointAt(text, at).first;
    if (u_hasBinaryProperty(c, UCHAR_GRAPHEME_EXTEND) || u_charType(c) == U_FORMAT_CHAR) return false;
    const auto category = U_GET_GC_MASK(c);
    const bool wordCharacter = u_hasBinaryProperty(c, UCHAR_ALPHABETIC) ||
                               (category & (U_GC_M_MASK | U_GC_ND_MASK | U_GC_PC_MASK)) != 0 || c == 0x200C ||
                               c == 0x200D;
    return !wordCharacter;
}

// The end of a run of White_Space characters starting at `at`.
std::size_t skipSpace(std::string_view text, std::size_t at) {
    while (at < text.size()) {
        const auto [c, length] = codePointAt(text, at);
        if (!u_hasBinaryProperty(c, UCHAR_WHITE_SPACE)) break;
        at += length;
    }
    return at;
}

// `word` (lower-case ASCII) at `at`, in any letter case.
bool hasWordAt(std::string_view text, std::size_t at, std::string_view word) {
    if (at > text.size() || text.size() - at < word.size()) return false;
    for (std::size_t i = 0; i < word.size(); ++i) {
        if (Text::asciiLowercased(text[at + i]) != word[i]) return false;
    }
    return true;
}

// The first occurrence at or after a position of something that starts with `first`; `matchAt`
// gives the end of an occurrence at a position, or `none`.
template <typename MatchAt> class Finder {
public:
    struct Found {
        std::size_t start = none;
        std::size_t end = none;
    };

    Finder(std::string_view text, char first, MatchAt matchAt)
        : text_(text), first_(first), matchAt_(matchAt) {}

    Found from(std::size_t position) {
        // No occurrence starts in [searchedFrom_, found_.start): the last answer still holds.
        if (position >= searchedFrom_ && position <= found_.start) return found_;
        searchedFrom_ = position;
        found_ = {};
        for (auto at = text_.find(first_, position); at != none; at = text_.find(first_, at + 1)) {
            if (const auto end = matchAt_(at); end != none) {
                found_ = {at, end};
                break;
            }
        }
        return found_;
    }

private:
    std::string_view text_;
    char first_;
    MatchAt matchAt_;
    std::size_t searchedFrom_ = none;
    Found found_;
};

template <typename MatchAt> Finder<MatchAt> makeFinder(std::string_view text, char first, MatchAt matchAt) {
    return Finder<MatchAt>(text, first, matchAt);
}

auto byteFinder(std::string_view text, char byte) {
    return makeFinder(text, byte, [](std::size_t at) { return at + 1; });
}

// "</name>" in any letter case, with White_Space before the ">" when `spaceBeforeEnd` is set.
auto closingTagFinder(std::string_view text, std::string_view name, bool spaceBeforeEnd) {
    return makeFinder(text, '<', [text, name, spaceBeforeEnd](std::size_t at) {
        if (!hasWordAt(text, at + 1, "/") || !hasWordAt(text, at + 2, name)) return none;
        auto end = at + 2 + name.size();
        if (spaceBeforeEnd) end = skipSpace(text, end);
        return end < text.size() && text[end] == '>' ? end + 1 : none;
    });
}

// One pass over `text`: at every "<", `replaceAt(at, out)` either appends the replacement of a
// match starting there and gives its end, or gives `none` and the "<" is kept.
template <typename ReplaceAt> std::string replaceTags(std::string_view text, ReplaceAt replaceAt) {
    std::string out;
    out.reserve(text.size());
    std::size_t position = 0;
    for (auto at = text.find('<'); at != none; at = text.find('<', position)) {
        out.append(text.substr(position, at - position));
        if (const auto end = replaceAt(at, out); end != none) {
            position = end;
        } else {
            out.push_back('<');
            position = at + 1;
        }
    }
    out.append(text.substr(position));
    return out;
}

// The name among `names` that follows "<" at `at` and ends a word there; its length, or nothing.
std::optional<std::size_t> openingName(std::string_view text, std::size_t at,
                                       std::initializer_list<std::string_view> names) {
    for (const auto name : names) {
        if (hasWordAt(text, at + 1, name) && endsWord(text, at + 1 + name.size())) return name.size();
    }
    return std::nullopt;
}

// Script and style elements with their content, up to the first closing tag of the same name.
std::string removeScriptsAndStyles(std::string_view text) {
    auto scriptEnd = closingTagFinder(text, "script", true);
    auto styleEnd = closingTagFinder(text, "style", true);
    return replaceTags(text, [&](std::size_t at, std::string&) {
        const auto name = openingName(text, at, {"script", "style"});
        if (!name) return none;
        const auto close = (*name == 6 ? scriptEnd : styleEnd).from(at + 1 + *name);
        return close.end;
    });
}

// An opening tag `name` with any attributes, up to the first ">".
std::string replaceOpeningTags(std::string_view text, std::string_view name, std::string_view replacement) {
    auto tagEnd = byteFinder(text, '>');
    return replaceTags(text, [&](std::size_t at, std::string& out) {
        if (!openingName(text, at, {name})) return none;
        const auto end = tagEnd.from(at + 1 + name.size()).end;
        if (end != none) out.append(replacement);
        return end;
    });
}

std::string replaceLineBreakTags(std::string_view text) {
    return replaceTags(text, [&](std::size_t at, std::string& out) {
        if (!hasWordAt(text, at + 1, "br")) return none;
        auto end = skipSpace(text, at + 3);
        if (end < text.size() && text[end] == '/') ++end;
        if (end >= text.size() || text[end] != '>') return none;
        out.push_back('\n');
        return end + 1;
    });
}

std::string replaceHeadingEnds(std::string_view text) {
    return replaceTags(text, [&](std::size_t at, std::string& out) {
        if (!hasWordAt(text, at + 1, "/h") || at + 4 >= text.size()) return none;
        if (text[at + 3] < '1' || text[at + 3] > '6' || text[at + 4] != '>') return none;
        out.append("\n\n");
        return at + 5;
    });
}

std::string replaceBlockEnds(std::string_view text) {
    return replaceTags(text, [&](std::size_t at, std::string& out) {
        if (!hasWordAt(text, at + 1, "/")) return none;
        for (const std::string_view name : {"p", "div", "ul", "ol", "blockquote", "tr"}) {
            const auto end = at + 2 + name.size();
            if (hasWordAt(text, at + 2, name) && end < text.size() && text[end] == '>') {
                out.push_back('\n');
                return end + 1;
            }
        }
        return none;
    });
}

// An element among `names` (any attributes) up to the first closing tag of the same name, as its
// content between `mark`s. The content is not looked into again.
std::string replaceInlineElements(std::string_view text, std::string_view first, std::string_view second,
                                  std::string_view mark) {
    auto tagEnd = byteFinder(text, '>');
    auto firstClose = closingTagFinder(text, first, false);
    auto secondClose = closingTagFinder(text, second, false);
    return replaceTags(text, [&](std::size_t at, std::string& out) {
        const auto name = openingName(text, at, {first, second});
        if (!name) return none;
        const auto open = tagEnd.from(at + 1 + *name).end;
        if (open == none) return none;
        const auto close = (*name == first.size() ? firstClose : secondClose).from(open);
        if (close.start == none) return none;
        out.append(mark).append(text.substr(open, close.start - open)).append(mark);
        return close.end;
    });
}

// Links with the address in double quotes: "[content](address)". The address is the value of the
// last "href" attribute that starts before the tag's first ">" and lets the whole link match.
std::string replaceLinks(std::string_view text) {
    auto tagEnd = byteFinder(text, '>');
    auto valueEnd = byteFinder(text, '"');
    auto afterValueTagEnd = byteFinder(text, '>');
    auto close = closingTagFinder(text, "a", false);
    auto fallbackClose = closingTagFinder(text, "a", false);
    constexpr std::string_view href = "href=\"";

    // The last two attribute starts before the tag end `tagEndAt`; each tag end is looked at once,
    // back to the ">" before it.
    std::size_t hrefsBefore = none;
    std::array<std::size_t, 2> lastHrefs{none, none};
    auto hrefsEndingAt = [&](std::size_t tagEndAt) {
        if (tagEndAt == hrefsBefore) return lastHrefs;
        hrefsBefore = tagEndAt;
        lastHrefs = {none, none};
        std::size_t found = 0;
        for (auto at = tagEndAt; at > 0 && found < 2;) {
            --at;
            if (text[at] == '>') break;
            if (at + href.size() <= tagEndAt && hasWordAt(text, at, href)) lastHrefs[found++] = at;
        }
        return lastHrefs;
    };

    return replaceTags(text, [&](std::size_t at, std::string& out) {
        if (!openingName(text, at, {"a"})) return none;
        const auto nameEnd = at + 2;
        const auto tagEndAt = tagEnd.from(nameEnd).start;
        if (tagEndAt == none) return none;
        const auto hrefs = hrefsEndingAt(tagEndAt);
        if (hrefs[0] == none || hrefs[0] < nameEnd) return none;

        auto emit = [&](std::size_t valueStart, std::size_t valueStop, std::size_t contentStart,
                        auto closing) {
            out.append("[")
                .append(text.substr(contentStart, closing.start - contentStart))
                .append("](")
                .append(text.substr(valueStart, valueStop - valueStart))
                .append(")");
            return closing.end;
        };
        // The value of the last attribute may run past the tag's first ">".
        const auto lastValue = hrefs[0] + href.size();
        const auto lastQuote = valueEnd.from(lastValue).start;
        if (lastQuote != none) {
            const auto open = afterValueTagEnd.from(lastQuote + 1).end;
            if (open != none) {
                if (const auto closing = close.from(open); closing.start != none)
                    return emit(lastValue, lastQuote, open, closing);
            }
        }
        // An earlier attribute's value ends at the quote of the last one's, so its tag ends at the
        // first ">"; any still earlier one would end there too and find the same closing tag.
        if (hrefs[1] == none || hrefs[1] < nameEnd) return none;
        const auto value = hrefs[1] + href.size();
        const auto closing = fallbackClose.from(tagEndAt + 1);
        if (closing.start == none) return none;
        return emit(value, text.find('"', value), tagEndAt + 1, closing);
    });
}

// Every tag left, "<" then at least one character other than "<" and ">" then ">".
std::string removeTags(std::string_view text) {
    return replaceTags(text, [&](std::size_t at, std::string&) {
        const auto end = text.find_first_of("<>", at + 1);
        if (end == none || text[end] != '>' || end == at + 1) return none;
        return end + 1;
    });
}

std::optional<char32_t> numericEntityValue(std::string_view digits, int base) {
    std::uint64_t value = 0;
    for (const char c : digits) {
        const int digit = c <= '9' ? c - '0' : Text::asciiLowercased(c) - 'a' + 10;
        value = value * static_cast<unsigned>(base) + static_cast<unsigned>(digit);
        if (value > UINT32_MAX) return std::nullopt;
    }
    if (value == 0 || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return std::nullopt;
    return static_cast<char32_t>(value);
}

bool isHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
bool isDecimalDigit(char c) {
    return c >= '0' && c <= '9';
}

// "&#" then "x" and hexadecimal digits or decimal digits, then ";".
std::string decodeNumericEntities(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t position = 0;
    for (auto at = text.find("&#"); at != none; at = text.find("&#", position)) {
        out.append(text.substr(position, at - position));
        position = at + 1;
        out.push_back('&');
        const bool hex = at + 2 < text.size() && text[at + 2] == 'x';
        const auto digitsStart = at + (hex ? 3 : 2);
        auto digitsEnd = digitsStart;
        while (digitsEnd < text.size() &&
               (hex ? isHexDigit(text[digitsEnd]) : isDecimalDigit(text[digitsEnd])))
            ++digitsEnd;
        if (digitsEnd == digitsStart || digitsEnd >= text.size() || text[digitsEnd] != ';') continue;
        const auto value =
            numericEntityValue(text.substr(digitsStart, digitsEnd - digitsStart), hex ? 16 : 10);
        if (!value) continue;
        out.pop_back();
        out.append(Text::fromCodePoint(*value));
        position = digitsEnd + 1;
    }
    out.append(text.substr(position));
    return out;
}

std::string decodeEntities(std::string text) {
    if (text.find('&') == none) return text;
    for (const auto& [entity, character] :
         std::array<std::pair<std::string_view, std::string_view>, 6>{{{"&lt;", "<"},
                                                                       {"&gt;", ">"},
                                                                       {"&quot;", "\""},
                                                                       {"&#39;", "'"},
                                                                       {"&apos;", "'"},
                                                                       {"&nbsp;", " "}}})
        text = Text::replacingAll(text, entity, character);
    // "&amp;" last, so that an escaped entity stays an entity in the text.
    return Text::replacingAll(decodeNumericEntities(text), "&amp;", "&");
}

// Blanks and tabs before a line feed go.
std::string removeTrailingBlanks(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        if (text[at] != ' ' && text[at] != '\t') {
            out.push_back(text[at++]);
            continue;
        }
        auto runEnd = at + 1;
        while (runEnd < text.size() && (text[runEnd] == ' ' || text[runEnd] == '\t'))
            ++runEnd;
        if (runEnd >= text.size() || text[runEnd] != '\n') out.append(text.substr(at, runEnd - at));
        at = runEnd;
    }
    return out;
}

// Three or more line feeds in a row become two.
std::string limitBlankLines(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        if (text[at] != '\n') {
            out.push_back(text[at++]);
            continue;
        }
        auto runEnd = at + 1;
        while (runEnd < text.size() && text[runEnd] == '\n')
            ++runEnd;
        out.append(runEnd - at >= 3 ? 2 : runEnd - at, '\n');
        at = runEnd;
    }
    return out;
}

std::string escaped(std::string_view text, bool lineBreaks) {
    std::string out;
    out.reserve(text.size() + text.size() / 8);
    for (const char c : text) {
        switch (c) {
        case '&':
            out.append("&amp;");
            break;
        case '<':
            out.append("&lt;");
            break;
        case '>':
            out.append("&gt;");
            break;
        case '"':
            out.append("&quot;");
            break;
        case '\n':
            if (lineBreaks) {
                out.append("<br>");
                break;
            }
            [[fallthrough]];
        default:
            out.push_back(c);
        }
    }
    return out;
}

} // namespace

namespace HTMLText {

std::string sanitized(std::string_view html) {
    return removeScriptsAndStyles(Text::repairUTF8(html));
}

std::string escape(std::string_view text) {
    return escaped(Text::repairUTF8(text), false);
}

std::string fromPlainText(std::string_view text) {
    return escaped(Text::repairUTF8(text), true);
}

std::string markdown(std::string_view html) {
    auto text = removeScriptsAndStyles(Text::repairUTF8(html));
    text = replaceLineBreakTags(text);
    static constexpr std::array<std::string_view, 6> headings{"h1", "h2", "h3", "h4", "h5", "h6"};
    for (std::size_t level = 1; level <= headings.size(); ++level)
        text = replaceOpeningTags(text, headings[level - 1], "\n" + std::string(level, '#') + " ");
    text = replaceHeadingEnds(text);
    text = replaceOpeningTags(text, "li", "\n- ");
    text = replaceBlockEnds(text);
    text = replaceOpeningTags(text, "p", "\n");
    text = replaceInlineElements(text, "b", "strong", "**");
    text = replaceInlineElements(text, "i", "em", "*");
    text = replaceInlineElements(text, "code", "code", "`");
    text = replaceLinks(text);
    text = removeTags(text);
    text = decodeEntities(std::move(text));
    return Text::trimmed(limitBlankLines(removeTrailingBlanks(text)),
                         Text::Whitespace::whiteSpaceAndNewlines);
}

} // namespace HTMLText

} // namespace velmo
