/*
 * Splits script source into tokens in one forward pass, so that text inside strings, comments,
 * templates and regular expressions is not mistaken for code. `tokenize` drives a `Lexer`, whose
 * `run` loop alternates `skipTrivia` and `scanToken` until the text ends or a construct turns out
 * to be unclosed. The scanners move `pos_` past a token and hand its range to `add`, which also
 * keeps the notes on parentheses and "!" that `regexMayBegin` needs to tell a regular expression
 * from a division. Tokens hold byte offsets, so `text` must be given the same source.
 */
#include "JS/Transform/ScriptLexer.h"

#include "Base/Text.h"

#include <algorithm>
#include <array>
#include <optional>
#include <unordered_set>

namespace velmo {

namespace {

using Kind = ScriptToken::Kind;

bool isLetter(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool isDigit(unsigned char c) {
    return c >= '0' && c <= '9';
}

// Bytes that continue an identifier, a number or the flags of a regular expression.
bool isWordByte(unsigned char c) {
    return isLetter(c) || isDigit(c) || c == '$' || c == '_' || c == '\\' || c >= 0x80;
}

// Tried in this order; the longer forms come before their prefixes. ">" never joins another
// byte, so that the closing brackets of nested type arguments come apart one at a time.
constexpr std::array<std::string_view, 28> punctuators{
    "...", "===", "!==", "**=", "<<=", "&&=", "||=", "?\?=", "=>", "==", "!=", "<=", "&&", "||",
    "?\?", "?.",  "++",  "--",  "+=",  "-=",  "*=",  "/=",   "%=", "&=", "|=", "^=", "**", "<<",
};

// After these words a "/" begins a regular expression rather than a division.
bool isRegexKeyword(std::string_view word) {
    static const std::unordered_set<std::string_view> words{
        "return", "typeof", "instanceof", "in",   "of",    "new",   "delete",  "void",
        "throw",  "case",   "do",         "else", "yield", "await", "extends",
    };
    return words.contains(word);
}

// The ")" that closes the head of such a statement ends no operand: in "if (x) /y/.test(z)" the
// slash begins a regular expression, while in "f(x) / y" it divides.
bool isConditionKeyword(std::string_view word) {
    return word == "if" || word == "while" || word == "for" || word == "with";
}

// `key` is a view, so it must refer to text that outlives the scan, as the string literals used
// here do.
struct LexFailure {
    std::string_view key;
    std::int64_t offset;
};

// Serves a single `run`, since the position and the open templates are not reset. The source is
// held as a view and must stay valid meanwhile.
class Lexer {
public:
    explicit Lexer(std::string_view bytes) : bytes_(bytes), size_(static_cast<std::int64_t>(bytes.size())) {}

    // While `templates_` is empty, the end of the text is a normal end. While a substitution is
    // open, its closing "}" must resume template text instead of becoming a punctuator: `a${b}c`
    // gives the tokens "`a${", "b" and "}c`".
    std::optional<LexFailure> run() {
        // Real scripts run at about one token per four to six bytes; reserving once keeps the
        // list from being copied while it grows.
        tokens_.reserve(bytes_.size() / 5 + 16);
        if (bytes_.starts_with("#!")) {
            const auto lineFeed = bytes_.find('\n');
            // Stops at the line feed, not after it, so that `skipTrivia` still sees it and marks
            // the first token as following a line break.
            pos_ = lineFeed == std::string_view::npos ? size_ : static_cast<std::int64_t>(lineFeed);
        }
        while (true) {
            if (auto failure = skipTrivia()) return failure;
            if (templates_.empty()) {
                if (pos_ >= size_) return std::nullopt;
                if (auto failure = scanToken()) return failure;
                continue;
            }
            // Inside a "${ }" substitution of the innermost open template.
            if (pos_ >= size_) return LexFailure{"error.lex.templateBrace", size_};
            // Depth 0 means that no brace opened within the substitution is still open. In `${ {a:
            // 1} }` the object's braces take the depth to 1 and back to 0, so only the last "}"
            // ends the substitution.
            if (at(pos_) == '}' && templates_.back().depth == 0) {
                const std::int64_t pieceStart = pos_++;
                if (auto failure = scanTemplateText(pieceStart)) return failure;
                continue;
            }
            const auto before = tokens_.size();
            if (auto failure = scanToken()) return failure;
            if (tokens_.size() == before + 1 && tokens_.back().kind == Kind::punct &&
                tokens_.back().end - tokens_.back().start == 1) {
                const unsigned char c = at(tokens_.back().start);
                // scanToken pushes no template for a punctuator, so the innermost one is ours.
                if (c == '{') ++templates_.back().depth;
                if (c == '}') --templates_.back().depth;
            }
        }
    }

    std::vector<ScriptToken> takeTokens() { return std::move(tokens_); }

private:
    // Literals nest, as in `a${`b${c}`}`, so each open one keeps its own brace count and an inner
    // "}" cannot close the outer substitution.
    struct OpenTemplate {
        std::int64_t backQuote; // where the literal began, for the line of an error
        std::int64_t depth;     // braces open inside the current substitution
    };

    unsigned char at(std::int64_t offset) const {
        return static_cast<unsigned char>(bytes_[static_cast<std::size_t>(offset)]);
    }
    bool has(std::int64_t offset) const { return offset < size_; }
    std::string_view slice(std::int64_t start, std::int64_t end) const {
        return bytes_.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start));
    }

