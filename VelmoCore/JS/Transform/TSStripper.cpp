#include "JS/Transform/TSStripper.h"

#include "Base/Text.h"
#include "JS/Transform/ScriptEdits.h"
#include "JS/Transform/ScriptLexer.h"

#include <algorithm>
#include <optional>
#include <unordered_set>
#include <vector>

namespace velmo::TSStripper {

namespace {

using Kind = ScriptToken::Kind;
using Index = std::int64_t;

// A rule that fails returns this index after recording why.
constexpr Index failed = -1;

// Unions, conditional types, predicates and function types nest outside brackets by recursion
// in the type grammar; real types stay far below this, and deeper text is refused as unreadable
// rather than allowed to exhaust the stack.
constexpr int maxTypeNesting = 200;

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

bool isOneOf(std::string_view word, const std::unordered_set<std::string_view>& words) {
    return words.contains(word);
}

// Words after which no operand has ended, so that "<", "!", "as" and "{" read differently.
const std::unordered_set<std::string_view>& nonOperandWords() {
    static const std::unordered_set<std::string_view> words{
        "return",  "typeof", "instanceof", "in",        "of",    "new",       "delete",  "void",   "throw",
        "case",    "do",     "else",       "yield",     "await", "extends",   "const",   "let",    "var",
        "if",      "for",    "while",      "switch",    "catch", "function",  "class",   "import", "export",
        "default", "from",   "as",         "satisfies", "type",  "interface", "declare", "async",
    };
    return words;
}

// Words after which a "{" opens an object literal rather than a block.
const std::unordered_set<std::string_view>& objectBraceWords() {
    static const std::unordered_set<std::string_view> words{
        "return", "typeof", "in",      "of",    "yield", "await", "void",       "delete",
        "throw",  "new",    "default", "const", "let",   "var",   "instanceof",
    };
    return words;
}

struct Failure {
    std::string key;
    ErrorArg feature; // for "error.ts.unsupported": the construct's name, fixed or localised
    Index at;         // token index, clamped to the last token
};

class Stripper {
public:
    Stripper(std::string_view bytes, const std::vector<ScriptToken>& tokens)
        : bytes_(bytes), tokens_(tokens), n_(static_cast<Index>(tokens.size())), match_(tokens.size(), -1),
          openFor_(tokens.size(), -1), jump_(tokens.size(), -1), paramParens_(tokens.size(), -1),
          classBraces_(tokens.size(), false), classesRead_(tokens.size(), false),
          conditionalColons_(tokens.size(), false), blankedBefore_(tokens.size() + 1, -1) {
        frames_.push_back({FrameKind::block, -1});
    }

    bool run() {
        if (!matchBrackets()) return false;
        matchAngles(false, angles_);
        matchAngles(true, anglesWithDefaults_);
        Index i = 0;
        while (i < n_) {
            if (jump_[u(i)] >= 0) {
                i = jump_[u(i)];
                continue;
            }
            i = step(i);
            if (i == failed) return false;
        }
        return true;
    }

    const ScriptEdits& edits() const { return edits_; }
    const Failure& failure() const { return *failure_; }
    std::int64_t failureLine() const {
        const Index at = std::clamp<Index>(failure_->at, 0, n_ - 1);
        return ScriptLexer::line(tokens_[u(at)].start, bytes_);
    }

private:
    enum class FrameKind { block, object, classBody, params, parens, bracket };
    struct Frame {
        FrameKind kind;
        Index open;
        bool expectBinding = false;
        bool memberStart = false;
        int ternaries = 0;
    };

    static std::size_t u(Index i) { return static_cast<std::size_t>(i); }

    // --- Tokens -----------------------------------------------------------------------------

    // The small token helpers run several times per token: inlined by force, they cost less than
    // their calls.
    [[gnu::always_inline]] std::string_view raw(Index k) const {
        if (k < 0 || k >= n_) return {};
        const ScriptToken& token = tokens_[u(k)];
        return {bytes_.data() + token.start, u(token.end - token.start)};
    }
    [[gnu::always_inline]] bool is(Index k, std::string_view word) const {
        return k >= 0 && k < n_ && sameText(raw(k), word);
    }
    [[gnu::always_inline]] bool isP(Index k, std::string_view punct) const {
        return isKind(k, Kind::punct) && sameText(raw(k), punct);
    }
    [[gnu::always_inline]] bool isKind(Index k, Kind kind) const {
        return k >= 0 && k < n_ && tokens_[u(k)].kind == kind;
    }
    [[gnu::always_inline]] bool isId(Index k) const { return isKind(k, Kind::identifier); }
    bool newlineBefore(Index k) const { return k >= 0 && k < n_ && tokens_[u(k)].newlineBefore; }
    [[gnu::always_inline]] bool isOpening(Index k) const { return isP(k, "(") || isP(k, "[") || isP(k, "{"); }
    [[gnu::always_inline]] Index matchOf(Index k) const { return k >= 0 && k < n_ ? match_[u(k)] : -1; }
    bool afterDot(Index k) const { return k > 0 && (isP(k - 1, ".") || isP(k - 1, "?.")); }

    // --- Failures ---------------------------------------------------------------------------

