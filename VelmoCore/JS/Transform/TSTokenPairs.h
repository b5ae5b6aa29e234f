#pragma once

// The pairs of a token list, found once before the TypeScript stripper's rules run, so that a
// rule steps over a bracketed group or a list of type arguments in one step instead of scanning
// it: the closing bracket of every opening one and back, and where the list that a "<" opens
// ends when it is read as type arguments or type parameters.
//
// Brackets pair by position alone, whatever their shape ("( ]" is a pair): the engine reports a
// wrong shape later with its own line. A closing bracket without an opening one, or an opening
// one left open, is an error naming that bracket.
//
// A list from a "<" ends at the ">" that closes it at the same bracket level, and ends nowhere
// when a token that no type list can hold comes first. Scanning afresh from every "<" would cost
// the square of a run such as "a < b < c < …", so the closing ">" of every "<" is found in one
// pass for the whole text, with one stack of open "<" per bracket level.
//
// The tables are values read after the pass: any thread may read them.

#include "Base/Expected.h"
#include "JS/Transform/TSTokenView.h"

#include <optional>
#include <string_view>
#include <vector>

namespace velmo::TSStripper {

class TokenPairs {
public:
    struct Unpaired {
        std::string_view
            key;  // "error.ts.bracketMismatch" for a closing bracket, else "error.ts.bracketUnclosed"
        Index at; // the bracket
    };

    static Expected<TokenPairs, Unpaired> of(const TokenView& tokens);

    // The bracket that closes the opening one at `k`, or -1 for any other index.
    [[gnu::always_inline]] Index matchOf(Index k) const {
        return k >= 0 && k < static_cast<Index>(match_.size()) ? match_[slot(k)] : -1;
    }
    // The bracket that opens the closing one at `k`, which must be a token's index; -1 when the
    // token closes nothing.
    Index openerOf(Index k) const { return openFor_[slot(k)]; }
    // The token after the ">" closing the list that the "<" at `k` opens, or nothing when `k` is
    // no such "<". Type parameters may have defaults ("<T = {}>"), type arguments not: with
    // `allowDefaults` an "=" inside the list does not end it.
    std::optional<Index> typeArgumentsEnd(Index k, bool allowDefaults) const {
        const std::vector<Index>& ends = allowDefaults ? anglesWithDefaults_ : angles_;
        if (k < 0 || k >= static_cast<Index>(ends.size()) || ends[slot(k)] < 0) return std::nullopt;
        return ends[slot(k)];
    }

private:
    explicit TokenPairs(Index size);

    std::optional<Unpaired> matchBrackets(const TokenView& tokens);
    static void matchAngles(const TokenView& tokens, bool allowDefaults, std::vector<Index>& ends);

    std::vector<Index> match_;
    std::vector<Index> openFor_;
    std::vector<Index> angles_;             // after the ">" closing each "<" as type arguments, or -1
    std::vector<Index> anglesWithDefaults_; // the same where type parameters may have defaults
};

} // namespace velmo::TSStripper
