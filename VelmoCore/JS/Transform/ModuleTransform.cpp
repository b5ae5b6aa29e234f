#include "JS/Transform/ModuleTransform.h"

#include "Base/Text.h"
#include "JS/Transform/ScriptEdits.h"
#include "JS/Transform/ScriptLexer.h"

#include <algorithm>
#include <optional>
#include <unordered_set>
#include <utility>
#include <vector>

namespace velmo::ModuleTransform {

namespace {

using Kind = ScriptToken::Kind;

// Words that begin a new statement on a new line, so that an initialiser without a ";" ends
// before them.
bool beginsStatement(std::string_view word) {
    static const std::unordered_set<std::string_view> words{
        "const",  "let",   "var",      "function", "class",    "export", "import",
        "if",     "for",   "while",    "do",       "switch",   "try",    "throw",
        "return", "break", "continue", "async",    "debugger", "with",   "yield",
    };
    return words.contains(word);
}

struct Failure {
    std::string_view key;
    std::int64_t offset;
};

class Rewriter {
public:
    Rewriter(std::string_view bytes, const std::vector<ScriptToken>& tokens)
        : bytes_(bytes), tokens_(tokens), n_(tokens.size()) {}

    std::optional<Failure> run() {
        std::int64_t depth = 0;
        std::size_t i = 0;
        while (i < n_) {
            const ScriptToken& token = tokens_[i];
            if (token.kind == Kind::punct) {
                const std::string_view t = raw(i);
                if (t == "{" || t == "(" || t == "[") ++depth;
                if (t == "}" || t == ")" || t == "]") --depth;
            } else if (token.kind == Kind::identifier && depth == 0 && !afterDot(i)) {
                const std::string_view t = raw(i);
                if (t == "import" && !isPunct(i + 1, "(") && !isPunct(i + 1, ".")) {
                    auto next = rewriteImport(i);
                    if (!next) return next.error();
                    i = *next;
                    continue;
                }
                if (t == "export") {
                    auto next = rewriteExport(i);
                    if (!next) return next.error();
                    i = *next;
                    continue;
                }
            }
            ++i;
        }
        if (exportSeen_) {
            edits_.insert("Object.defineProperty(exports, \"__esModule\", { value: true }); ",
                          markerPosition());
            if (!exports_.empty()) {
                std::string trailer = "\n";
                for (std::size_t k = 0; k < exports_.size(); ++k) {
                    if (k > 0) trailer += ' ';
                    trailer += "exports." + exports_[k].first + " = " + exports_[k].second + ";";
                }
                edits_.insert(std::move(trailer), static_cast<std::int64_t>(bytes_.size()));
            }
        }
        return std::nullopt;
    }

    const ScriptEdits& edits() const { return edits_; }

private:
    using Step = Expected<std::size_t, Failure>;

    std::string_view raw(std::size_t i) const {
        const ScriptToken& token = tokens_[i];
        return bytes_.substr(static_cast<std::size_t>(token.start),
                             static_cast<std::size_t>(token.end - token.start));
    }
    std::string text(std::size_t i) const {
        return i < n_ ? ScriptLexer::text(tokens_[i], bytes_) : std::string();
    }
    bool is(std::size_t i, std::string_view word) const { return i < n_ && raw(i) == word; }
    bool isPunct(std::size_t i, std::string_view punct) const {
        return i < n_ && tokens_[i].kind == Kind::punct && raw(i) == punct;
    }
    bool isKind(std::size_t i, Kind kind) const { return i < n_ && tokens_[i].kind == kind; }
    bool afterDot(std::size_t i) const { return i > 0 && (isPunct(i - 1, ".") || isPunct(i - 1, "?.")); }
    Failure failAt(std::string_view key, std::size_t i) const {
        return {key, tokens_[std::min(i, n_ - 1)].start};
    }

    std::size_t statementEnd(std::size_t j) const {
        if ((is(j, "with") || is(j, "assert")) && isPunct(j + 1, "{")) {
            j += 2;
            while (j < n_ && !isPunct(j, "}"))
                ++j;
            ++j;
        }
        if (isPunct(j, ";")) ++j;
        return std::min(j, n_);
    }

    std::string lineFeedsIn(std::int64_t start, std::int64_t end) const {
        const auto range =
            bytes_.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start));
        return std::string(static_cast<std::size_t>(std::count(range.begin(), range.end(), '\n')), '\n');
    }

    // Replaces tokens i ..< e by `text` on one line, keeping the line feeds they spanned.
    void replaceStatement(std::size_t i, std::size_t e, std::string text) {
        const std::int64_t start = tokens_[i].start;
        const std::int64_t end = tokens_[e - 1].end;
        edits_.replace(start, end, std::move(text) + lineFeedsIn(start, end));
    }