    Index fail(std::string key, Index at, ErrorArg feature = {}) {
        failure_ = Failure{std::move(key), std::move(feature), at};
        return failed;
    }
    Index typeUnparseable(Index at) { return fail("error.ts.typeUnparseable", at); }
    Index unsupported(ErrorArg feature, Index at) {
        return fail("error.ts.unsupported", at, std::move(feature));
    }
    Index unsupportedLocalised(std::string_view featureKey, Index at) {
        return unsupported(NestedKey{std::string(featureKey), {}}, at);
    }

    // --- State helpers ----------------------------------------------------------------------

    bool matchBrackets() {
        std::vector<Index> open;
        for (Index i = 0; i < n_; ++i) {
            if (isOpening(i)) {
                open.push_back(i);
            } else if (isP(i, ")") || isP(i, "]") || isP(i, "}")) {
                if (open.empty()) {
                    fail("error.ts.bracketMismatch", i);
                    return false;
                }
                match_[u(open.back())] = i;
                openFor_[u(i)] = open.back();
                open.pop_back();
            }
        }
        if (!open.empty()) {
            fail("error.ts.bracketUnclosed", open.back());
            return false;
        }
        return true;
    }

    void blankTokens(Index i, Index j) {
        if (i >= j || j > n_) return;
        edits_.blank(tokens_[u(i)].start, tokens_[u(j - 1)].end, bytes_);
        Index& before = blankedBefore_[u(j)];
        before = before < 0 ? i : std::min(before, i);
    }
    void blankOne(Index k) {
        blankTokens(k, k + 1);
        jump_[u(k)] = k + 1;
    }

    // Runs of blanked tokens can chain (a "!" after a "!" after a "!"); each chain is shortened
    // to its start once walked, so that looking back stays linear over the whole text.
    Index realPrevious(Index i) {
        Index h = i;
        while (h >= 0 && blankedBefore_[u(h)] >= 0)
            h = blankedBefore_[u(h)];
        for (Index k = i; k != h;) {
            const Index next = blankedBefore_[u(k)];
            blankedBefore_[u(k)] = h;
            k = next;
        }
        return h;
    }

    bool endsOperand(Index k) {
        if (k < 0 || k >= n_) return false;
        switch (tokens_[u(k)].kind) {
        case Kind::identifier:
            // "type" is a plain name unless a type alias begins with it.
            if (raw(k) == "type") return !isTypeAlias(k);
            return !isOneOf(raw(k), nonOperandWords()) || afterDot(k);
        case Kind::number:
        case Kind::string:
        case Kind::templateText:
        case Kind::regex:
            return true;
        case Kind::templatePart:
            return false;
        case Kind::punct:
            // A "!" left standing is a logical not, which ends nothing (a non-null mark is
            // blanked, and looking back passes over it). "++" and "--" end an operand when they
            // are postfix: on the line of an operand that is not itself an update.
            if (isP(k, "++") || isP(k, "--")) {
                const Index p = realPrevious(k) - 1;
                return !newlineBefore(k) && !isP(p, "++") && !isP(p, "--") && endsOperand(p);
            }
            return isP(k, ")") || isP(k, "]") || isP(k, "}");
        }
        return false;
    }

    // --- Type grammar -----------------------------------------------------------------------

    std::optional<Index> skipType(Index i) {
        if (typeNesting_ >= maxTypeNesting) return std::nullopt;
        ++typeNesting_;
        const auto end = skipTypeNested(i);
        --typeNesting_;
        return end;
    }

    std::optional<Index> skipTypeNested(Index i) {
        if (isP(i, "|") || isP(i, "&")) ++i;
        auto e = skipTypeOperand(i);
        if (!e) return std::nullopt;
        while (*e < n_ && (isP(*e, "|") || isP(*e, "&"))) {
            e = skipTypeOperand(*e + 1);
            if (!e) return std::nullopt;
            if (*e >= n_) return e;
        }
        if (is(*e, "extends") && !newlineBefore(*e)) {
            // A conditional type. One whose parts cannot be measured is no type at all: ending
            // the type before "extends" would leave the rest of it in the JavaScript.
            const auto c = skipType(*e + 1);
            if (!c || !isP(*c, "?")) return std::nullopt;
            const auto d = skipType(*c + 1);
            if (!d || !isP(*d, ":")) return std::nullopt;
            return skipType(*d + 1);
        }
        return e;
    }

    std::optional<Index> skipTypeOperand(Index i) {
        static const std::unordered_set<std::string_view> prefixes{"keyof", "readonly", "unique", "infer",
                                                                   "asserts"};
        while (i + 1 < n_ && isOneOf(raw(i), prefixes) &&
               (!isKind(i + 1, Kind::punct) || isP(i + 1, "(") || isP(i + 1, "[") || isP(i + 1, "{")))
            ++i;
        bool parenthesised = false;
        auto primary = skipTypePrimary(i, parenthesised);
        if (!primary) return std::nullopt;
        Index r = *primary;
        while (r < n_ && isP(r, "[") && !newlineBefore(r) && matchOf(r) >= 0)
            r = matchOf(r) + 1;
        if (r < n_ && is(r, "is") && !newlineBefore(r)) {
            if (const auto q = skipType(r + 1)) r = *q;
        }
        if (parenthesised && isP(r, "=>")) return skipType(r + 1);
        return r;
    }