    void add(Kind kind, std::int64_t start, std::int64_t end) {
        tokens_.push_back({kind, start, end, sawNewline_});
        sawNewline_ = false;
        // Read before the reset, because in "a!! / b" the second "!" must know that the first was
        // a mark; `endsOperand` answers false for a "!".
        const bool afterNonNullMark = lastIsNonNullMark_;
        lastIsNonNullMark_ = false;
        if (kind != Kind::punct || end - start != 1) return;
        const unsigned char c = at(start);
        if (c == '!') {
            // A "!" right after an operand on the same line is TypeScript's non-null mark, which
            // ends an operand in turn ("a! / b" divides); anywhere else it is a logical not.
            lastIsNonNullMark_ = !tokens_.back().newlineBefore && tokens_.size() >= 2 &&
                                 (afterNonNullMark || endsOperand(tokens_.size() - 2));
            return;
        }
        if (c == '(') {
            bool afterKeyword = false;
            if (tokens_.size() >= 2) {
                const ScriptToken& previous = tokens_[tokens_.size() - 2];
                afterKeyword = previous.kind == Kind::identifier &&
                               isConditionKeyword(slice(previous.start, previous.end));
            }
            // Kept until the matching ")" comes. In "if (f(x)) /r/" the stack holds true, then
            // false; the first ")" pops false and the second pops true, so only the second one's
            // offset is recorded.
            parenIsKeyword_.push_back(afterKeyword);
        } else if (c == ')' && !parenIsKeyword_.empty()) {
            if (parenIsKeyword_.back()) keywordParenCloses_.insert(start);
            parenIsKeyword_.pop_back();
        }
    }

    // Whether the token at k ends an operand, as far as one token tells.
    bool endsOperand(std::size_t k) const {
        const ScriptToken& token = tokens_[k];
        const std::string_view text = slice(token.start, token.end);
        switch (token.kind) {
        case Kind::identifier:
            if (k >= 1 && tokens_[k - 1].kind == Kind::punct) {
                // After a dot a keyword is only a property name, so "a.of" ends an operand where a
                // bare "of" does not.
                const std::string_view before = slice(tokens_[k - 1].start, tokens_[k - 1].end);
                if (before == "." || before == "?.") return true;
            }
            return !isRegexKeyword(text);
        case Kind::number:
        case Kind::string:
        case Kind::templateText:
        case Kind::regex:
            return true;
        case Kind::templatePart:
            return false;
        case Kind::punct:
            if (text == ")") return !keywordParenCloses_.contains(token.start);
            return text == "]";
        }
        return false;
    }

