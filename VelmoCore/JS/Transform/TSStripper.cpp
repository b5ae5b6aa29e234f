#include "JS/Transform/TSStripper.h"

#include "Base/Text.h"
#include "JS/Transform/ScriptEdits.h"
#include "JS/Transform/ScriptLexer.h"
#include "JS/Transform/TSTokenPairs.h"
#include "JS/Transform/TSTokenView.h"
#include "JS/Transform/TSTypeGrammar.h"

#include <algorithm>
#include <optional>
#include <unordered_set>
#include <vector>

namespace velmo::TSStripper {

namespace {

using Kind = ScriptToken::Kind;

// A rule that fails returns this index after recording why.
constexpr Index failed = -1;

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

// What the rules have decided so far: the edits that blank the type syntax, for every token the
// first of the blanked tokens just before it (so that a rule looks back past blanks), where the
// walk steps over tokens a rule has read already, and the first failure.
class StripRecord {
public:
    explicit StripRecord(TokenView tokens)
        : tokens_(tokens), blankedBefore_(slot(tokens.size()) + 1, -1), jump_(slot(tokens.size()), -1) {}

    // Blanks tokens i ..< j; nothing for an empty range or one past the end.
    void blank(Index i, Index j) {
        if (i >= j || j > tokens_.size()) return;
        edits_.blank(tokens_[i].start, tokens_[j - 1].end, tokens_.bytes());
        markBlanked(i, j);
    }
    // Blanks tokens i ..< j, and the walk goes from i straight on to j.
    void blankAndSkip(Index i, Index j) {
        blank(i, j);
        jump_[slot(i)] = j;
    }
    void blankOne(Index k) { blankAndSkip(k, k + 1); }
    // Blanks the tokens from the ")" at `close` up to the "=>" at `arrow`, and writes the ")"
    // into the last byte before the arrow, so that no line break stands between them.
    void blankMovingParen(Index close, Index arrow) {
        const ScriptToken& last = tokens_[arrow - 1];
        edits_.blank(tokens_[close].start, last.end - 1, tokens_.bytes());
        edits_.replace(last.end - 1, last.end, ")");
        markBlanked(close + 1, arrow);
    }

    // Where the walk goes on from token i when a rule has read it already, or -1.
    Index jumpFrom(Index i) const { return jump_[slot(i)]; }

    // The first of the blanked tokens just before i, or i itself when the token before it stands.
    // Runs of blanked tokens can chain (a "!" after a "!" after a "!"); each chain is shortened
    // to its start once walked, so that looking back stays linear over the whole text.
    Index realPrevious(Index i) {
        Index h = i;
        while (h >= 0 && blankedBefore_[slot(h)] >= 0)
            h = blankedBefore_[slot(h)];
        for (Index k = i; k != h;) {
            const Index next = blankedBefore_[slot(k)];
            blankedBefore_[slot(k)] = h;
            k = next;
        }
        return h;
    }

    const ScriptEdits& edits() const { return edits_; }

    // Each records the failure at token `at` and returns `failed`.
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

    // The failure recorded, and its line; only once one was.
    const Failure& failure() const { return *failure_; }
    std::int64_t failureLine() const {
        const Index at = std::clamp<Index>(failure_->at, 0, tokens_.size() - 1);
        return ScriptLexer::line(tokens_[at].start, tokens_.bytes());
    }

private:
    void markBlanked(Index i, Index j) {
        Index& before = blankedBefore_[slot(j)];
        before = before < 0 ? i : std::min(before, i);
    }

    TokenView tokens_;
    ScriptEdits edits_;
    std::vector<Index> blankedBefore_;
    std::vector<Index> jump_;
    std::optional<Failure> failure_;
};

// The rules that find the type syntax, in one walk over the tokens with a stack of bracket frames
// that says whether a token stands in a block, an object, a class body, a parameter list or an
// expression. Statement and punctuation rules decide what each token starts; the type grammar
// measures the types they blank; the record keeps their edits and where the walk steps over
// tokens already read. A rule returns the index where the walk goes on, or `failed`.
class Stripper {
public:
    Stripper(TokenView tokens, const TokenPairs& pairs)
        : tokens_(tokens), pairs_(pairs), types_(tokens, pairs), record_(tokens),
          paramParens_(slot(tokens.size()), -1), classBraces_(slot(tokens.size()), false),
          classesRead_(slot(tokens.size()), false), conditionalColons_(slot(tokens.size()), false) {
        frames_.push_back({FrameKind::block, -1});
    }

