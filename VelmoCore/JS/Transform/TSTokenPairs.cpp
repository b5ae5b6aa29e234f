/*
 * Builds four tables with one entry per token, each starting at -1, in three passes over the list.
 * Brackets are paired first, and a failure there returns before the angle passes, which can
 * therefore take the nesting as balanced. The two angle passes differ only in whether an "=" drops
 * the open lists, and each fills its own table.
 */
#include "JS/Transform/TSTokenPairs.h"

namespace velmo::TSStripper {

TokenPairs::TokenPairs(Index size)
    : match_(slot(size), -1), openFor_(slot(size), -1), angles_(slot(size), -1),
      anglesWithDefaults_(slot(size), -1) {}

Expected<TokenPairs, TokenPairs::Unpaired> TokenPairs::of(const TokenView& tokens) {
    TokenPairs pairs(tokens.size());
    if (auto unpaired = pairs.matchBrackets(tokens)) return unexpected(*unpaired);
    matchAngles(tokens, false, pairs.angles_);
    matchAngles(tokens, true, pairs.anglesWithDefaults_);
    return pairs;
}

std::optional<TokenPairs::Unpaired> TokenPairs::matchBrackets(const TokenView& tokens) {
    std::vector<Index> open;
    for (Index i = 0; i < tokens.size(); ++i) {
        if (tokens.isOpening(i)) {
            open.push_back(i);
        } else if (tokens.isP(i, ")") || tokens.isP(i, "]") || tokens.isP(i, "}")) {
            if (open.empty()) return Unpaired{"error.ts.bracketMismatch", i};
            match_[slot(open.back())] = i;
            openFor_[slot(i)] = open.back();
            open.pop_back();
        }
    }
    // The innermost bracket still open is the one named: for "( [" that is the "[".
    if (!open.empty()) return Unpaired{"error.ts.bracketUnclosed", open.back()};
    return std::nullopt;
}

void TokenPairs::matchAngles(const TokenView& tokens, bool allowDefaults, std::vector<Index>& ends) {
    using Kind = TokenView::Kind;
    // The open "<" of every bracket level on one stack; each level begins where `levels` says, so
    // entering a bracket costs no list of its own.
    std::vector<Index> open;
    // The 0 is the outermost level, which is never popped, so `levels.back()` always exists.
    std::vector<std::size_t> levels{0};
    for (Index k = 0; k < tokens.size(); ++k) {
        if (tokens.isKind(k, Kind::regex)) {
            open.resize(levels.back());
            continue;
        }
        // Names, numbers, strings and template tokens leave the open lists as they are.
        if (!tokens.isKind(k, Kind::punct)) continue;
        const TokenText t{tokens.raw(k)};
        if (t == "<") {
            open.push_back(k);
        } else if (t == ">") {
            if (open.size() > levels.back()) {
                // In "a < b > c" the "<" at 1 gets 4, the index after the ">" at 3.
                ends[slot(open.back())] = k + 1;
                open.pop_back();
            }
        } else if (t == "(" || t == "[" || t == "{") {
            levels.push_back(open.size());
        } else if (t == ")" || t == "]" || t == "}") {
            // Seen from inside, a closing bracket ends every open list; seen from outside, the
            // group was one step.
            if (levels.size() > 1) {
                open.resize(levels.back());
                levels.pop_back();
            }
        } else if (t == "=") {
            if (!allowDefaults) open.resize(levels.back());
        } else if (t != "," && t != "." && t != "|" && t != "&" && t != "?" && t != ":" && t != "=>" &&
                   t != "-" && t != "...") {
            // Dropped lists keep their -1. Only this level is cut back: a ";" inside "{ }" leaves
            // a "<" opened before the "{" waiting for its ">".
            open.resize(levels.back());
        }
    }
}

} // namespace velmo::TSStripper