    // A line break anywhere in the skipped run marks the next token, even one inside a block
    // comment; `add` clears the flag.
    std::optional<LexFailure> skipTrivia() {
        while (pos_ < size_) {
            const unsigned char c = at(pos_);
            if (c == 0x09 || c == 0x0B || c == 0x0C || c == 0x20) {
                ++pos_;
            } else if (c == 0x0A || c == 0x0D) {
                ++pos_;
                sawNewline_ = true;
            } else if (c == 0xC2 && has(pos_ + 1) && at(pos_ + 1) == 0xA0) {
                pos_ += 2;
            } else if (c == 0xE2 && has(pos_ + 2) && at(pos_ + 1) == 0x80 &&
                       (at(pos_ + 2) == 0xA8 || at(pos_ + 2) == 0xA9)) {
                pos_ += 3;
                sawNewline_ = true;
            } else if (c == 0xEF && has(pos_ + 2) && at(pos_ + 1) == 0xBB && at(pos_ + 2) == 0xBF) {
                pos_ += 3;
            } else if (c == '/' && has(pos_ + 1) && at(pos_ + 1) == '/') {
                const auto lineFeed = bytes_.find('\n', static_cast<std::size_t>(pos_));
                // The line feed is left for the next round, which records it.
                pos_ = lineFeed == std::string_view::npos ? size_ : static_cast<std::int64_t>(lineFeed);
            } else if (c == '/' && has(pos_ + 1) && at(pos_ + 1) == '*') {
                const auto close = bytes_.find("*/", static_cast<std::size_t>(pos_ + 2));
                if (close == std::string_view::npos) return LexFailure{"error.lex.blockComment", pos_};
                const auto end = static_cast<std::int64_t>(close) + 2;
                if (slice(pos_, end).find('\n') != std::string_view::npos) sawNewline_ = true;
                pos_ = end;
            } else {
                break;
            }
        }
        return std::nullopt;
    }

    // Needs `pos_` inside the text, which `run` checks first. The order of the tests matters: ".5"
    // must be tried as a number before "." is taken as a punctuator, and a "/" reaches
    // `scanPunctuator` only when no regular expression may begin there.
    std::optional<LexFailure> scanToken() {
        const std::int64_t start = pos_;
        const unsigned char c = at(pos_);
        if (isLetter(c) || c == '$' || c == '_' || c == '#' || c == '\\' || c >= 0x80) {
            ++pos_;
            while (has(pos_) && isWordByte(at(pos_)))
                ++pos_;
            add(Kind::identifier, start, pos_);
        } else if (isDigit(c) || (c == '.' && has(pos_ + 1) && isDigit(at(pos_ + 1)))) {
            scanNumber();
        } else if (c == '"' || c == '\'') {
            return scanString(c);
        } else if (c == '`') {
            // Pushed before scanning, since `scanTemplateText` pops this entry at the closing
            // back-quote and reads its offset on failure.
            templates_.push_back({pos_, 0});
            ++pos_;
            return scanTemplateText(start);
        } else if (c == '/' && regexMayBegin()) {
            return scanRegex();
        } else {
            scanPunctuator();
        }
        return std::nullopt;
    }

    void scanNumber() {
        const std::int64_t start = pos_;
        const bool hex = at(pos_) == '0' && has(pos_ + 1) && (at(pos_ + 1) == 'x' || at(pos_ + 1) == 'X');
        while (has(pos_)) {
            const unsigned char c = at(pos_);
            if (!isWordByte(c) && c != '.') break;
            ++pos_;
            // A sign belongs to the number only after a decimal exponent: "1e+5" is one token, but
            // "0x1e+5" is "0x1e", "+" and "5".
            if (!hex && (c == 'e' || c == 'E') && has(pos_) && (at(pos_) == '+' || at(pos_) == '-')) ++pos_;
        }
        add(Kind::number, start, pos_);
    }

    std::optional<LexFailure> scanString(unsigned char quote) {
        const std::int64_t start = pos_++;
        while (true) {
            if (!has(pos_) || at(pos_) == '\n') return LexFailure{"error.lex.string", start};
            const unsigned char c = at(pos_);
            if (c == '\\') {
                // Passes over the escaped byte unseen, so an escaped quote does not close the
                // string and an escaped line feed is not an error. At the end of the text this can
                // step beyond `size_`, which the `has` test of the next round catches.
                pos_ += 2;
            } else {
                ++pos_;
                if (c == quote) break;
            }
        }
        add(Kind::string, start, pos_);
        return std::nullopt;
    }

    // Scans template text from the position up to "${" (leaving the template open for its
    // substitution) or to the closing back-quote (closing it). The piece began at `pieceStart`.
    std::optional<LexFailure> scanTemplateText(std::int64_t pieceStart) {
        while (has(pos_)) {
            const unsigned char c = at(pos_);
            if (c == '\\') {
                pos_ += 2;
            } else if (c == '$' && has(pos_ + 1) && at(pos_ + 1) == '{') {
                // Both bytes of "${" go into the piece, so this brace never reaches the depth
                // count in `run`.
                pos_ += 2;
                add(Kind::templatePart, pieceStart, pos_);
                return std::nullopt;
            } else if (c == '`') {
                ++pos_;
                add(Kind::templateText, pieceStart, pos_);
                templates_.pop_back();
                return std::nullopt;
            } else {
                ++pos_;
            }
        }
        return LexFailure{"error.lex.template", templates_.back().backQuote};
    }