    bool run() {
        Index i = 0;
        while (i < tokens_.size()) {
            if (const Index next = record_.jumpFrom(i); next >= 0) {
                i = next;
                continue;
            }
            i = step(i);
            if (i == failed) return false;
        }
        return true;
    }

    const StripRecord& record() const { return record_; }

private:
    enum class FrameKind { block, object, classBody, params, parens, bracket };
    struct Frame {
        FrameKind kind;
        Index open;
        bool expectBinding = false;
        bool memberStart = false;
        int ternaries = 0;
    };

    // --- Operands and statement ends -------------------------------------------------------

    bool endsOperand(Index k) {
        if (k < 0 || k >= tokens_.size()) return false;
        switch (tokens_[k].kind) {
        case Kind::identifier:
            // "type" is a plain name unless a type alias begins with it.
            if (tokens_.raw(k) == "type") return !isTypeAlias(k);
            return !isOneOf(tokens_.raw(k), nonOperandWords()) || tokens_.afterDot(k);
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
            if (tokens_.isP(k, "++") || tokens_.isP(k, "--")) {
                const Index p = record_.realPrevious(k) - 1;
                return !tokens_.newlineBefore(k) && !tokens_.isP(p, "++") && !tokens_.isP(p, "--") &&
                       endsOperand(p);
            }
            return tokens_.isP(k, ")") || tokens_.isP(k, "]") || tokens_.isP(k, "}");
        }
        return false;
    }

    Index statementEnd(Index first) const {
        if (first >= tokens_.size()) return first;
        Index j = first;
        while (true) {
            if (tokens_.isP(j, ";")) return j + 1;
            if (tokens_.isP(j, "}")) return j;
            if (j > first && tokens_.newlineBefore(j)) return j;
            j = tokens_.isOpening(j) && pairs_.matchOf(j) >= 0 ? pairs_.matchOf(j) + 1 : j + 1;
            if (j >= tokens_.size()) return j;
        }
    }

    // --- Main loop --------------------------------------------------------------------------

    Index step(Index i) {
        Frame& frame = frames_.back();
        const ScriptToken& token = tokens_[i];
        // A member rule may send the loop back to the member's first token (a computed name is
        // walked by the main loop); that visit must not start the member again.
        if (token.newlineBefore && frame.kind == FrameKind::classBody && i != lineStartSeen_) {
            frame.memberStart = true;
            lineStartSeen_ = i;
        }
        if (frame.kind == FrameKind::params && frame.expectBinding && !tokens_.isP(i, ")"))
            return bindParameter(i);
        if ((frame.kind == FrameKind::object || frame.kind == FrameKind::classBody) && frame.memberStart &&
            !tokens_.isP(i, "}") && !tokens_.isP(i, ";") && !tokens_.isP(i, ","))
            return startMember(i);
        if (token.kind == Kind::identifier) return identifierRules(i);
        if (token.kind == Kind::punct) return punctuationRules(i);
        return i + 1;
    }