    // Removes the bytes from token i up to token k, keeping their line feeds.
    void removeKeywords(std::size_t i, std::size_t k) {
        const std::int64_t start = tokens_[i].start;
        const std::int64_t end = tokens_[k].start;
        edits_.replace(start, end, lineFeedsIn(start, end));
    }

    std::string moduleName() { return "__zubImport" + std::to_string(++moduleCounter_); }

    Step rewriteImport(std::size_t i) {
        if (isKind(i + 1, Kind::string)) {
            const std::size_t e = statementEnd(i + 2);
            replaceStatement(i, e, "require(" + text(i + 1) + ");");
            return e;
        }
        std::size_t p = i + 1;
        std::optional<std::string> defaultName;
        std::optional<std::string> namespaceName;
        std::vector<std::string> entries;
        if (isKind(p, Kind::identifier) && raw(p) != "from") {
            defaultName = text(p);
            p = i + 2;
            if (isPunct(p, ",")) ++p;
        }
        if (isPunct(p, "*")) {
            if (!is(p + 1, "as") || p + 2 >= n_) return unexpected(failAt("error.module.importStarNoAs", p));
            namespaceName = text(p + 2);
            p += 3;
        } else if (isPunct(p, "{")) {
            ++p;
            while (p < n_ && !isPunct(p, "}")) {
                std::string name = text(p++);
                if (is(p, "as") && p + 1 < n_) {
                    std::string alias = text(p + 1);
                    p += 2;
                    if (alias != name) name += ": " + alias;
                }
                entries.push_back(std::move(name));
                if (isPunct(p, ",")) ++p;
            }
            ++p;
        }
        if (!is(p, "from") || !isKind(p + 1, Kind::string))
            return unexpected(failAt("error.module.importUnparseable", i));
        const std::string require = "require(" + text(p + 1) + ")";

        std::vector<std::string> lines;
        std::string source = require;
        const int kinds =
            int(defaultName.has_value()) + int(namespaceName.has_value()) + int(!entries.empty());
        if (kinds >= 2) {
            source = moduleName();
            lines.push_back("const " + source + " = " + require + ";");
        }
        if (defaultName) lines.push_back("const " + *defaultName + " = __zubDefault(" + source + ");");
        if (namespaceName) lines.push_back("const " + *namespaceName + " = " + source + ";");
        if (!entries.empty())
            lines.push_back("const { " + joined(entries, ", ") + " } = " + source + " ?? {};");
        if (lines.empty()) lines.push_back(source + ";");

        const std::size_t e = statementEnd(p + 2);
        replaceStatement(i, e, joined(lines, " "));
        return e;
    }

    Step rewriteExport(std::size_t i) {
        exportSeen_ = true;
        if (i + 1 >= n_) return unexpected(failAt("error.module.exportUnparseable", i));
        if (is(i + 1, "default")) return rewriteExportDefault(i);
        if (isPunct(i + 1, "*")) return rewriteExportStar(i);
        if (isPunct(i + 1, "{")) return rewriteExportList(i);

        const std::size_t k = is(i + 1, "async") ? i + 2 : i + 1;
        const bool variable = is(k, "const") || is(k, "let") || is(k, "var");
        const bool function = is(k, "function");
        if (!(variable || function || is(k, "class")) || k + 1 >= n_)
            return unexpected(failAt("error.module.exportUnparseable", i));
        removeKeywords(i, i + 1);
        if (variable) {
            collectDeclaredNames(k + 1);
        } else {
            const std::size_t name = function && isPunct(k + 1, "*") ? k + 2 : k + 1;
            if (isKind(name, Kind::identifier)) exports_.emplace_back(text(name), text(name));
        }
        return i + 1;
    }

    Step rewriteExportDefault(std::size_t i) {
        const bool async = is(i + 2, "async");
        const std::size_t k = async ? i + 3 : i + 2;
        const bool function = is(k, "function");
        if (!function && !is(k, "class")) {
            // An expression: it keeps its own leading space after the "=".
            replaceStatement(i, i + 2, "exports.default =");
            return i + 2;
        }
        const std::size_t e = function && isPunct(k + 1, "*") ? k + 2 : k + 1;
        if (e >= n_) return unexpected(failAt("error.module.exportDefaultIncomplete", i));
        const std::size_t declaration = async ? i + 2 : k;
        removeKeywords(i, declaration);
        if (isKind(e, Kind::identifier) && raw(e) != "extends") {
            exports_.emplace_back("default", text(e));
        } else {
            edits_.insert(" __zubDefaultExport ", tokens_[e].start);
            exports_.emplace_back("default", "__zubDefaultExport");
        }
        return declaration;
    }