    std::optional<Index> skipTypePrimary(Index i, bool& parenthesised) {
        parenthesised = false;
        if (i < 0 || i >= n_) return std::nullopt;
        switch (tokens_[u(i)].kind) {
        case Kind::identifier: {
            Index r = i + 1;
            if (raw(i) == "new") {
                if (isP(r, "<")) {
                    if (const auto q = skipTypeArguments(r, true)) r = *q;
                }
                if (isP(r, "(") && matchOf(r) >= 0) {
                    parenthesised = true;
                    return matchOf(r) + 1;
                }
                return std::nullopt;
            }
            if (raw(i) == "typeof") {
                if (!isId(i + 1)) return std::nullopt;
                r = i + 2;
            } else if (raw(i) == "import") {
                if (isP(r, "(") && matchOf(r) >= 0) r = matchOf(r) + 1;
            }
            while (r + 1 < n_ && isP(r, ".") && isId(r + 1))
                r += 2;
            if (isP(r, "<") && !newlineBefore(r)) {
                if (const auto q = skipTypeArguments(r, false)) r = *q;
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
            if (isP(i, "-") && isKind(i + 1, Kind::number)) return i + 2;
            if ((isP(i, "{") || isP(i, "[")) && matchOf(i) >= 0) return matchOf(i) + 1;
            if (isP(i, "(") && matchOf(i) >= 0) {
                parenthesised = true;
                return matchOf(i) + 1;
            }
            if (isP(i, "<")) {
                const auto q = skipTypeArguments(i, true);
                if (q && isP(*q, "(") && matchOf(*q) >= 0) {
                    parenthesised = true;
                    return matchOf(*q) + 1;
                }
            }
            return std::nullopt;
        }
        return std::nullopt;
    }

    // A list scan from a "<" ends at the ">" that closes it at the same bracket level, and
    // fails at any token a list cannot hold first. Scanning afresh from every "<" would cost the
    // square of a run such as "a < b < c < …", so the closing ">" of every "<" is found once for
    // the whole text, with one stack of open "<" per bracket level.
    void matchAngles(bool allowDefaults, std::vector<Index>& closes) const {
        closes.assign(u(n_), -1);
        // The open "<" of every bracket level on one stack; each level begins where `levels`
        // says, so entering a bracket costs no list of its own.
        std::vector<Index> open;
        std::vector<std::size_t> levels{0};
        for (Index k = 0; k < n_; ++k) {
            if (isKind(k, Kind::regex)) {
                open.resize(levels.back());
                continue;
            }
            if (!isKind(k, Kind::punct)) continue;
            const TokenText t{raw(k)};
            if (t == "<") {
                open.push_back(k);
            } else if (t == ">") {
                if (open.size() > levels.back()) {
                    closes[u(open.back())] = k + 1;
                    open.pop_back();
                }
            } else if (t == "(" || t == "[" || t == "{") {
                levels.push_back(open.size());
            } else if (t == ")" || t == "]" || t == "}") {
                // Seen from inside, a closing bracket ends every open list; seen from outside,
                // the group was one step.
                if (levels.size() > 1) {
                    open.resize(levels.back());
                    levels.pop_back();
                }
            } else if (t == "=") {
                if (!allowDefaults) open.resize(levels.back());
            } else if (t != "," && t != "." && t != "|" && t != "&" && t != "?" && t != ":" && t != "=>" &&
                       t != "-" && t != "...") {
                open.resize(levels.back());
            }
        }
    }

    std::optional<Index> skipTypeArguments(Index i, bool allowDefaults) const {
        if (!isP(i, "<")) return std::nullopt;
        const Index end = (allowDefaults ? anglesWithDefaults_ : angles_)[u(i)];
        if (end < 0) return std::nullopt;
        return end;
    }

    Index statementEnd(Index first) const {
        if (first >= n_) return first;
        Index j = first;
        while (true) {
            if (isP(j, ";")) return j + 1;
            if (isP(j, "}")) return j;
            if (j > first && newlineBefore(j)) return j;
            j = isOpening(j) && matchOf(j) >= 0 ? matchOf(j) + 1 : j + 1;
            if (j >= n_) return j;
        }
    }

    // --- Main loop --------------------------------------------------------------------------

    Index step(Index i) {
        Frame& frame = frames_.back();
        const ScriptToken& token = tokens_[u(i)];
        // A member rule may send the loop back to the member's first token (a computed name is
        // walked by the main loop); that visit must not start the member again.
        if (token.newlineBefore && frame.kind == FrameKind::classBody && i != lineStartSeen_) {
            frame.memberStart = true;
            lineStartSeen_ = i;
        }
        if (frame.kind == FrameKind::params && frame.expectBinding && !isP(i, ")")) return bindParameter(i);
        if ((frame.kind == FrameKind::object || frame.kind == FrameKind::classBody) && frame.memberStart &&
            !isP(i, "}") && !isP(i, ";") && !isP(i, ","))
            return startMember(i);
        if (token.kind == Kind::identifier) return identifierRules(i);
        if (token.kind == Kind::punct) return punctuationRules(i);
        return i + 1;
    }

    Index punctuationRules(Index i) {
        Frame& frame = frames_.back();
        const TokenText t{raw(i)};
        if (t == "@") return unsupportedLocalised("ts.feature.decorator", i);
        if (t == "(") {
            if (paramParens_[u(i)] < 0 && isArrowParameterList(i)) paramParens_[u(i)] = 1;
            const bool params = paramParens_[u(i)] >= 0;
            frames_.push_back({params ? FrameKind::params : FrameKind::parens, i, params});
            return i + 1;
        }
        if (t == "[") {
            frames_.push_back({FrameKind::bracket, i});
            return i + 1;
        }
        if (t == "{") {
            const FrameKind kind = braceKind(i);
            frames_.push_back({kind, i, false, kind != FrameKind::block});
            return i + 1;
        }
        if (t == ")" || t == "]" || t == "}") {
            if (frames_.size() > 1) frames_.pop_back();
            if (t == ")") {
                const Index o = openFor_[u(i)];
                if (o >= 0 && paramParens_[u(o)] == 1 && isP(i + 1, ":")) {
                    const auto e = skipType(i + 2);
                    if (!e) return typeUnparseable(i + 2);
                    if (isP(*e, "=>") && spansLines(i, *e)) return moveArrowParen(i, *e);
                    blankTokens(i + 1, *e);
                    return *e;
                }
            } else if (t == "}" && frames_.back().kind == FrameKind::classBody) {
                frames_.back().memberStart = true;
            }
            return i + 1;
        }
        if (t == "?") ++frame.ternaries;
        if (t == ":" && frame.ternaries > 0) {
            --frame.ternaries;
            conditionalColons_[u(i)] = true;
        }
        if (t == ",") {
            if (frame.kind == FrameKind::params) frame.expectBinding = true;
            if (frame.kind == FrameKind::object) frame.memberStart = true;
            if ((frame.kind == FrameKind::block || frame.kind == FrameKind::parens) && frame.ternaries == 0 &&
                isId(i + 1) && isP(i + 2, ":")) {
                // The annotation of a later declarator of the same declaration.
                const auto e = skipType(i + 3);
                if (!e) return typeUnparseable(i + 3);
                blankTokens(i + 2, *e);
                jump_[u(i + 2)] = *e;
            }
        }
        if (t == ";" && frame.kind == FrameKind::classBody) frame.memberStart = true;
        if (t == "!") {
            // A "}" ends a block as often as an object ("if (a) {} !b"); a non-null mark follows
            // names, literals, calls and indexes only.
            const Index p = realPrevious(i) - 1;
            if (endsOperand(p) && !isP(p, "}") && !newlineBefore(i) &&
                !(isP(p, ")") && closesControlCondition(p)))
                blankTokens(i, i + 1);
        }
        if (t == "<") return angleRule(i);
        return i + 1;
    }

    bool spansLines(Index first, Index last) const {
        for (Index k = first + 1; k <= last; ++k) {
            if (newlineBefore(k)) return true;
        }
        return false;
    }

    // No line break may stand between an arrow's ")" and its "=>". When the return type between
    // them spans lines, the ")" moves onto the arrow's line, into the last byte of the blanked
    // type; lengths and line breaks stay as they were.
    Index moveArrowParen(Index close, Index arrow) {
        const ScriptToken& last = tokens_[u(arrow - 1)];
        const bool sameLine = !tokens_[u(arrow)].newlineBefore;
        if (!sameLine) {
            blankTokens(close + 1, arrow);
            return arrow;
        }
        edits_.blank(tokens_[u(close)].start, last.end - 1, bytes_);
        edits_.replace(last.end - 1, last.end, ")");
        Index& before = blankedBefore_[u(arrow)];
        before = before < 0 ? close + 1 : std::min(before, close + 1);
        return arrow;
    }

    bool closesControlCondition(Index p) const {
        const Index o = openFor_[u(p)];
        return o > 0 && isId(o - 1) &&
               (is(o - 1, "if") || is(o - 1, "while") || is(o - 1, "for") || is(o - 1, "with"));
    }

    Index angleRule(Index i) {
        const Index p = realPrevious(i) - 1;
        if (!endsOperand(p)) {
            // Nothing to compare with: only the type parameters of a generic arrow function fit.
            const auto f = skipTypeArguments(i, true);
            if (f && isP(*f, "(") && matchOf(*f) >= 0 &&
                (isP(matchOf(*f) + 1, "=>") || isP(matchOf(*f) + 1, ":"))) {
                blankTokens(i, *f);
                paramParens_[u(*f)] = 1;
                return *f;
            }
            return unsupportedLocalised("ts.feature.angleAssertion", i);
        }
        const auto f = skipTypeArguments(i, false);
        if (f && (isP(*f, "(") || isKind(*f, Kind::templateText))) {
            blankTokens(i, *f);
            return *f;
        }
        return i + 1;
    }

    FrameKind braceKind(Index i) {
        if (classBraces_[u(i)]) return FrameKind::classBody;
        const Index p = realPrevious(i) - 1;
        if (p < 0) return FrameKind::block;
        const Frame& frame = frames_.back();
        switch (tokens_[u(p)].kind) {
        case Kind::identifier:
            return isOneOf(raw(p), objectBraceWords()) ? FrameKind::object : FrameKind::block;
        case Kind::templatePart:
            return FrameKind::object;
        case Kind::number:
        case Kind::string:
        case Kind::templateText:
        case Kind::regex:
            return FrameKind::block;
        case Kind::punct: {
            const TokenText t{raw(p)};
            if (t == ")" || t == ";" || t == "{" || t == "}" || t == "=>") return FrameKind::block;
            if (t == ":") {
                // After either branch mark of a conditional an operand follows.
                if (frame.ternaries > 0 || conditionalColons_[u(p)]) return FrameKind::object;
                return frame.kind == FrameKind::block || frame.kind == FrameKind::classBody
                           ? FrameKind::block
                           : FrameKind::object;
            }
            return FrameKind::object;
        }
        }
        return FrameKind::block;
    }

    bool isArrowParameterList(Index o) {
        const Index c = matchOf(o);
        if (c < 0 || c + 1 >= n_) return false;
        if (isP(c + 1, "=>")) return true;
        if (!isP(c + 1, ":") || frames_.back().ternaries > 0) return false;
        const auto e = skipType(c + 2);
        return e && isP(*e, "=>");
    }

    Index identifierRules(Index i) {
        if (afterDot(i)) return i + 1;
        const TokenText t{raw(i)};
        const bool block = frames_.back().kind == FrameKind::block;
        if (t == "const" || t == "let" || t == "var") return variableDeclaration(i);
        if (t == "function") return functionDeclaration(i, block);
        if (t == "class") return classDeclaration(i);
        if (t == "catch") {
            if (isP(i + 1, "(")) paramParens_[u(i + 1)] = 0;
            return i + 1;
        }
        if (t == "as" || t == "satisfies") return assertionRule(i);
        if (block) {
            if (t == "import") return importStatement(i);
            if (t == "export") return exportStatement(i);
            if (t == "type" && isTypeAlias(i)) return blankThrough(i, typeAliasEnd(i));
            if (t == "interface" && isId(i + 1)) return blankThrough(i, interfaceEnd(i));
            if (t == "declare" && isId(i + 1) && !newlineBefore(i + 1)) return blankThrough(i, declareEnd(i));
            if (t == "enum" && isId(i + 1)) return unsupported("enum", i);
            if ((t == "namespace" || t == "module") && isId(i + 1) && isP(i + 2, "{"))
                return unsupported("namespace", i);
        }
        if (t == "abstract" && is(i + 1, "class")) return unsupportedLocalised("ts.feature.abstractClass", i);
        return i + 1;
    }

    // Blanks tokens i ..< e and goes on at e; passes a failure on.
    Index blankThrough(Index i, Index e) {
        if (e == failed) return failed;
        blankTokens(i, e);
        return e;
    }

    Index assertionRule(Index i) {
        if (i == 0) return i + 1;
        const Index p = realPrevious(i) - 1;
        if (!endsOperand(p) || newlineBefore(i)) return i + 1;
        const auto e = skipType(i + 1);
        if (!e) return typeUnparseable(i + 1);
        return blankThrough(i, *e);
    }

    // --- Parameters, members and declarations -----------------------------------------------

    Index bindParameter(Index i) {
        Frame& frame = frames_.back();
        frame.expectBinding = false;
        static const std::unordered_set<std::string_view> accessWords{"public", "private", "protected",
                                                                      "readonly", "override"};
        if (isId(i) && isOneOf(raw(i), accessWords) && (isId(i + 1) || isP(i + 1, "{") || isP(i + 1, "[")))
            return unsupportedLocalised("ts.feature.parameterProperty", i);
        if (isP(i, "@")) return unsupportedLocalised("ts.feature.decorator", i);
        if (is(i, "this") && isP(i + 1, ":")) {
            auto e = skipType(i + 2);
            if (!e) return typeUnparseable(i + 2);
            Index end = *e;
            if (isP(end, ",")) ++end;
            blankTokens(i, end);
            frame.expectBinding = true;
            return end;
        }
        const Index binding = isP(i, "...") ? i + 1 : i;
        bool pattern = false;
        Index l = 0;
        if ((isP(binding, "{") || isP(binding, "[")) && matchOf(binding) >= 0) {
            pattern = true;
            l = matchOf(binding) + 1;
        } else if (isId(binding)) {
            l = binding + 1;
        } else {
            return i + 1;
        }
        if (isP(l, "?")) blankOne(l++);
        Index after = l;
        if (isP(l, ":")) {
            const auto e = skipType(l + 1);
            if (!e) return typeUnparseable(l + 1);
            blankTokens(l, *e);
            jump_[u(l)] = *e;
            after = *e;
        }
        return pattern ? binding : after;
    }

    bool modifierFollows(Index k) const {
        if (k >= n_) return false;
        if (!isKind(k, Kind::punct)) return !newlineBefore(k);
        return isP(k, "[") || isP(k, "*");
    }

    Index startMember(Index i) {
        Frame& frame = frames_.back();
        frame.memberStart = false;
        const bool inClass = frame.kind == FrameKind::classBody;
        const Index fallback = i + 1;
        // Blanks of this member, recorded only once it is known not to be a signature without a
        // body, which is blanked whole.
        std::vector<Index> modifierBlanks;
        Index a = i;
        static const std::unordered_set<std::string_view> accessWords{"public", "private", "protected",
                                                                      "readonly", "override"};
        static const std::unordered_set<std::string_view> keptWords{"async", "get", "set", "static",
                                                                    "accessor"};
        while (a + 1 < n_ && isId(a) && modifierFollows(a + 1)) {
            const TokenText t{raw(a)};
            if (isOneOf(t, accessWords) && inClass) {
                modifierBlanks.push_back(a++);
            } else if (t == "declare" && inClass) {
                commitBlanks(modifierBlanks);
                const Index e = statementEnd(a);
                return blankThrough(a, e);
            } else if (t == "abstract" && inClass) {
                return unsupportedLocalised("ts.feature.abstractMember", a);
            } else if (isOneOf(t, keptWords)) {
                ++a;
            } else {
                break;
            }
        }
        if (isP(a, "*")) ++a;
        if (isP(a, "@")) return unsupportedLocalised("ts.feature.decorator", a);
        if (a >= n_) {
            commitBlanks(modifierBlanks);
            return fallback;
        }
        Index d = 0;
        if (isP(a, "[") && matchOf(a) >= 0) {
            d = matchOf(a) + 1;
            if (inClass && isP(a + 2, ":") && isP(d, ":")) {
                // An index signature.
                commitBlanks(modifierBlanks);
                return blankThrough(a, statementEnd(a));
            }
        } else if (isKind(a, Kind::punct)) {
            commitBlanks(modifierBlanks);
            return fallback;
        } else {
            d = a + 1;
        }
        const Index r = d;
        std::optional<Index> mark;
        if ((isP(d, "?") || isP(d, "!")) && d + 1 < n_ &&
            (isP(d + 1, "(") || isP(d + 1, ":") || isP(d + 1, "<") || isP(d + 1, ";") || isP(d + 1, "=") ||
             newlineBefore(d + 1)))
            mark = d++;
        std::optional<Index> typeParameters;
        if (isP(d, "<")) {
            const auto q = skipTypeArguments(d, true);
            if (q && isP(*q, "(")) {
                typeParameters = d;
                d = *q;
            }
        }
        if (isP(d, "(") && inClass) {
            // A method signature without a body (an overload) is no JavaScript at all: it goes
            // whole, from its first modifier through its ";" or to the end of its line.
            Index e = matchOf(d) + 1;
            if (isP(e, ":")) {
                const auto end = skipType(e + 1);
                if (!end) return typeUnparseable(e + 1);
                e = *end;
            }
            if (!isP(e, "{")) {
                if (isP(e, ";")) ++e;
                return blankThrough(i, e);
            }
        }
        commitBlanks(modifierBlanks);
        if (mark) blankOne(*mark);
        if (typeParameters) {
            blankTokens(*typeParameters, d);
            jump_[u(*typeParameters)] = d;
        }
        if (isP(d, "(")) {
            paramParens_[u(d)] = 1;
        } else if (inClass && isP(d, ":")) {
            const auto e = skipType(d + 1);
            if (!e) return typeUnparseable(d + 1);
            blankTokens(d, *e);
            jump_[u(d)] = *e;
        }
        return isP(a, "[") ? a : r;
    }

    void commitBlanks(const std::vector<Index>& tokens) {
        for (const Index k : tokens)
            blankTokens(k, k + 1);
    }

    Index variableDeclaration(Index i) {
        if (i + 1 >= n_) return i + 1;
        if (is(i + 1, "enum")) return unsupported("const enum", i);
        Index g = 0;
        if ((isP(i + 1, "{") || isP(i + 1, "[")) && matchOf(i + 1) >= 0) {
            g = matchOf(i + 1) + 1;
        } else if (isId(i + 1)) {
            g = i + 2;
        } else {
            return i + 1;
        }
        if (isP(g, "!") && isP(g + 1, ":")) blankOne(g++);
        if (isP(g, ":")) {
            const auto e = skipType(g + 1);
            if (!e) return typeUnparseable(g + 1);
            blankTokens(g, *e);
            jump_[u(g)] = *e;
        }
        return i + 1;
    }

    Index functionDeclaration(Index i, bool atStatementLevel) {
        const Index r = i + 1;
        Index g = isP(i + 1, "*") ? i + 2 : i + 1;
        if (isId(g)) ++g;
        Index p = g;
        std::optional<Index> typeParametersEnd;
        if (isP(g, "<")) {
            const auto q = skipTypeArguments(g, true);
            if (!q) return typeUnparseable(g);
            typeParametersEnd = *q;
            p = *q;
        }
        if (!isP(p, "(") || matchOf(p) < 0) return r;
        paramParens_[u(p)] = 1;
        const Index c = matchOf(p);
        Index e = c + 1;
        if (isP(e, ":")) {
            const auto end = skipType(c + 2);
            if (!end) return typeUnparseable(c + 2);
            e = *end;
        }
        const std::string_view before = raw(i - 1);
        const bool statementStart = i == 0 || newlineBefore(i) || before == ";" || before == "{" ||
                                    before == "}" || before == "export" || before == "async" ||
                                    before == "default";
        if (atStatementLevel && statementStart && !isP(e, "{")) {
            // An overload signature: it goes whole, with the words before "function" that belong
            // to it, so that no "export" or "export default" is left without a declaration.
            Index h = i;
            if (is(h - 1, "async")) --h;
            if (is(h - 1, "default") && is(h - 2, "export"))
                h -= 2;
            else if (is(h - 1, "export"))
                --h;
            if (isP(e, ";")) ++e;
            return blankThrough(h, e);
        }
        if (typeParametersEnd) {
            blankTokens(g, *typeParametersEnd);
            jump_[u(g)] = *typeParametersEnd;
        }
        return r;
    }

    // A class whose heritage holds a class expression ("class A extends class B extends … {} {}")
    // is read together with that chain: each class of it waits until the body of the one it
    // extends is closed, and the classes of the chain are not read again when the walk reaches
    // them, so every token of a chain is looked at once however long it is.
    Index classDeclaration(Index i) {
        if (classesRead_[u(i)]) return i + 1;
        auto a = classHead(i);
        std::size_t waiting = 0; // classes of the chain whose body is still to come
        while (a && *a < n_) {
            if (isP(*a, "{")) {
                classBraces_[u(*a)] = true;
                if (waiting == 0 || matchOf(*a) < 0) break;
                --waiting;
                a = matchOf(*a) + 1;
            } else if (is(*a, "class") && !afterDot(*a)) {
                ++waiting;
                a = classHead(*a);
            } else if (is(*a, "implements")) {
                Index k = *a + 1;
                while (k < n_ && !isP(k, "{")) {
                    const auto e = skipType(k);
                    if (!e) return typeUnparseable(k);
                    k = isP(*e, ",") ? *e + 1 : *e;
                }
                blankTokens(*a, k);
                jump_[u(*a)] = k;
                a = k;
            } else if (const auto q = isP(*a, "<") ? skipTypeArguments(*a, false) : std::nullopt;
                       q && (isP(*q, "{") || is(*q, "implements"))) {
                blankTokens(*a, *q);
                jump_[u(*a)] = *q;
                a = *q;
            } else {
                a = isOpening(*a) && matchOf(*a) >= 0 ? matchOf(*a) + 1 : *a + 1;
            }
        }
        return a ? i + 1 : failed;
    }

    // The name and type parameters of the class whose keyword is at i; where its heritage starts,
    // or nothing (with the failure recorded) when the type parameters cannot be read.
    std::optional<Index> classHead(Index i) {
        classesRead_[u(i)] = true;
        Index a = i + 1;
        if (isId(a) && !is(a, "extends") && !is(a, "implements")) ++a;
        if (isP(a, "<")) {
            const auto q = skipTypeArguments(a, true);
            if (!q) {
                typeUnparseable(a);
                return std::nullopt;
            }
            blankTokens(a, *q);
            jump_[u(a)] = *q;
            a = *q;
        }
        return a;
    }

    // --- Type-only statements ---------------------------------------------------------------

    Index importStatement(Index i) {
        if (i + 1 >= n_) return i + 1;
        if (isP(i + 1, "(") || isP(i + 1, ".")) return i + 1;
        if (is(i + 1, "type") && i + 2 < n_ && !isP(i + 2, ",") && !isP(i + 2, "=") && !is(i + 2, "from"))
            return blankThrough(i, moduleSpecifierEnd(i));
        if (isId(i + 1) && isP(i + 2, "=")) return unsupported("import \xE2\x80\xA6 = require()", i);
        return importExportEnd(i);
    }

    Index exportStatement(Index i) {
        if (i + 1 >= n_) return i + 1;
        if (isP(i + 1, "=")) return unsupported("export =", i);
        if (is(i + 1, "type") && (isP(i + 2, "{") || isP(i + 2, "*")))
            return blankThrough(i, moduleSpecifierEnd(i));
        if (is(i + 1, "type") && isTypeAlias(i + 1)) return blankThrough(i, typeAliasEnd(i + 1));
        if (is(i + 1, "interface")) return blankThrough(i, interfaceEnd(i + 1));
        if (is(i + 1, "declare")) return blankThrough(i, declareEnd(i + 1));
        if (is(i + 1, "enum") || (is(i + 1, "const") && is(i + 2, "enum"))) return unsupported("enum", i);
        if (is(i + 1, "namespace")) return unsupported("namespace", i);
        if (is(i + 1, "as")) return unsupported("export as namespace", i);
        if (isP(i + 1, "{") || isP(i + 1, "*")) return importExportEnd(i);
        return i + 1;
    }

    // A line break inside an import or export list does not end the statement after these.
    bool continuesStatement(Index k) const {
        return isP(k - 1, ",") || isP(k - 1, "{") || is(k, "from") || isP(k, "}") || isP(k, ",");
    }

    Index importExportEnd(Index i) {
        const Index first = i + 1;
        if (first >= n_) return first;
        Index k = first;
        while (true) {
            if (isKind(k, Kind::string)) return k + 1;
            if (isP(k, ";")) return k + 1;
            if (k > first && newlineBefore(k) && !continuesStatement(k)) return k;
            if (isP(k, "{") && matchOf(k) >= 0) {
                const Index m = matchOf(k);
                Index v = k + 1;
                while (v < m) {
                    Index o = v;
                    while (o < m && !isP(o, ","))
                        ++o;
                    if (is(v, "type") && v + 1 < o) blankTokens(v, o < m ? o + 1 : o);
                    v = o + 1;
                }
                k = m + 1;
            } else {
                ++k;
            }
            if (k >= n_) return k;
        }
    }

    Index moduleSpecifierEnd(Index i) const {
        Index k = i + 1;
        while (k < n_) {
            if (isKind(k, Kind::string)) return isP(k + 1, ";") ? k + 2 : k + 1;
            if (isP(k, ";")) return k + 1;
            if (k > i + 1 && newlineBefore(k) && !continuesStatement(k)) return k;
            k = isOpening(k) && matchOf(k) >= 0 ? matchOf(k) + 1 : k + 1;
        }
        return k;
    }

    bool isTypeAlias(Index i) const {
        return i + 2 < n_ && isId(i + 1) && !newlineBefore(i + 1) && (isP(i + 2, "=") || isP(i + 2, "<"));
    }

    Index typeAliasEnd(Index i) {
        Index b = i + 2;
        if (isP(b, "<")) {
            const auto q = skipTypeArguments(b, true);
            if (!q) return typeUnparseable(b);
            b = *q;
        }
        if (!isP(b, "=")) return typeUnparseable(b);
        const auto e = skipType(b + 1);
        if (!e) return typeUnparseable(b + 1);
        return isP(*e, ";") ? *e + 1 : *e;
    }

    Index interfaceEnd(Index i) {
        Index a = i + 1;
        if (isId(a)) ++a;
        if (isP(a, "<")) {
            const auto q = skipTypeArguments(a, true);
            if (!q) return typeUnparseable(a);
            a = *q;
        }
        while (a < n_ && !isP(a, "{")) {
            const auto q = isP(a, "<") ? skipTypeArguments(a, false) : std::nullopt;
            a = q ? *q : a + 1;
        }
        if (a >= n_) return typeUnparseable(i);
        return matchOf(a) + 1;
    }

    Index declareEnd(Index i) const {
        Index r = i + 1;
        if (r >= n_) return r;
        while (true) {
            if (isP(r, ";")) return r + 1;
            if (isP(r, "{") && matchOf(r) >= 0) return matchOf(r) + 1;
            if (r > i + 1 && newlineBefore(r) &&
                !(isP(r, "|") || isP(r, "&") || isP(r, ".") || isP(r - 1, ":") || isP(r - 1, ",") ||
                  isP(r - 1, "|")))
                return r;
            r = isOpening(r) && matchOf(r) >= 0 ? matchOf(r) + 1 : r + 1;
            if (r >= n_) return r;
        }
    }

    std::string_view bytes_;
    const std::vector<ScriptToken>& tokens_;
    Index n_;
    std::vector<Index> match_;
    std::vector<Index> openFor_;
    std::vector<Index> jump_;
    std::vector<signed char> paramParens_; // -1 none, 1 a parameter list, 0 the binding of "catch"
    std::vector<bool> classBraces_;
    std::vector<bool> classesRead_;
    std::vector<bool> conditionalColons_; // the ":" of a conditional expression
    std::vector<Index> blankedBefore_;
    std::vector<Frame> frames_;
    ScriptEdits edits_;
    std::optional<Failure> failure_;
    int typeNesting_ = 0;
    Index lineStartSeen_ = -1;
    std::vector<Index> angles_;             // after the ">" closing each "<" as type arguments, or -1
    std::vector<Index> anglesWithDefaults_; // the same where type parameters may have defaults
};

} // namespace

Expected<std::string, ExtensionLoadError> strip(std::string_view text) {
    // Malformed UTF-8 is read as the engine will read it, so that blanking keeps the length of
    // the text that actually runs.
    const std::string repaired = Text::isValidUTF8(text) ? std::string() : Text::repairUTF8(text);
    const std::string_view source = repaired.empty() ? text : std::string_view(repaired);
    auto tokens = ScriptLexer::tokenize(source);
    if (!tokens) return unexpected(std::move(tokens).error());
    Stripper stripper(source, *tokens);
    if (!stripper.run()) {
        const Failure& failure = stripper.failure();
        const std::int64_t line = stripper.failureLine();
        if (failure.key == "error.ts.unsupported")
            return unexpected(ExtensionLoadError::invalid(failure.key, {failure.feature, line}));
        return unexpected(ExtensionLoadError::invalid(failure.key, {line}));
    }
    const ScriptEdits& edits = stripper.edits();
    if (edits.isEmpty()) return std::string(source);
    if (const auto overlap = edits.firstOverlap())
        return unexpected(
            ExtensionLoadError::invalid("error.ts.overlappingEdits", {ScriptLexer::line(*overlap, source)}));
    return edits.apply(source);
}

} // namespace velmo::TSStripper