    Index punctuationRules(Index i) {
        Frame& frame = frames_.back();
        const TokenText t{tokens_.raw(i)};
        if (t == "@") return record_.unsupportedLocalised("ts.feature.decorator", i);
        if (t == "(") {
            if (paramParens_[slot(i)] < 0 && isArrowParameterList(i)) paramParens_[slot(i)] = 1;
            const bool params = paramParens_[slot(i)] >= 0;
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
                const Index o = pairs_.openerOf(i);
                if (o >= 0 && paramParens_[slot(o)] == 1 && tokens_.isP(i + 1, ":")) {
                    const auto e = types_.skip(i + 2);
                    if (!e) return record_.typeUnparseable(i + 2);
                    if (tokens_.isP(*e, "=>") && spansLines(i, *e)) return moveArrowParen(i, *e);
                    record_.blank(i + 1, *e);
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
            conditionalColons_[slot(i)] = true;
        }
        if (t == ",") {
            if (frame.kind == FrameKind::params) frame.expectBinding = true;
            if (frame.kind == FrameKind::object) frame.memberStart = true;
            if ((frame.kind == FrameKind::block || frame.kind == FrameKind::parens) && frame.ternaries == 0 &&
                tokens_.isId(i + 1) && tokens_.isP(i + 2, ":")) {
                // The annotation of a later declarator of the same declaration.
                const auto e = types_.skip(i + 3);
                if (!e) return record_.typeUnparseable(i + 3);
                record_.blankAndSkip(i + 2, *e);
            }
        }
        if (t == ";" && frame.kind == FrameKind::classBody) frame.memberStart = true;
        if (t == "!") {
            // A "}" ends a block as often as an object ("if (a) {} !b"); a non-null mark follows
            // names, literals, calls and indexes only.
            const Index p = record_.realPrevious(i) - 1;
            if (endsOperand(p) && !tokens_.isP(p, "}") && !tokens_.newlineBefore(i) &&
                !(tokens_.isP(p, ")") && closesControlCondition(p)))
                record_.blank(i, i + 1);
        }
        if (t == "<") return angleRule(i);
        return i + 1;
    }

    bool spansLines(Index first, Index last) const {
        for (Index k = first + 1; k <= last; ++k) {
            if (tokens_.newlineBefore(k)) return true;
        }
        return false;
    }

    // No line break may stand between an arrow's ")" and its "=>". When the return type between
    // them spans lines, the ")" moves onto the arrow's line, into the last byte of the blanked
    // type; lengths and line breaks stay as they were.
    Index moveArrowParen(Index close, Index arrow) {
        if (tokens_[arrow].newlineBefore)
            record_.blank(close + 1, arrow);
        else
            record_.blankMovingParen(close, arrow);
        return arrow;
    }

    bool closesControlCondition(Index p) const {
        const Index o = pairs_.openerOf(p);
        return o > 0 && tokens_.isId(o - 1) &&
               (tokens_.is(o - 1, "if") || tokens_.is(o - 1, "while") || tokens_.is(o - 1, "for") ||
                tokens_.is(o - 1, "with"));
    }

    Index angleRule(Index i) {
        const Index p = record_.realPrevious(i) - 1;
        if (!endsOperand(p)) {
            // Nothing to compare with: only the type parameters of a generic arrow function fit.
            const auto f = pairs_.typeArgumentsEnd(i, true);
            if (f && tokens_.isP(*f, "(") && pairs_.matchOf(*f) >= 0 &&
                (tokens_.isP(pairs_.matchOf(*f) + 1, "=>") || tokens_.isP(pairs_.matchOf(*f) + 1, ":"))) {
                record_.blank(i, *f);
                paramParens_[slot(*f)] = 1;
                return *f;
            }
            return record_.unsupportedLocalised("ts.feature.angleAssertion", i);
        }
        const auto f = pairs_.typeArgumentsEnd(i, false);
        if (f && (tokens_.isP(*f, "(") || tokens_.isKind(*f, Kind::templateText))) {
            record_.blank(i, *f);
            return *f;
        }
        return i + 1;
    }

    FrameKind braceKind(Index i) {
        if (classBraces_[slot(i)]) return FrameKind::classBody;
        const Index p = record_.realPrevious(i) - 1;
        if (p < 0) return FrameKind::block;
        const Frame& frame = frames_.back();
        switch (tokens_[p].kind) {
        case Kind::identifier:
            return isOneOf(tokens_.raw(p), objectBraceWords()) ? FrameKind::object : FrameKind::block;
        case Kind::templatePart:
            return FrameKind::object;
        case Kind::number:
        case Kind::string:
        case Kind::templateText:
        case Kind::regex:
            return FrameKind::block;
        case Kind::punct: {
            const TokenText t{tokens_.raw(p)};
            if (t == ")" || t == ";" || t == "{" || t == "}" || t == "=>") return FrameKind::block;
            if (t == ":") {
                // After either branch mark of a conditional an operand follows.
                if (frame.ternaries > 0 || conditionalColons_[slot(p)]) return FrameKind::object;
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
        const Index c = pairs_.matchOf(o);
        if (c < 0 || c + 1 >= tokens_.size()) return false;
        if (tokens_.isP(c + 1, "=>")) return true;
        if (!tokens_.isP(c + 1, ":") || frames_.back().ternaries > 0) return false;
        const auto e = types_.skip(c + 2);
        return e && tokens_.isP(*e, "=>");
    }

    Index identifierRules(Index i) {
        if (tokens_.afterDot(i)) return i + 1;
        const TokenText t{tokens_.raw(i)};
        const bool block = frames_.back().kind == FrameKind::block;
        if (t == "const" || t == "let" || t == "var") return variableDeclaration(i);
        if (t == "function") return functionDeclaration(i, block);
        if (t == "class") return classDeclaration(i);
        if (t == "catch") {
            if (tokens_.isP(i + 1, "(")) paramParens_[slot(i + 1)] = 0;
            return i + 1;
        }
        if (t == "as" || t == "satisfies") return assertionRule(i);
        if (block) {
            if (t == "import") return importStatement(i);
            if (t == "export") return exportStatement(i);
            if (t == "type" && isTypeAlias(i)) return blankThrough(i, typeAliasEnd(i));
            if (t == "interface" && tokens_.isId(i + 1)) return blankThrough(i, interfaceEnd(i));
            if (t == "declare" && tokens_.isId(i + 1) && !tokens_.newlineBefore(i + 1))
                return blankThrough(i, declareEnd(i));
            if (t == "enum" && tokens_.isId(i + 1)) return record_.unsupported("enum", i);
            if ((t == "namespace" || t == "module") && tokens_.isId(i + 1) && tokens_.isP(i + 2, "{"))
                return record_.unsupported("namespace", i);
        }
        if (t == "abstract" && tokens_.is(i + 1, "class"))
            return record_.unsupportedLocalised("ts.feature.abstractClass", i);
        return i + 1;
    }

    // Blanks tokens i ..< e and goes on at e; passes a failure on.
    Index blankThrough(Index i, Index e) {
        if (e == failed) return failed;
        record_.blank(i, e);
        return e;
    }

    Index assertionRule(Index i) {
        if (i == 0) return i + 1;
        const Index p = record_.realPrevious(i) - 1;
        if (!endsOperand(p) || tokens_.newlineBefore(i)) return i + 1;
        const auto e = types_.skip(i + 1);
        if (!e) return record_.typeUnparseable(i + 1);
        return blankThrough(i, *e);
    }

    // --- Parameters, members and declarations -----------------------------------------------

    Index bindParameter(Index i) {
        Frame& frame = frames_.back();
        frame.expectBinding = false;
        static const std::unordered_set<std::string_view> accessWords{"public", "private", "protected",
                                                                      "readonly", "override"};
        if (tokens_.isId(i) && isOneOf(tokens_.raw(i), accessWords) &&
            (tokens_.isId(i + 1) || tokens_.isP(i + 1, "{") || tokens_.isP(i + 1, "[")))
            return record_.unsupportedLocalised("ts.feature.parameterProperty", i);
        if (tokens_.isP(i, "@")) return record_.unsupportedLocalised("ts.feature.decorator", i);
        if (tokens_.is(i, "this") && tokens_.isP(i + 1, ":")) {
            auto e = types_.skip(i + 2);
            if (!e) return record_.typeUnparseable(i + 2);
            Index end = *e;
            if (tokens_.isP(end, ",")) ++end;
            record_.blank(i, end);
            frame.expectBinding = true;
            return end;
        }
        const Index binding = tokens_.isP(i, "...") ? i + 1 : i;
        bool pattern = false;
        Index l = 0;
        if ((tokens_.isP(binding, "{") || tokens_.isP(binding, "[")) && pairs_.matchOf(binding) >= 0) {
            pattern = true;
            l = pairs_.matchOf(binding) + 1;
        } else if (tokens_.isId(binding)) {
            l = binding + 1;
        } else {
            return i + 1;
        }
        if (tokens_.isP(l, "?")) record_.blankOne(l++);
        Index after = l;
        if (tokens_.isP(l, ":")) {
            const auto e = types_.skip(l + 1);
            if (!e) return record_.typeUnparseable(l + 1);
            record_.blankAndSkip(l, *e);
            after = *e;
        }
        return pattern ? binding : after;
    }

    bool modifierFollows(Index k) const {
        if (k >= tokens_.size()) return false;
        if (!tokens_.isKind(k, Kind::punct)) return !tokens_.newlineBefore(k);
        return tokens_.isP(k, "[") || tokens_.isP(k, "*");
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
        while (a + 1 < tokens_.size() && tokens_.isId(a) && modifierFollows(a + 1)) {
            const TokenText t{tokens_.raw(a)};
            if (isOneOf(t, accessWords) && inClass) {
                modifierBlanks.push_back(a++);
            } else if (t == "declare" && inClass) {
                commitBlanks(modifierBlanks);
                const Index e = statementEnd(a);
                return blankThrough(a, e);
            } else if (t == "abstract" && inClass) {
                return record_.unsupportedLocalised("ts.feature.abstractMember", a);
            } else if (isOneOf(t, keptWords)) {
                ++a;
            } else {
                break;
            }
        }
        if (tokens_.isP(a, "*")) ++a;
        if (tokens_.isP(a, "@")) return record_.unsupportedLocalised("ts.feature.decorator", a);
        if (a >= tokens_.size()) {
            commitBlanks(modifierBlanks);
            return fallback;
        }
        Index d = 0;
        if (tokens_.isP(a, "[") && pairs_.matchOf(a) >= 0) {
            d = pairs_.matchOf(a) + 1;
            if (inClass && tokens_.isP(a + 2, ":") && tokens_.isP(d, ":")) {
                // An index signature.
                commitBlanks(modifierBlanks);
                return blankThrough(a, statementEnd(a));
            }
        } else if (tokens_.isKind(a, Kind::punct)) {
            commitBlanks(modifierBlanks);
            return fallback;
        } else {
            d = a + 1;
        }
        const Index r = d;
        std::optional<Index> mark;
        if ((tokens_.isP(d, "?") || tokens_.isP(d, "!")) && d + 1 < tokens_.size() &&
            (tokens_.isP(d + 1, "(") || tokens_.isP(d + 1, ":") || tokens_.isP(d + 1, "<") ||
             tokens_.isP(d + 1, ";") || tokens_.isP(d + 1, "=") || tokens_.newlineBefore(d + 1)))
            mark = d++;
        std::optional<Index> typeParameters;
        if (tokens_.isP(d, "<")) {
            const auto q = pairs_.typeArgumentsEnd(d, true);
            if (q && tokens_.isP(*q, "(")) {
                typeParameters = d;
                d = *q;
            }
        }
        if (tokens_.isP(d, "(") && inClass) {
            // A method signature without a body (an overload) is no JavaScript at all: it goes
            // whole, from its first modifier through its ";" or to the end of its line.
            Index e = pairs_.matchOf(d) + 1;
            if (tokens_.isP(e, ":")) {
                const auto end = types_.skip(e + 1);
                if (!end) return record_.typeUnparseable(e + 1);
                e = *end;
            }
            if (!tokens_.isP(e, "{")) {
                if (tokens_.isP(e, ";")) ++e;
                return blankThrough(i, e);
            }
        }
        commitBlanks(modifierBlanks);
        if (mark) record_.blankOne(*mark);
        if (typeParameters) {
            record_.blankAndSkip(*typeParameters, d);
        }
        if (tokens_.isP(d, "(")) {
            paramParens_[slot(d)] = 1;
        } else if (inClass && tokens_.isP(d, ":")) {
            const auto e = types_.skip(d + 1);
            if (!e) return record_.typeUnparseable(d + 1);
            record_.blankAndSkip(d, *e);
        }
        return tokens_.isP(a, "[") ? a : r;
    }

    void commitBlanks(const std::vector<Index>& tokens) {
        for (const Index k : tokens)
            record_.blank(k, k + 1);
    }

    Index variableDeclaration(Index i) {
        if (i + 1 >= tokens_.size()) return i + 1;
        if (tokens_.is(i + 1, "enum")) return record_.unsupported("const enum", i);
        Index g = 0;
        if ((tokens_.isP(i + 1, "{") || tokens_.isP(i + 1, "[")) && pairs_.matchOf(i + 1) >= 0) {
            g = pairs_.matchOf(i + 1) + 1;
        } else if (tokens_.isId(i + 1)) {
            g = i + 2;
        } else {
            return i + 1;
        }
        if (tokens_.isP(g, "!") && tokens_.isP(g + 1, ":")) record_.blankOne(g++);
        if (tokens_.isP(g, ":")) {
            const auto e = types_.skip(g + 1);
            if (!e) return record_.typeUnparseable(g + 1);
            record_.blankAndSkip(g, *e);
        }
        return i + 1;
    }

    Index functionDeclaration(Index i, bool atStatementLevel) {
        const Index r = i + 1;
        Index g = tokens_.isP(i + 1, "*") ? i + 2 : i + 1;
        if (tokens_.isId(g)) ++g;
        Index p = g;
        std::optional<Index> typeParametersEnd;
        if (tokens_.isP(g, "<")) {
            const auto q = pairs_.typeArgumentsEnd(g, true);
            if (!q) return record_.typeUnparseable(g);
            typeParametersEnd = *q;
            p = *q;
        }
        if (!tokens_.isP(p, "(") || pairs_.matchOf(p) < 0) return r;
        paramParens_[slot(p)] = 1;
        const Index c = pairs_.matchOf(p);
        Index e = c + 1;
        if (tokens_.isP(e, ":")) {
            const auto end = types_.skip(c + 2);
            if (!end) return record_.typeUnparseable(c + 2);
            e = *end;
        }
        const std::string_view before = tokens_.raw(i - 1);
        const bool statementStart = i == 0 || tokens_.newlineBefore(i) || before == ";" || before == "{" ||
                                    before == "}" || before == "export" || before == "async" ||
                                    before == "default";
        if (atStatementLevel && statementStart && !tokens_.isP(e, "{")) {
            // An overload signature: it goes whole, with the words before "function" that belong
            // to it, so that no "export" or "export default" is left without a declaration.
            Index h = i;
            if (tokens_.is(h - 1, "async")) --h;
            if (tokens_.is(h - 1, "default") && tokens_.is(h - 2, "export"))
                h -= 2;
            else if (tokens_.is(h - 1, "export"))
                --h;
            if (tokens_.isP(e, ";")) ++e;
            return blankThrough(h, e);
        }
        if (typeParametersEnd) {
            record_.blankAndSkip(g, *typeParametersEnd);
        }
        return r;
    }

    // A class whose heritage holds a class expression ("class A extends class B extends … {} {}")
    // is read together with that chain: each class of it waits until the body of the one it
    // extends is closed, and the classes of the chain are not read again when the walk reaches
    // them, so every token of a chain is looked at once however long it is.
    Index classDeclaration(Index i) {
        if (classesRead_[slot(i)]) return i + 1;
        auto a = classHead(i);
        std::size_t waiting = 0; // classes of the chain whose body is still to come
        while (a && *a < tokens_.size()) {
            if (tokens_.isP(*a, "{")) {
                classBraces_[slot(*a)] = true;
                if (waiting == 0 || pairs_.matchOf(*a) < 0) break;
                --waiting;
                a = pairs_.matchOf(*a) + 1;
            } else if (tokens_.is(*a, "class") && !tokens_.afterDot(*a)) {
                ++waiting;
                a = classHead(*a);
            } else if (tokens_.is(*a, "implements")) {
                Index k = *a + 1;
                while (k < tokens_.size() && !tokens_.isP(k, "{")) {
                    const auto e = types_.skip(k);
                    if (!e) return record_.typeUnparseable(k);
                    k = tokens_.isP(*e, ",") ? *e + 1 : *e;
                }
                record_.blankAndSkip(*a, k);
                a = k;
            } else if (const auto q =
                           tokens_.isP(*a, "<") ? pairs_.typeArgumentsEnd(*a, false) : std::nullopt;
                       q && (tokens_.isP(*q, "{") || tokens_.is(*q, "implements"))) {
                record_.blankAndSkip(*a, *q);
                a = *q;
            } else {
                a = tokens_.isOpening(*a) && pairs_.matchOf(*a) >= 0 ? pairs_.matchOf(*a) + 1 : *a + 1;
            }
        }
        return a ? i + 1 : failed;
    }

    // The name and type parameters of the class whose keyword is at i; where its heritage starts,
    // or nothing (with the failure recorded) when the type parameters cannot be read.
    std::optional<Index> classHead(Index i) {
        classesRead_[slot(i)] = true;
        Index a = i + 1;
        if (tokens_.isId(a) && !tokens_.is(a, "extends") && !tokens_.is(a, "implements")) ++a;
        if (tokens_.isP(a, "<")) {
            const auto q = pairs_.typeArgumentsEnd(a, true);
            if (!q) {
                record_.typeUnparseable(a);
                return std::nullopt;
            }
            record_.blankAndSkip(a, *q);
            a = *q;
        }
        return a;
    }

    // --- Type-only statements ---------------------------------------------------------------

    Index importStatement(Index i) {
        if (i + 1 >= tokens_.size()) return i + 1;
        if (tokens_.isP(i + 1, "(") || tokens_.isP(i + 1, ".")) return i + 1;
        if (tokens_.is(i + 1, "type") && i + 2 < tokens_.size() && !tokens_.isP(i + 2, ",") &&
            !tokens_.isP(i + 2, "=") && !tokens_.is(i + 2, "from"))
            return blankThrough(i, moduleSpecifierEnd(i));
        if (tokens_.isId(i + 1) && tokens_.isP(i + 2, "="))
            return record_.unsupported("import \xE2\x80\xA6 = require()", i);
        return importExportEnd(i);
    }

    Index exportStatement(Index i) {
        if (i + 1 >= tokens_.size()) return i + 1;
        if (tokens_.isP(i + 1, "=")) return record_.unsupported("export =", i);
        if (tokens_.is(i + 1, "type") && (tokens_.isP(i + 2, "{") || tokens_.isP(i + 2, "*")))
            return blankThrough(i, moduleSpecifierEnd(i));
        if (tokens_.is(i + 1, "type") && isTypeAlias(i + 1)) return blankThrough(i, typeAliasEnd(i + 1));
        if (tokens_.is(i + 1, "interface")) return blankThrough(i, interfaceEnd(i + 1));
        if (tokens_.is(i + 1, "declare")) return blankThrough(i, declareEnd(i + 1));
        if (tokens_.is(i + 1, "enum") || (tokens_.is(i + 1, "const") && tokens_.is(i + 2, "enum")))
            return record_.unsupported("enum", i);
        if (tokens_.is(i + 1, "namespace")) return record_.unsupported("namespace", i);
        if (tokens_.is(i + 1, "as")) return record_.unsupported("export as namespace", i);
        if (tokens_.isP(i + 1, "{") || tokens_.isP(i + 1, "*")) return importExportEnd(i);
        return i + 1;
    }

    // A line break inside an import or export list does not end the statement after these.
    bool continuesStatement(Index k) const {
        return tokens_.isP(k - 1, ",") || tokens_.isP(k - 1, "{") || tokens_.is(k, "from") ||
               tokens_.isP(k, "}") || tokens_.isP(k, ",");
    }

    Index importExportEnd(Index i) {
        const Index first = i + 1;
        if (first >= tokens_.size()) return first;
        Index k = first;
        while (true) {
            if (tokens_.isKind(k, Kind::string)) return k + 1;
            if (tokens_.isP(k, ";")) return k + 1;
            if (k > first && tokens_.newlineBefore(k) && !continuesStatement(k)) return k;
            if (tokens_.isP(k, "{") && pairs_.matchOf(k) >= 0) {
                const Index m = pairs_.matchOf(k);
                Index v = k + 1;
                while (v < m) {
                    Index o = v;
                    while (o < m && !tokens_.isP(o, ","))
                        ++o;
                    if (tokens_.is(v, "type") && v + 1 < o) record_.blank(v, o < m ? o + 1 : o);
                    v = o + 1;
                }
                k = m + 1;
            } else {
                ++k;
            }
            if (k >= tokens_.size()) return k;
        }
    }

    Index moduleSpecifierEnd(Index i) const {
        Index k = i + 1;
        while (k < tokens_.size()) {
            if (tokens_.isKind(k, Kind::string)) return tokens_.isP(k + 1, ";") ? k + 2 : k + 1;
            if (tokens_.isP(k, ";")) return k + 1;
            if (k > i + 1 && tokens_.newlineBefore(k) && !continuesStatement(k)) return k;
            k = tokens_.isOpening(k) && pairs_.matchOf(k) >= 0 ? pairs_.matchOf(k) + 1 : k + 1;
        }
        return k;
    }

    bool isTypeAlias(Index i) const {
        return i + 2 < tokens_.size() && tokens_.isId(i + 1) && !tokens_.newlineBefore(i + 1) &&
               (tokens_.isP(i + 2, "=") || tokens_.isP(i + 2, "<"));
    }

    Index typeAliasEnd(Index i) {
        Index b = i + 2;
        if (tokens_.isP(b, "<")) {
            const auto q = pairs_.typeArgumentsEnd(b, true);
            if (!q) return record_.typeUnparseable(b);
            b = *q;
        }
        if (!tokens_.isP(b, "=")) return record_.typeUnparseable(b);
        const auto e = types_.skip(b + 1);
        if (!e) return record_.typeUnparseable(b + 1);
        return tokens_.isP(*e, ";") ? *e + 1 : *e;
    }

    Index interfaceEnd(Index i) {
        Index a = i + 1;
        if (tokens_.isId(a)) ++a;
        if (tokens_.isP(a, "<")) {
            const auto q = pairs_.typeArgumentsEnd(a, true);
            if (!q) return record_.typeUnparseable(a);
            a = *q;
        }
        while (a < tokens_.size() && !tokens_.isP(a, "{")) {
            const auto q = tokens_.isP(a, "<") ? pairs_.typeArgumentsEnd(a, false) : std::nullopt;
            a = q ? *q : a + 1;
        }
        if (a >= tokens_.size()) return record_.typeUnparseable(i);
        return pairs_.matchOf(a) + 1;
    }

    Index declareEnd(Index i) const {
        Index r = i + 1;
        if (r >= tokens_.size()) return r;
        while (true) {
            if (tokens_.isP(r, ";")) return r + 1;
            if (tokens_.isP(r, "{") && pairs_.matchOf(r) >= 0) return pairs_.matchOf(r) + 1;
            if (r > i + 1 && tokens_.newlineBefore(r) &&
                !(tokens_.isP(r, "|") || tokens_.isP(r, "&") || tokens_.isP(r, ".") ||
                  tokens_.isP(r - 1, ":") || tokens_.isP(r - 1, ",") || tokens_.isP(r - 1, "|")))
                return r;
            r = tokens_.isOpening(r) && pairs_.matchOf(r) >= 0 ? pairs_.matchOf(r) + 1 : r + 1;
            if (r >= tokens_.size()) return r;
        }
    }

    TokenView tokens_;
    const TokenPairs& pairs_;
    TypeGrammar types_;
    StripRecord record_;
    std::vector<signed char> paramParens_; // -1 none, 1 a parameter list, 0 the binding of "catch"
    std::vector<bool> classBraces_;
    std::vector<bool> classesRead_;
    std::vector<bool> conditionalColons_; // the ":" of a conditional expression
    std::vector<Frame> frames_;
    Index lineStartSeen_ = -1;
};

} // namespace

Expected<std::string, ExtensionLoadError> strip(std::string_view text) {
    // Malformed UTF-8 is read as the engine will read it, so that blanking keeps the length of
    // the text that actually runs.
    const std::string repaired = Text::isValidUTF8(text) ? std::string() : Text::repairUTF8(text);
    const std::string_view source = repaired.empty() ? text : std::string_view(repaired);
    auto tokens = ScriptLexer::tokenize(source);
    if (!tokens) return unexpected(std::move(tokens).error());
    const TokenView view(source, *tokens);
    const auto pairs = TokenPairs::of(view);
    if (!pairs) {
        const TokenPairs::Unpaired& unpaired = pairs.error();
        return unexpected(ExtensionLoadError::invalid(std::string(unpaired.key),
                                                      {ScriptLexer::line(view[unpaired.at].start, source)}));
    }
    Stripper stripper(view, *pairs);
    if (!stripper.run()) {
        const Failure& failure = stripper.record().failure();
        const std::int64_t line = stripper.record().failureLine();
        if (failure.key == "error.ts.unsupported")
            return unexpected(ExtensionLoadError::invalid(failure.key, {failure.feature, line}));
        return unexpected(ExtensionLoadError::invalid(failure.key, {line}));
    }
    const ScriptEdits& edits = stripper.record().edits();
    if (edits.isEmpty()) return std::string(source);
    if (const auto overlap = edits.firstOverlap())
        return unexpected(
            ExtensionLoadError::invalid("error.ts.overlappingEdits", {ScriptLexer::line(*overlap, source)}));
    return edits.apply(source);
}

} // namespace velmo::TSStripper
