/*
 * Checks how script text is cut into tokens, above all where a slash divides and where it opens a
 * regular expression, and how templates are split around their substitutions. The large table goes
 * through rendered, which turns the tokens or the error into one string, so a single comparison
 * covers kinds, texts and line breaks. The other tests look at byte offsets, at the line an error
 * names and at very deep nesting.
 */
#include "JS/Transform/ScriptLexer.h"

#include <gtest/gtest.h>
#include <string>

namespace velmo {

namespace {

using namespace std::string_literals;
using Kind = ScriptToken::Kind;

// The switch has no default, so a compiler can warn when a new kind is not handled here.
std::string kindName(Kind kind) {
    switch (kind) {
    case Kind::identifier:
        return "id";
    case Kind::number:
        return "num";
    case Kind::string:
        return "str";
    case Kind::templateText:
        return "tpl";
    case Kind::templatePart:
        return "part";
    case Kind::regex:
        return "re";
    case Kind::punct:
        return "p";
    }
    return "?";
}

// The tokens as "kind(text)" separated by spaces; a token after a line break is marked with "^".
std::string rendered(std::string_view source) {
    // A token holds only offsets, so its text must be cut from the same source it was made from.
    // An error becomes part of the string and shows up in a failed comparison.
    const auto tokens = ScriptLexer::tokenize(source);
    if (!tokens) return "error: " + tokens.error().description();
    std::string out;
    for (const ScriptToken& token : *tokens) {
        if (!out.empty()) out += ' ';
        if (token.newlineBefore) out += '^';
        out += kindName(token.kind) + "(" + ScriptLexer::text(token, source) + ")";
    }
    return out;
}

// What stands before a slash decides: after a value or a closing brace it divides, after =, =>,
// return or a ! that means not, it opens a regular expression. The bracket that closes an if or
// while condition is no value, unlike the one that closes a call, and after a dot the word return
// is a property like any other.
TEST(ScriptLexerTest, CutsTokens) {
    const struct {
        const char* name;
        // Some literals are split after \xA8 because the b that follows would be read as part of
        // the hex escape. The backslash in ?\?= keeps the compiler from seeing a trigraph.
        std::string source;
        const char* expected;
    } cases[] = {
        {"empty", "", ""},
        {"trivia only", " \t// note\n/* block\n */ \xC2\xA0\xEF\xBB\xBF", ""},
        {"division chain", "a / b / c", "id(a) p(/) id(b) p(/) id(c)"},
        {"regex after =", "x = /a+b/gi;", "id(x) p(=) re(/a+b/gi) p(;)"},
        {"division after call", "f(x) / 2", "id(f) p(() id(x) p()) p(/) num(2)"},
        {"regex after if condition", "if (x) /re/.test(y)",
         "id(if) p(() id(x) p()) re(/re/) p(.) id(test) p(() id(y) p())"},
        {"regex after nested while condition", "while (f(a)) /b/",
         "id(while) p(() id(f) p(() id(a) p()) p()) re(/b/)"},
        {"property named return", "a.return / 2", "id(a) p(.) id(return) p(/) num(2)"},
        {"optional property named typeof", "a?.typeof / 2", "id(a) p(?.) id(typeof) p(/) num(2)"},
        {"regex after return", "return /x/", "id(return) re(/x/)"},
        {"division after brace", "}\n/x/", "p(}) ^p(/) id(x) p(/)"},
        {"division after increment", "i++ / 2", "id(i) p(++) p(/) num(2)"},
        {"regex after arrow", "=> /x/", "p(=>) re(/x/)"},
        {"division after a non-null mark", "ms! / f", "id(ms) p(!) p(/) id(f)"},
        {"division after a chain of marks", "a()!! / f", "id(a) p(() p()) p(!) p(!) p(/) id(f)"},
        {"regex after a logical not", "x = !/a/.test(y)",
         "id(x) p(=) p(!) re(/a/) p(.) id(test) p(() id(y) p())"},
        {"regex after a not on a new line", "a\n!/b/", "id(a) ^p(!) re(/b/)"},
        {"regex after a not after a keyword", "return !/b/", "id(return) p(!) re(/b/)"},
        {"slash in character class", "/[/]x/.source", "re(/[/]x/) p(.) id(source)"},
        {"escaped slash", "/a\\/b/", "re(/a\\/b/)"},
        {"shift assignment", "a >>= 1", "id(a) p(>) p(>) p(=) num(1)"},
        {"nested generics", "A<B<C>>", "id(A) p(<) id(B) p(<) id(C) p(>) p(>)"},
        {"longest punctuators", "a ...b === c ?\?= d ** e <<= f",
         "id(a) p(...) id(b) p(===) id(c) p(?\?=) id(d) p(**) id(e) p(<<=) id(f)"},
        {"decimal exponent", "1.5e-3+x", "num(1.5e-3) p(+) id(x)"},
        {"hex ending in e", "0x1e-1", "num(0x1e) p(-) num(1)"},
        {"separators and big integer", "1_000n .5", "num(1_000n) num(.5)"},
        {"optional chain before digit", "a?.5:b", "id(a) p(?) num(.5) p(:) id(b)"},
        {"strings", "'a\\'b' \"c\\\nd\" 'e\rf'", "str('a\\'b') str(\"c\\\nd\") str('e\rf')"},
        {"private name and escape", "#x \\u0061b", "id(#x) id(\\u0061b)"},
        {"hashbang", "#!/usr/bin/env node\nx", "^id(x)"},
        {"hashbang only", "#!x", ""},
        {"two-byte letter", "\xC3\xA9 = 1", "id(\xC3\xA9) p(=) num(1)"},
        {"malformed UTF-8 is a word", "\xFF\xFE x", "id(\xEF\xBF\xBD\xEF\xBF\xBD) id(x)"},
        {"line separator is a break",
         "a \xE2\x80\xA8"
         "b",
         "id(a) ^id(b)"},
        {"line separator inside a word",
         "a\xE2\x80\xA8"
         "b",
         "id(a\xE2\x80\xA8"
         "b)"},
        {"line comment at the end", "a // end", "id(a)"},
        {"slash at the end after operand", "a /", "id(a) p(/)"},
        {"block comment over lines", "a /*\n*/ b /* */ c", "id(a) ^id(b) id(c)"},
        {"stray control byte", "a\x01", "id(a) p(\x01)"},
        {"plain template", "`a $ {b}`", "tpl(`a $ {b}`)"},
        {"template with substitutions", "`a${x}b${y}c`", "part(`a${) id(x) part(}b${) id(y) tpl(}c`)"},
        {"object literal in substitution", "`${ {a: 1} }`", "part(`${) p({) id(a) p(:) num(1) p(}) tpl(}`)"},
        {"braces in strings, comments and regex in substitution", "`${ '}' /* } */ + /}/ }`",
         "part(`${) str('}') p(+) re(/}/) tpl(}`)"},
        {"nested template", "`a${`b${c}`}d`", "part(`a${) part(`b${) id(c) tpl(}`) tpl(}d`)"},
        {"regex after template part", "`${/x/}`", "part(`${) re(/x/) tpl(}`)"},
    };
    // Closing angle brackets come out one by one, so that A<B<C>> can end two lists, while <<=
    // stays whole. In a template each piece that ends in ${ is a part and the last piece is a tpl,
    // which begins with the closing brace; braces in strings, comments, regular expressions and
    // object literals do not end a substitution.
    for (const auto& c : cases)
        EXPECT_EQ(rendered(c.source), c.expected) << c.name;
}

TEST(ScriptLexerTest, KeepsByteOffsets) {
    const std::string source = "\xC3\xA9 = 1";
    const auto tokens = ScriptLexer::tokenize(source);
    ASSERT_TRUE(tokens);
    ASSERT_EQ(tokens->size(), 3u);
    // Offsets count bytes and the end is left out: the letter takes two bytes, 0 to 2, the space
    // is byte 2, and the equals sign is 3 to 4.
    EXPECT_EQ((*tokens)[0], (ScriptToken{Kind::identifier, 0, 2, false}));
    EXPECT_EQ((*tokens)[1], (ScriptToken{Kind::punct, 3, 4, false}));
}

TEST(ScriptLexerTest, RefusesUnclosedLiteralsOnTheirLine) {
    const struct {
        const char* name;
        std::string source;
        const char* key;
        std::int64_t line;
    } cases[] = {
        {"block comment", "a\n/* open\n\n", "error.lex.blockComment", 2},
        {"string at line feed", "a\n'open\n'", "error.lex.string", 2},
        {"string at the end", "\"open\\", "error.lex.string", 1},
        {"template", "x\n`open\n${a}\n", "error.lex.template", 2},
        {"substitution", "`${a\n\n", "error.lex.templateBrace", 3},
        {"substitution with open brace", "`${ { }", "error.lex.templateBrace", 1},
        {"regex at line feed", "\n= /a\n/", "error.lex.regex", 2},
        {"slash at the start", "/", "error.lex.regex", 1},
        {"regex with open class", "x = /[/", "error.lex.regex", 1},
    };
    for (const auto& c : cases) {
        const auto tokens = ScriptLexer::tokenize(c.source);
        ASSERT_FALSE(tokens) << c.name;
        EXPECT_EQ(tokens.error(), ScriptLexer::lineError(c.key, c.line)) << c.name;
    }
}

TEST(ScriptLexerTest, CountsLinesByLineFeeds) {
    const std::string text = "a\nb\rc\xE2\x80\xA8\n";
    EXPECT_EQ(ScriptLexer::line(0, text), 1);
    EXPECT_EQ(ScriptLexer::line(2, text), 2);
    EXPECT_EQ(ScriptLexer::line(7, text), 2);
    EXPECT_EQ(ScriptLexer::line(100, text), 3);
}

TEST(ScriptLexerTest, NestsDeepTemplatesWithoutRecursion) {
    std::string source;
    // With one call per level this depth could use up the stack. Each level gives two tokens, a
    // part and a closing tpl.
    constexpr int depth = 100000;
    for (int i = 0; i < depth; ++i)
        source += "`${";
    for (int i = 0; i < depth; ++i)
        source += "}`";
    const auto tokens = ScriptLexer::tokenize(source);
    ASSERT_TRUE(tokens);
    EXPECT_EQ(tokens->size(), 2u * depth);
}

} // namespace

} // namespace velmo
