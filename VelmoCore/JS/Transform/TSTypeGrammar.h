#pragma once

// Measures TypeScript types in a token list: given the token where a type begins, where it ends.
// It reads unions and intersections, conditional types, type predicates ("x is T", "asserts x"),
// function and constructor types, prefixes such as "keyof", dotted names with type arguments,
// "typeof" and "import()" types, literals and bracketed types; a bracketed group or a list of
// type arguments is stepped over in one step through the token pairs. It writes nothing: the
// stripper blanks what it measured.
//
// Unions, conditional types, predicates and function types nest outside brackets by recursion;
// real types stay far below `maxNesting`, and deeper text is unreadable rather than allowed to
// exhaust the stack.
//
// One measure at a time: the grammar counts its nesting while it reads, so it is not shared
// between threads. The tokens and pairs must outlive it.

#include "JS/Transform/TSTokenPairs.h"
#include "JS/Transform/TSTokenView.h"

#include <optional>

namespace velmo::TSStripper {

class TypeGrammar {
public:
    static constexpr int maxNesting = 200;

    TypeGrammar(TokenView tokens, const TokenPairs& pairs) : tokens_(tokens), pairs_(pairs) {}

    // The index just after the type that begins at `i`, or nothing when no type can be read
    // there.
    std::optional<Index> skip(Index i);

private:
    std::optional<Index> skipNested(Index i);
    std::optional<Index> skipOperand(Index i);
    std::optional<Index> skipPrimary(Index i, bool& parenthesised);

    TokenView tokens_;
    const TokenPairs& pairs_;
    int nesting_ = 0;
};

} // namespace velmo::TSStripper
