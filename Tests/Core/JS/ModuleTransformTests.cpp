/*
 * Compares, character by character, the CommonJS text that ModuleTransform makes from import and
 * export statements, so spaces and line breaks in the expected strings count. Two tables cover
 * what is rewritten and what has to stay as it is, and a third covers statements that are refused
 * with a message key and a line. The last test asks isModule whether a source uses module features
 * at all. The tests share no changing state, and the transformed code is never run here.
 */
#include "JS/Transform/ModuleTransform.h"
#include "JS/Transform/ScriptLexer.h"

#include <gtest/gtest.h>
#include <string>

namespace velmo {

namespace {

// Stands in front of the code wherever an export statement was rewritten; a file with imports only
// doesn't get it. It holds no line break, so the lines after it keep their numbers.
const std::string marker = "Object.defineProperty(exports, \"__esModule\", { value: true }); ";

// Turns a refusal into text as well, so a row that fails unexpectedly shows its reason in the
// comparison instead of reading a value that isn't there.
std::string rewritten(std::string_view source) {
    auto result = ModuleTransform::toCommonJS(source);
    return result ? *result : "error: " + result.error().description();
}

TEST(ModuleTransformTest, RewritesImports) {
    const struct {
        const char* name;
        const char* source;
        std::string expected;
    } cases[] = {
        {"side effect", "import './a';\nx();", "require('./a');\nx();"},
        {"side effect with attributes", "import 'a' with { type: 'json' }; x", "require('a'); x"},
        {"default", "import a from \"a\";", "const a = __zubDefault(require(\"a\"));"},
        {"namespace", "import * as ns from 'a'", "const ns = require('a');"},
        {"named with alias", "import { a, b as c, d as d } from 'm';",
         "const { a, b: c, d } = require('m') ?? {};"},
        {"empty braces", "import {} from 'm';", "require('m');"},
        {"default and named share a temporary, numbered per file",
         "import a, { b } from 'm';\nimport c, * as d from 'n';",
         "const __zubImport1 = require('m'); const a = __zubDefault(__zubImport1); const { b } = "
         "__zubImport1 ?? {};\n"
         "const __zubImport2 = require('n'); const c = __zubDefault(__zubImport2); const d = __zubImport2;"},
        {"over three lines keeps the line count", "import {\n  a\n} from 'm' // note\nnext;",
         "const { a } = require('m') ?? {};\n\n // note\nnext;"},
        {"with a trailing assert clause", "import j from './j.json' assert { type: 'json' };",
         "const j = __zubDefault(require('./j.json'));"},
        {"dynamic import and meta stay", "import('a').then(f); import.meta.url",
         "import('a').then(f); import.meta.url"},
        {"inside a block stays", "{ import a from 'a'; }", "{ import a from 'a'; }"},
        {"property named import stays", "x.import a from 'a'", "x.import a from 'a'"},
        {"only in a comment and a string", "// import a\n'export';", "// import a\n'export';"},
        {"no keyword at all, even unlexable", "'open", "'open"},
        {"keywords only inside longer names, even unlexable", "exports.a = 1; reimport(); $export_; 'open",
         "exports.a = 1; reimport(); $export_; 'open"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(rewritten(c.source), c.expected) << c.name;
}

// Exported declarations stay in place without their keyword, and the assignments to exports follow
// at the end of the file. Re-exports are written where they stand; those that need a temporary get
// a block of their own, which keeps its name out of the module's scope.
TEST(ModuleTransformTest, RewritesExports) {
    // Patterns export the local names: "{ b: c }" gives exports.c, and the comma inside f(1, 2)
    // doesn't begin another variable. An anonymous default function or class receives a name,
    // because the assignment at the end needs something to refer to. Directives and a hashbang
    // line must stay first to have their effect, so the marker goes after them. The assignments
    // begin on a new line, since a closing line comment would otherwise swallow them.
    const struct {
        const char* name;
        const char* source;
        std::string expected;
    } cases[] = {
        {"default expression", "export default { a: 1 };", marker + "exports.default = { a: 1 };"},
        {"default async arrow", "export default async () => 1;", marker + "exports.default = async () => 1;"},
        {"default anonymous function", "export default function () {}",
         marker + "function  __zubDefaultExport () {}\nexports.default = __zubDefaultExport;"},
        {"default anonymous generator", "export default function* () {}",
         marker + "function*  __zubDefaultExport () {}\nexports.default = __zubDefaultExport;"},
        {"default named async function", "export default async function run() {}",
         marker + "async function run() {}\nexports.default = run;"},
        {"default class extending", "export default class extends Base {}",
         marker + "class  __zubDefaultExport extends Base {}\nexports.default = __zubDefaultExport;"},
        {"const with patterns", "export const a = f(1, 2), { b: c, d = g(e), ...rest } = h;",
         marker + "const a = f(1, 2), { b: c, d = g(e), ...rest } = h;\nexports.a = a; exports.c = c; "
                  "exports.d = d; "
                  "exports.rest = rest;"},
        {"let with array pattern and template initialiser", "export let [x, [y] = [z]] = `${ {a} }`, w;",
         marker + "let [x, [y] = [z]] = `${ {a} }`, w;\nexports.x = x; exports.y = y; exports.w = w;"},
        {"initialiser ends at a statement on a new line", "export var v = 1\nfunction f() {}",
         marker + "var v = 1\nfunction f() {}\nexports.v = v;"},
        {"function and async function", "export function f() {}\nexport async function* g() {}",
         marker + "function f() {}\nasync function* g() {}\nexports.f = f; exports.g = g;"},
        {"class", "export class C {}", marker + "class C {}\nexports.C = C;"},
        {"local list over lines", "const a = 1, b = 2;\nexport {\n a,\n b as c };\nnext",
         marker + "const a = 1, b = 2;\n\n\n\nnext\nexports.a = a; exports.c = b;"},
        {"re-export list", "export { default, a as b } from './m';",
         marker + "{ const __zubImport1 = require('./m'); exports.default = __zubDefault(__zubImport1); "
                  "exports.b = __zubImport1?.a; }"},
        {"star", "export * from 'm';",
         marker +
             "{ const m = require('m') ?? {}; for (const k of Object.keys(m)) if (k !== \"default\" && k !== "
             "\"__esModule\") exports[k] = m[k]; }"},
        {"star as name", "export * as ns from 'm';", marker + "exports.ns = require('m');"},
        {"marker after directives", "'use strict';\n\"use client\"\nexport const a = 1;",
         "'use strict';\n\"use client\"\n" + marker + "const a = 1;\nexports.a = a;"},
        {"string that is no directive", "'a'.length; export {}", marker + "'a'.length; "},
        {"marker after the hashbang line", "#!/usr/bin/env node\nexport {};",
         "#!/usr/bin/env node\n" + marker},
        {"trailer after a closing line comment", "export const a = 1 // end",
         marker + "const a = 1 // end\nexports.a = a;"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(rewritten(c.source), c.expected) << c.name;
}

TEST(ModuleTransformTest, RefusesUnreadableStatementsOnTheirLine) {
    const struct {
        const char* name;
        const char* source;
        const char* key;
        std::int64_t line;
    } cases[] = {
        {"import without from", "\nimport a 'm';", "error.module.importUnparseable", 2},
        {"import at the end", "import", "error.module.importUnparseable", 1},
        {"import star without as", "import\n* from 'm';", "error.module.importStarNoAs", 2},
        {"export at the end", "x;\nexport", "error.module.exportUnparseable", 2},
        {"export assignment", "export = a;", "error.module.exportUnparseable", 1},
        {"export of a bare keyword", "export const", "error.module.exportUnparseable", 1},
        {"export star without from", "export * as ns;", "error.module.exportStarUnparseable", 1},
        {"default function without a body", "\n\nexport default async function",
         "error.module.exportDefaultIncomplete", 3},
    };
    for (const auto& c : cases) {
        const auto result = ModuleTransform::toCommonJS(c.source);
        // Stops the test here, because a successful result has no error to read in the next
        // comparison.
        ASSERT_FALSE(result) << c.name;
        EXPECT_EQ(result.error(), ScriptLexer::lineError(c.key, c.line)) << c.name;
    }
    // The string isn't closed before the line ends. The lexer's own error comes through unchanged,
    // with its key and line, instead of being reported as an unreadable import.
    const auto unlexable = ModuleTransform::toCommonJS("import a from 'm\n");
    ASSERT_FALSE(unlexable);
    EXPECT_EQ(unlexable.error(), ScriptLexer::lineError("error.lex.string", 1));
}

// Names count only where they act as free names in code: "a.module", a property key, a comment or
// a string doesn't make a module, and define has to be called, not assigned. An import alone gives
// false, while an export gives true even behind an if. The inside of "${...}" in a template is
// code, so module counts there.
TEST(ModuleTransformTest, TellsModulesFromPlainScripts) {
    const struct {
        const char* source;
        bool expected;
    } cases[] = {
        {"module.exports = {}", true},
        {"exports.a = 1", true},
        {"define(() => 1)", true},
        {"defineExtension({})", true},
        {"if (x) export const a = 1", true},
        {"const o = { module: 1, exports: 2 }", false},
        {"a.module; a?.exports; define = 1", false},
        {"'module' // exports\n/* define( */", false},
        {"import a from 'a'; a()", false},
        {"`${module}`", true},
    };
    for (const auto& c : cases) {
        const auto result = ModuleTransform::isModule(c.source);
        // Checks that there is an answer at all; the answer itself, which may be false, is read on
        // the next line.
        ASSERT_TRUE(result) << c.source;
        EXPECT_EQ(*result, c.expected) << c.source;
    }
    // This is about the missing answer, not about the answer false: the comment is never closed,
    // so the source can't be read.
    EXPECT_FALSE(ModuleTransform::isModule("/* open"));
}

} // namespace

} // namespace velmo
