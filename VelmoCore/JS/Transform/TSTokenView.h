#pragma once

// The TypeScript stripper's reading of the lexer's tokens, asked by index: a token's kind, its
// bytes, whether a line break stands before it. The helpers take any index, not only those of
// tokens: one before the first or past the last reads as no token (empty text, no kind, no line
// break), so the stripper's parts look around a token without checking the ends first; only
// `operator[]` needs a token's index.
//
// The view neither owns nor copies: the text and the token list must outlive it and stay
// unchanged. It is a few words, copied freely; it only reads, so any thread may use it.

#include "JS/Transform/ScriptLexer.h"

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace velmo::TSStripper {

// A token's position in the list.
using Index = std::int64_t;

// The slot of token `k` in a table with one entry per token; `k` must be a token's index.
constexpr std::size_t slot(Index k) {
    return static_cast<std::size_t>(k);
}

// Token texts are compared with short words at every step: compared in place, as the words are
// mostly one or two bytes long, rather than through a call to memcmp.
[[gnu::always_inline]] inline bool sameText(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i] != b[i]) return false;
    }
    return true;
}

// A token's text as the rules compare it.
struct TokenText {
    std::string_view text;
    operator std::string_view() const { return text; }
    [[gnu::always_inline]] friend bool operator==(TokenText a, std::string_view b) {
        return sameText(a.text, b);
    }
};

class TokenView {
public:
    using Kind = ScriptToken::Kind;

    TokenView(std::string_view bytes, const std::vector<ScriptToken>& tokens)
        : bytes_(bytes), tokens_(tokens.data()), n_(static_cast<Index>(tokens.size())) {}

    std::string_view bytes() const { return bytes_; }
    Index size() const { return n_; }
    // The token at `k`, which must be a token's index.
    const ScriptToken& operator[](Index k) const { return tokens_[k]; }

    // The small helpers run several times per token: inlined by force, they cost less than
    // their calls.
    [[gnu::always_inline]] std::string_view raw(Index k) const {
        if (k < 0 || k >= n_) return {};
        const ScriptToken& token = tokens_[k];
        return {bytes_.data() + token.start, static_cast<std::size_t>(token.end - token.start)};
    }
    [[gnu::always_inline]] bool is(Index k, std::string_view word) const {
        return k >= 0 && k < n_ && sameText(raw(k), word);
    }
    [[gnu::always_inline]] bool isP(Index k, std::string_view punct) const {
        return isKind(k, Kind::punct) && sameText(raw(k), punct);
    }
    [[gnu::always_inline]] bool isKind(Index k, Kind kind) const {
        return k >= 0 && k < n_ && tokens_[k].kind == kind;
    }
    [[gnu::always_inline]] bool isId(Index k) const { return isKind(k, Kind::identifier); }
    bool newlineBefore(Index k) const { return k >= 0 && k < n_ && tokens_[k].newlineBefore; }
    [[gnu::always_inline]] bool isOpening(Index k) const { return isP(k, "(") || isP(k, "[") || isP(k, "{"); }
    // A property name: the token follows "." or "?.".
    bool afterDot(Index k) const { return k > 0 && (isP(k - 1, ".") || isP(k - 1, "?.")); }

private:
    std::string_view bytes_;
    const ScriptToken* tokens_;
    Index n_;
};

} // namespace velmo::TSStripper
