/*
 * Finds the end of a type by recursive descent, each step giving the index after what it read, or
 * nothing. `skipNested` reads operands joined by "|" or "&" and then a conditional tail;
 * `skipOperand` puts prefixes, array suffixes, predicates and arrow results around one
 * `skipPrimary`. Nested types re-enter through `skip`, so its depth count covers the whole
 * recursion, while bracketed groups are jumped without a look inside.
 */
#include "JS/Transform/TSTypeGrammar.h"

#include <string_view>
#include <unordered_set>

namespace velmo::TSStripper {

std::optional<Index> TypeGrammar::skip(Index i) {
    if (nesting_ >= maxNesting) return std::nullopt;
    ++nesting_;
    const auto end = skipNested(i);
    // Reached on success and failure alike, so a failed measure leaves the count as it was and the
    // grammar can be used again.
    --nesting_;
    return end;
}

std::optional<Index> TypeGrammar::skipNested(Index i) {
    const TokenView& t = tokens_;
    // One leading "|" or "&" may stand before the first member, as in unions written one member
    // per line.
    if (t.isP(i, "|") || t.isP(i, "&")) ++i;
    auto e = skipOperand(i);
    if (!e) return std::nullopt;
    while (*e < t.size() && (t.isP(*e, "|") || t.isP(*e, "&"))) {
        e = skipOperand(*e + 1);
        if (!e) return std::nullopt;
        if (*e >= t.size()) return e;
    }
    // In "A extends B ? C : D" with A at 0, the three calls of `skip` return 3, 5 and 7, and 7 is
    // the end.
    if (t.is(*e, "extends") && !t.newlineBefore(*e)) {
        // A conditional type. One whose parts cannot be measured is no type at all: ending the
        // type before "extends" would leave the rest of it in the JavaScript.
        const auto c = skip(*e + 1);
        if (!c || !t.isP(*c, "?")) return std::nullopt;
        const auto d = skip(*c + 1);
        if (!d || !t.isP(*d, ":")) return std::nullopt;
        return skip(*d + 1);
    }
    return e;
}

std::optional<Index> TypeGrammar::skipOperand(Index i) {
    const TokenView& t = tokens_;
    static const std::unordered_set<std::string_view> prefixes{"keyof", "readonly", "unique", "infer",
                                                               "asserts"};
    // The word is a prefix only if something that can begin an operand follows; in "keyof | A" it
    // is read as a plain type name.
    while (i + 1 < t.size() && prefixes.contains(t.raw(i)) &&
           (!t.isKind(i + 1, TokenView::Kind::punct) || t.isP(i + 1, "(") || t.isP(i + 1, "[") ||
            t.isP(i + 1, "{")))
        ++i;
    bool parenthesised = false;
    auto primary = skipPrimary(i, parenthesised);
    if (!primary) return std::nullopt;
    Index r = *primary;
    // Takes array and index suffixes alike: "T[][]" from 0 ends at 5. A "[" on a new line is left
    // out of the type.
    while (r < t.size() && t.isP(r, "[") && !t.newlineBefore(r) && pairs_.matchOf(r) >= 0)
        r = pairs_.matchOf(r) + 1;
    if (r < t.size() && t.is(r, "is") && !t.newlineBefore(r)) {
        if (const auto q = skip(r + 1)) r = *q;
    }
    // The arrow belongs to the type only after a parameter list. In "(x): T => x" the type ends at
    // T, and the "=>" stays for the JavaScript arrow function.
    if (parenthesised && t.isP(r, "=>")) return skip(r + 1);
    return r;
}

std::optional<Index> TypeGrammar::skipPrimary(Index i, bool& parenthesised) {
    using Kind = TokenView::Kind;
    const TokenView& t = tokens_;
    parenthesised = false;
    if (i < 0 || i >= t.size()) return std::nullopt;
    switch (t[i].kind) {
    case Kind::identifier: {
        Index r = i + 1;
        if (t.raw(i) == "new") {
            if (t.isP(r, "<")) {
                if (const auto q = pairs_.typeArgumentsEnd(r, true)) r = *q;
            }
            if (t.isP(r, "(") && pairs_.matchOf(r) >= 0) {
                parenthesised = true;
                return pairs_.matchOf(r) + 1;
            }
            return std::nullopt;
        }
        if (t.raw(i) == "typeof") {
            if (!t.isId(i + 1)) return std::nullopt;
            r = i + 2;
        } else if (t.raw(i) == "import") {
            if (t.isP(r, "(") && pairs_.matchOf(r) >= 0) r = pairs_.matchOf(r) + 1;
        }
        while (r + 1 < t.size() && t.isP(r, ".") && t.isId(r + 1))
            r += 2;
        if (t.isP(r, "<") && !t.newlineBefore(r)) {
            if (const auto q = pairs_.typeArgumentsEnd(r, false)) r = *q;
        }
        return r;
    }
    case Kind::number:
    case Kind::string:
    case Kind::templateText:
        return i + 1;
    case Kind::templatePart:
    case Kind::regex:
        return std::nullopt;
    case Kind::punct:
        // A negative literal such as "-1" is two tokens.
        if (t.isP(i, "-") && t.isKind(i + 1, Kind::number)) return i + 2;
        if ((t.isP(i, "{") || t.isP(i, "[")) && pairs_.matchOf(i) >= 0) return pairs_.matchOf(i) + 1;
        if (t.isP(i, "(") && pairs_.matchOf(i) >= 0) {
            parenthesised = true;
            return pairs_.matchOf(i) + 1;
        }
        // A generic function type: the list must be followed directly by "(", and `skipOperand`
        // then reads the "=>" and the result.
        if (t.isP(i, "<")) {
            const auto q = pairs_.typeArgumentsEnd(i, true);
            if (q && t.isP(*q, "(") && pairs_.matchOf(*q) >= 0) {
                parenthesised = true;
                return pairs_.matchOf(*q) + 1;
            }
        }
        return std::nullopt;
    }
    return std::nullopt;
}

} // namespace velmo::TSStripper