    Step rewriteExportStar(std::size_t i) {
        std::optional<std::string> name;
        std::size_t p = i + 2;
        if (is(i + 2, "as")) {
            name = text(i + 3);
            p = i + 4;
        }
        if (!is(p, "from") || !isKind(p + 1, Kind::string))
            return unexpected(failAt("error.module.exportStarUnparseable", i));
        const std::string require = "require(" + text(p + 1) + ")";
        const std::size_t e = statementEnd(p + 2);
        if (name) {
            replaceStatement(i, e, "exports." + *name + " = " + require + ";");
        } else {
            replaceStatement(
                i, e,
                "{ const m = " + require +
                    " ?? {}; for (const k of Object.keys(m)) if (k !== \"default\" && k !== \"__esModule\") "
                    "exports[k] = m[k]; }");
        }
        return e;
    }

    Step rewriteExportList(std::size_t i) {
        std::vector<std::pair<std::string, std::string>> entries; // (exported, local)
        std::size_t p = i + 2;
        while (p < n_ && !isPunct(p, "}")) {
            std::string local = text(p++);
            std::string exported = local;
            if (is(p, "as")) {
                exported = text(p + 1);
                p += 2;
            }
            entries.emplace_back(std::move(exported), std::move(local));
            if (isPunct(p, ",")) ++p;
        }
        const std::size_t q = std::min(p + 1, n_);
        if (is(q, "from") && isKind(q + 1, Kind::string)) {
            const std::string module = moduleName();
            std::vector<std::string> assignments;
            for (const auto& [exported, local] : entries) {
                assignments.push_back(local == "default"
                                          ? "exports." + exported + " = __zubDefault(" + module + ");"
                                          : "exports." + exported + " = " + module + "?." + local + ";");
            }
            const std::size_t e = statementEnd(q + 2);
            replaceStatement(i, e,
                             "{ const " + module + " = require(" + text(q + 1) + "); " +
                                 joined(assignments, " ") + " }");
            return e;
        }
        const std::size_t e = statementEnd(q);
        replaceStatement(i, e, "");
        for (auto& entry : entries)
            exports_.push_back(std::move(entry));
        return e;
    }

    // The names bound by the declarators of a variable declaration, from the token after its
    // keyword.
    void collectDeclaredNames(std::size_t j) {
        while (j < n_) {
            if (isPunct(j, "{") || isPunct(j, "[")) {
                j = collectPatternNames(j);
            } else if (isKind(j, Kind::identifier)) {
                exports_.emplace_back(text(j), text(j));
                ++j;
            } else {
                return;
            }
            if (isPunct(j, "=")) j = skipInitialiser(j + 1);
            if (!isPunct(j, ",")) return;
            ++j;
        }
    }

    // The index of the token that ends the initialiser beginning at `first`.
    std::size_t skipInitialiser(std::size_t first) const {
        std::int64_t depth = 0;
        std::int64_t openSubstitutions = 0;
        for (std::size_t j = first; j < n_; ++j) {
            const ScriptToken& token = tokens_[j];
            if (depth == 0) {
                if (isPunct(j, ",") || isPunct(j, ";")) return j;
                if (token.kind == Kind::identifier && token.newlineBefore && j != first &&
                    beginsStatement(raw(j)))
                    return j;
            }
            if (token.kind == Kind::punct) {
                const std::string_view t = raw(j);
                if (t == "{" || t == "[" || t == "(") ++depth;
                if (t == "}" || t == "]" || t == ")") --depth;
            } else if (token.kind == Kind::templatePart || token.kind == Kind::templateText) {
                const std::string_view t = raw(j);
                if (t.starts_with('}') && openSubstitutions > 0) {
                    --depth;
                    --openSubstitutions;
                }
                if (token.kind == Kind::templatePart) {
                    ++depth;
                    ++openSubstitutions;
                }
            }
        }
        return n_;
    }

    // Collects the names bound by the destructuring pattern that opens at `j`; property keys and
    // the names inside default values are not bindings. Returns the index after the pattern.
    std::size_t collectPatternNames(std::size_t j) {
        std::int64_t depth = 0;
        std::int64_t defaultDepth = 0;
        bool binding = true;
        while (j < n_) {
            const ScriptToken& token = tokens_[j];
            const std::string_view t = raw(j);
            if (token.kind == Kind::punct && (t == "{" || t == "[" || t == "(")) {
                ++depth;
            } else if (token.kind == Kind::punct && (t == "}" || t == "]" || t == ")")) {
                --depth;
                if (!binding && depth < defaultDepth) {
                    binding = true;
                    defaultDepth = 0;
                }
            } else if (token.kind == Kind::punct && t == "=") {
                if (binding) defaultDepth = depth;
                binding = false;
            } else if (token.kind == Kind::punct && t == ",") {
                if (!binding && depth == defaultDepth) {
                    binding = true;
                    defaultDepth = 0;
                }
            } else if (token.kind == Kind::identifier && binding) {
                const bool key = isPunct(j + 1, ":") || (j > 0 && isPunct(j - 1, "."));
                if (!key && (isPunct(j + 1, ",") || isPunct(j + 1, "}") || isPunct(j + 1, "]") ||
                             isPunct(j + 1, "=")))
                    exports_.emplace_back(text(j), text(j));
            }
            ++j;
            if (depth <= 0) break;
        }
        return j;
    }

