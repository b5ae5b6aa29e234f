#pragma once

// Cuts JavaScript and TypeScript text into a flat list of tokens, in one pass and without a
// syntax tree. Its job is to know where comments, strings, template literals and regular
// expressions begin and end, so that the source rewriters can look for keywords, brackets and
// statement ends without being fooled by text inside them. Positions are byte offsets into the
// UTF-8 text; the rewriters edit byte ranges, so a token's offsets stay valid for a whole rewrite.
//
// Any byte string is accepted as input: malformed UTF-8 is cut like any other bytes, and nested
// template literals are tracked on an explicit stack, never by recursion.

#include "Base/Expected.h"
#include "Extension/ExtensionLoadError.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace velmo {

struct ScriptToken {
    enum class Kind {
        identifier,   // identifier or keyword, "#name", a word from a backslash or a byte >= 0x80
        number,       // numeric literal
        string,       // quoted string, quotes included
        templateText, // whole template without substitutions, or its last piece from "}" to "`"
        templatePart, // template piece ending in "${": from "`" or from the "}" of the substitution
        regex,        // regular-expression literal with its flags
        punct,        // punctuator or any other single byte
    };

    Kind kind = Kind::punct;
    std::int64_t start = 0;
    std::int64_t end = 0;
    // A line break was skipped between the previous token (or the start) and this one.
    bool newlineBefore = false;

    friend bool operator==(const ScriptToken&, const ScriptToken&) = default;
};

namespace ScriptLexer {

// The tokens of `source` in text order, or the first lexical error, whose message names the line.
Expected<std::vector<ScriptToken>, ExtensionLoadError> tokenize(std::string_view source);

// The token's bytes as text, with invalid UTF-8 replaced by U+FFFD. The token must lie within
// `bytes`.
std::string text(const ScriptToken& token, std::string_view bytes);

// 1 plus the line feeds among the first min(offset, size) bytes. Only line feeds count, so a
// line number here is the line an editor shows for the author's file.
std::int64_t line(std::int64_t offset, std::string_view bytes);

// The error of the script transforms for a problem on a line: the key's text followed by the
// line number, as the "error.lineSuffix" format composes them when the error is shown.
ExtensionLoadError lineError(std::string_view key, std::int64_t line);

} // namespace ScriptLexer

} // namespace velmo