    // Judges a "/" by the tokens just before it: after an operand it divides, and where an operand
    // is still expected it begins a regular expression. The start of the text and the start of a
    // substitution both expect one.
    bool regexMayBegin() const {
        if (tokens_.empty()) return true;
        const ScriptToken& last = tokens_.back();
        const std::string_view text = slice(last.start, last.end);
        switch (last.kind) {
        case Kind::identifier:
            if (tokens_.size() >= 2) {
                const ScriptToken& before = tokens_[tokens_.size() - 2];
                if (before.kind == Kind::punct) {
                    const std::string_view beforeText = slice(before.start, before.end);
                    if (beforeText == "." || beforeText == "?.") return false;
                }
            }
            return isRegexKeyword(text);
        case Kind::templatePart:
            return true;
        case Kind::number:
        case Kind::string:
        case Kind::templateText:
        case Kind::regex:
            return false;
        case Kind::punct:
            if (text == ")") return keywordParenCloses_.contains(last.start);
            if (text == "!") return !lastIsNonNullMark_;
            return text != "]" && text != "}" && text != "++" && text != "--";
        }
        return false;
    }

    std::optional<LexFailure> scanRegex() {
        const std::int64_t start = pos_++;
        // Inside a class a "/" is an ordinary character, so "/[/]/g" is one token.
        bool inClass = false;
        while (true) {
            if (!has(pos_) || at(pos_) == '\n') return LexFailure{"error.lex.regex", start};
            const unsigned char c = at(pos_);
            if (c == '\\') {
                pos_ += 2;
                continue;
            }
            ++pos_;
            if (c == '[')
                inClass = true;
            else if (c == ']')
                inClass = false;
            else if (c == '/' && !inClass)
                break;
        }
        while (has(pos_) && isWordByte(at(pos_)))
            ++pos_;
        add(Kind::regex, start, pos_);
        return std::nullopt;
    }

    void scanPunctuator() {
        const std::int64_t start = pos_;
        // Stands when no listed form matches, so at least one byte is consumed and the scan moves
        // on. For ">>=" the tokens are ">", ">" and "=".
        std::int64_t length = 1;
        if (at(pos_) != '>') {
            const std::string_view rest = bytes_.substr(static_cast<std::size_t>(pos_));
            for (const std::string_view p : punctuators) {
                if (p.front() != rest.front() || !rest.starts_with(p)) continue;
                // "a ?.5 : b" is a conditional whose second operand is the number ".5".
                if (p == "?." && rest.size() > 2 && isDigit(static_cast<unsigned char>(rest[2]))) continue;
                length = static_cast<std::int64_t>(p.size());
                break;
            }
        }
        pos_ += length;
        add(Kind::punct, start, pos_);
    }

    std::string_view bytes_;
    std::int64_t size_;
    std::int64_t pos_ = 0;
    std::vector<ScriptToken> tokens_;
    bool sawNewline_ = false;
    // One flag for each "(" still open, innermost last: whether a condition keyword stood before
    // it.
    std::vector<bool> parenIsKeyword_;
    // Start offsets of the ")" that close such heads.
    std::unordered_set<std::int64_t> keywordParenCloses_;
    bool lastIsNonNullMark_ = false; // the last token added is a "!" that follows an operand
    std::vector<OpenTemplate> templates_;
};

} // namespace

namespace ScriptLexer {

Expected<std::vector<ScriptToken>, ExtensionLoadError> tokenize(std::string_view source) {
    Lexer lexer(source);
    if (const auto failure = lexer.run())
        return unexpected(lineError(failure->key, line(failure->offset, source)));
    return lexer.takeTokens();
}

std::string text(const ScriptToken& token, std::string_view bytes) {
    return Text::repairUTF8(bytes.substr(static_cast<std::size_t>(token.start),
                                         static_cast<std::size_t>(token.end - token.start)));
}

std::int64_t line(std::int64_t offset, std::string_view bytes) {
    const auto count = std::min(static_cast<std::size_t>(offset), bytes.size());
    return 1 + static_cast<std::int64_t>(
                   std::count(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(count), '\n'));
}

ExtensionLoadError lineError(std::string_view key, std::int64_t line) {
    return ExtensionLoadError::invalid("error.lineSuffix", {NestedKey{std::string(key), {}}, line});
}

} // namespace ScriptLexer

} // namespace velmo
