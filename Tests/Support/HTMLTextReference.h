/*
 * Turns HTML into Markdown by running an ordered list of regular expression replacements, each
 * over the result of the one before, then decoding entities and tidying blank space. The order of
 * the steps is part of the result, since later patterns rely on what earlier ones removed or left.
 * A step that fails ends the whole conversion with nothing, never with half-converted text.
 * Removing scripts and styles is also offered alone, with the same pattern.
 */
#pragma once

// The HTML-to-Markdown conversion written the slow, obvious way: each step one regular expression
// replaced over the whole text. The product's linear scanners must agree with it on every input
// (tests and the fuzzer compare them); it backtracks, so it is only fed small texts.

#include "Base/Regex.h"
#include "Base/Text.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace velmo::HTMLTextReference {

// Nothing when ICU gives up on a step (its backtracking stack), so the caller cannot compare.
inline std::optional<std::string> replaceAll(std::string text, const char* pattern, const char* replacement) {
    const auto regex = Regex::make(pattern);
    if (!regex) return std::nullopt;
    auto replaced = regex->replacingAll(text, replacement);
    if (!replaced) return std::nullopt;
    return std::move(*replaced);
}

// Copies the text between matches and puts the decoded character in place of each match. The work
// is done in UTF-16 because the match ranges index the UTF-16 text. For "&#x41;" the group is
// "x41", the value 4 * 16 + 1 = 65, and the output "A".
inline std::string decodeNumericEntities(const std::string& text) {
    static const auto entity = Regex::make("&#(x[0-9a-fA-F]+|[0-9]+);");
    const auto utf16 = Text::toUTF16(text);
    std::u16string out;
    std::size_t copied = 0;
    for (const auto& match : entity->matches(text)) {
        const auto range = match.range();
        out.append(utf16, copied, range.location - copied);
        copied = range.end();
        const auto& group = *match.texts[1];
        const bool hex = group.front() == 'x';
        std::uint64_t value = 0;
        bool fits = true;
        for (const char c : std::string_view(group).substr(hex ? 1 : 0)) {
            value = value * (hex ? 16 : 10) +
                    static_cast<std::uint64_t>(std::stoi(std::string(1, c), nullptr, 16));
            // Once false this stays false, so a long run of digits that later wraps around 64 bits
            // cannot pass as a small value.
            fits = fits && value <= UINT32_MAX;
        }
        // Zero, surrogates and values above 0x10FFFF are no characters to write, so such an entity
        // stays as it was spelled: "&#0;" comes out as "&#0;".
        if (fits && value >= 1 && value <= 0x10FFFF && (value < 0xD800 || value > 0xDFFF))
            out.append(Text::toUTF16(Text::fromCodePoint(static_cast<char32_t>(value))));
        else
            out.append(utf16, range.location, range.length);
    }
    out.append(utf16, copied);
    return Text::fromUTF16(out);
}

// The closing tag must repeat the opening name, so a "</style>" inside a script does not end it.
// An element that is never closed stays in the text.
inline std::optional<std::string> sanitized(std::string_view html) {
    return replaceAll(Text::repairUTF8(html), "(?is)<(script|style)\\b.*?</\\1\\s*>", "");
}

inline std::optional<std::string> markdown(std::string_view html) {
    // Scripts go first, or their contents would survive as text; the pattern for any tag goes
    // last, or it would delete tags not yet translated. The \b keeps "<b" from matching "<br>" or
    // "<body>". "<h2>Hi</h2>" becomes "\n## Hi\n\n" here and "## Hi" after trimming.
    static const std::vector<std::pair<const char*, const char*>> steps{
        {"(?is)<(script|style)\\b.*?</\\1\\s*>", ""},
        {"(?i)<br\\s*/?>", "\n"},
        {"(?i)<h1\\b[^>]*>", "\n# "},
        {"(?i)<h2\\b[^>]*>", "\n## "},
        {"(?i)<h3\\b[^>]*>", "\n### "},
        {"(?i)<h4\\b[^>]*>", "\n#### "},
        {"(?i)<h5\\b[^>]*>", "\n##### "},
        {"(?i)<h6\\b[^>]*>", "\n###### "},
        {"(?i)</h[1-6]>", "\n\n"},
        {"(?i)<li\\b[^>]*>", "\n- "},
        {"(?i)</(p|div|ul|ol|blockquote|tr)>", "\n"},
        {"(?i)<p\\b[^>]*>", "\n"},
        {"(?is)<(b|strong)\\b[^>]*>(.*?)</\\1>", "**$2**"},
        {"(?is)<(i|em)\\b[^>]*>(.*?)</\\1>", "*$2*"},
        {"(?is)<code\\b[^>]*>(.*?)</code>", "`$1`"},
        {"(?is)<a\\b[^>]*href=\"([^\"]*)\"[^>]*>(.*?)</a>", "[$2]($1)"},
        {"(?s)<[^<>]+>", ""},
    };
    std::optional<std::string> text = Text::repairUTF8(html);
    for (const auto& [pattern, replacement] : steps) {
        text = replaceAll(std::move(*text), pattern, replacement);
        if (!text) return std::nullopt;
    }
    // Entities are decoded after the tags are gone, so "&lt;b&gt;" ends as a literal "<b>" and is
    // not stripped.
    if (text->find('&') != std::string::npos) {
        for (const auto& [entity, character] :
             std::vector<std::pair<const char*, const char*>>{{"&lt;", "<"},
                                                              {"&gt;", ">"},
                                                              {"&quot;", "\""},
                                                              {"&#39;", "'"},
                                                              {"&apos;", "'"},
                                                              {"&nbsp;", " "}})
            text = Text::replacingAll(*text, entity, character);
        // "&amp;" comes last so that "&amp;lt;" gives "&lt;" and is not decoded a second time to
        // "<".
        text = Text::replacingAll(decodeNumericEntities(*text), "&amp;", "&");
    }
    // Blanks before a newline go first, so that lines holding only spaces count as empty when runs
    // of newlines are cut to two: "a\n \n\nb" becomes "a\n\n\nb", then "a\n\nb".
    text = replaceAll(std::move(*text), "[ \\t]+\\n", "\n");
    if (text) text = replaceAll(std::move(*text), "\\n{3,}", "\n\n");
    if (!text) return std::nullopt;
    return Text::trimmed(*text, Text::Whitespace::whiteSpaceAndNewlines);
}

} // namespace velmo::HTMLTextReference