    // After a "#!" line and the directive prologue, so that "use strict" stays a directive.
    std::int64_t markerPosition() const {
        const auto size = static_cast<std::int64_t>(bytes_.size());
        std::int64_t position = 0;
        if (bytes_.starts_with("#!")) {
            const auto lineFeed = bytes_.find('\n');
            position = lineFeed == std::string_view::npos ? size : static_cast<std::int64_t>(lineFeed) + 1;
        }
        std::size_t j = 0;
        while (isKind(j, Kind::string)) {
            std::size_t next = j + 1;
            if (isPunct(next, ";")) {
                ++next;
            } else if (next < n_ && !tokens_[next].newlineBefore) {
                break;
            }
            if (next >= n_) return size;
            position = tokens_[next].start;
            j = next;
        }
        return position;
    }

    static std::string joined(const std::vector<std::string>& parts, std::string_view separator) {
        std::string out;
        for (std::size_t k = 0; k < parts.size(); ++k) {
            if (k > 0) out += separator;
            out += parts[k];
        }
        return out;
    }

    std::string_view bytes_;
    const std::vector<ScriptToken>& tokens_;
    std::size_t n_;
    ScriptEdits edits_;
    std::vector<std::pair<std::string, std::string>> exports_; // (exported name, value text)
    bool exportSeen_ = false;
    int moduleCounter_ = 0;
};

} // namespace

Expected<bool, ExtensionLoadError> isModule(std::string_view source) {
    auto tokens = ScriptLexer::tokenize(source);
    if (!tokens) return unexpected(std::move(tokens).error());
    const auto& list = *tokens;
    auto textOf = [&](std::size_t i) {
        return source.substr(static_cast<std::size_t>(list[i].start),
                             static_cast<std::size_t>(list[i].end - list[i].start));
    };
    auto isPunct = [&](std::size_t i, std::string_view punct) {
        return i < list.size() && list[i].kind == Kind::punct && textOf(i) == punct;
    };
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (list[i].kind != Kind::identifier) continue;
        if (i > 0 && (isPunct(i - 1, ".") || isPunct(i - 1, "?."))) continue;
        const std::string_view word = textOf(i);
        if (word == "export") return true;
        if ((word == "define" || word == "defineExtension") && isPunct(i + 1, "(")) return true;
        if ((word == "module" || word == "exports") && !isPunct(i + 1, ":")) return true;
    }
    return false;
}

namespace {

// Whether `word` stands in the text with no ASCII identifier character on either side. Only such
// an occurrence can be the keyword (keywords cannot be written with escapes), so text without one
// needs no rewriting; "exports.x = x" does not count.
bool mentionsWord(std::string_view source, std::string_view word) {
    auto isWordByte = [](char c) {
        return Text::isASCIILetter(c) || Text::isASCIIDigit(c) || c == '_' || c == '$';
    };
    for (std::size_t at = source.find(word); at != std::string_view::npos; at = source.find(word, at + 1)) {
        const std::size_t end = at + word.size();
        if ((at == 0 || !isWordByte(source[at - 1])) && (end == source.size() || !isWordByte(source[end])))
            return true;
    }
    return false;
}

} // namespace

Expected<std::string, ExtensionLoadError> toCommonJS(std::string_view source) {
    if (!mentionsWord(source, "import") && !mentionsWord(source, "export")) return std::string(source);
    auto tokens = ScriptLexer::tokenize(source);
    if (!tokens) return unexpected(std::move(tokens).error());
    Rewriter rewriter(source, *tokens);
    if (const auto failure = rewriter.run())
        return unexpected(ScriptLexer::lineError(failure->key, ScriptLexer::line(failure->offset, source)));
    const ScriptEdits& edits = rewriter.edits();
    if (edits.isEmpty()) return std::string(source);
    if (const auto overlap = edits.firstOverlap())
        return unexpected(ExtensionLoadError::invalid("error.module.overlappingEdits",
                                                      {ScriptLexer::line(*overlap, source)}));
    return edits.apply(source);
}

} // namespace velmo::ModuleTransform
