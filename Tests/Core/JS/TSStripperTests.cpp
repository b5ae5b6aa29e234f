#include "JS/Transform/ModuleTransform.h"
#include "JS/Transform/ScriptLexer.h"
#include "JS/Transform/TSStripper.h"

#include <gtest/gtest.h>
#include <string>

namespace velmo {

namespace {

std::string stripped(std::string_view source) {
    auto result = TSStripper::strip(source);
    return result ? *result : "error: " + result.error().description();
}

struct Case {
    const char* name;
    const char* source;
    const char* expected;
};

void expectStripped(const Case* begin, const Case* end) {
    for (const Case* c = begin; c != end; ++c) {
        const std::string result = stripped(c->source);
        EXPECT_EQ(result, c->expected) << c->name;
        EXPECT_EQ(result.size(), std::string_view(c->source).size()) << c->name;
    }
}

TEST(TSStripperTest, BlanksExpressionTypeSyntax) {
    const Case cases[] = {
        {"plain JavaScript", "const a = b < c && d > (e);", "const a = b < c && d > (e);"},
        {"nothing but a comment", "// x: number", "// x: number"},
        {"annotated variable", "let x: number = 1;", "let x         = 1;"},
        {"annotation over two lines", "let x: {\n a: 1 } = y;\nz", "let x   \n        = y;\nz"},
        {"later declarator", "let a: A = 1, b: B;", "let a    = 1, b   ;"},
        {"definite assignment", "let x!: T;", "let x    ;"},
        {"destructuring annotation", "const { a }: T = o;", "const { a }    = o;"},
        {"non-null before a dot", "a!.b", "a .b"},
        {"not after an if condition", "if (a) !b", "if (a) !b"},
        {"not at the start of a line", "a\n!b", "a\n!b"},
        {"inequality stays", "a != b !== c", "a != b !== c"},
        {"call with type arguments", "f<T>(x)", "f   (x)"},
        {"comparison stays", "a < b", "a < b"},
        {"comparison pair that reads as a call", "a < b > (c)", "a       (c)"},
        {"tagged template with type arguments", "tag<T>`x`", "tag   `x`"},
        {"generic arrow function", "const f = <T,>(x: T): T => x;", "const f =     (x   )    => x;"},
        {"as const", "const a = [1] as const;", "const a = [1]         ;"},
        {"satisfies", "x = y satisfies Z;", "x = y            ;"},
        {"as at the start of a line stays", "a\nas(b)", "a\nas(b)"},
        {"catch binding", "try {} catch (e: unknown) {}", "try {} catch (e         ) {}"},
        {"arrow with annotations", "const f = (a: A, b?: B): R => a;", "const f = (a   , b    )    => a;"},
        {"conditional keeps its colon", "x = c ? (a) : b;", "x = c ? (a) : b;"},
        {"property named as a type word", "o.type = o?.as + o.declare", "o.type = o?.as + o.declare"},
        {"module property is code", "module.exports = 1", "module.exports = 1"},
        {"multi-byte character in a type", "let x: \"\xC3\xA9\" = 1;", "let x       = 1;"},
    };
    expectStripped(std::begin(cases), std::end(cases));
}

// Code that a plain reading of the token stream once changed or broke: the stripped text must
// mean what the TypeScript meant.
TEST(TSStripperTest, KeepsWhatOrdinaryCodeMeans) {
    const Case cases[] = {
        {"double logical not", "const ok = !!value;", "const ok = !!value;"},
        {"not after a non-null mark", "a! && !!b", "a  && !!b"},
        {"chain of non-null marks", "a!!.b", "a  .b"},
        {"not after a block", "if (a) {} !b", "if (a) {} !b"},
        {"non-null mark before an assignment", "x! = 1", "x  = 1"},
        {"object literals in both branches", "const o = c ? { a: 1 } : { a: x, b: y };",
         "const o = c ? { a: 1 } : { a: x, b: y };"},
        {"object literal after a nested conditional", "o = a ? b ? {} : { c: d, e: f } : g;",
         "o = a ? b ? {} : { c: d, e: f } : g;"},
        {"label before a block stays a block", "l: { let a: A, b: B; }", "l: { let a   , b   ; }"},
        {"arrow return type over lines", "const f = (): Promise<\n  T\n> => x;",
         "const f = (           \n   \n) => x;"},
        {"type as a value", "void (type satisfies never);", "void (type                );"},
        {"type on its own line is a value", "type\nA = 1", "type\nA = 1"},
        {"postfix increment before a comparison", "while (soFar++ < count) {}", "while (soFar++ < count) {}"},
        {"postfix decrement before an assertion", "n-- as number", "n--          "},
        {"division after a non-null mark", "const t = durationInMs! / factor;",
         "const t = durationInMs  / factor;"},
    };
    expectStripped(std::begin(cases), std::end(cases));
}

TEST(TSStripperTest, MeasuresTypes) {
    const Case cases[] = {
        {"union", "let x: A | B = 1;", "let x        = 1;"},
        {"leading bar on a new line", "let x:\n  | A\n  | B;", "let x \n     \n     ;"},
        {"conditional type", "let x: A extends B ? C : D;", "let x                     ;"},
        {"extends on a new line ends the type", "let x: A\nextends", "let x   \nextends"},
        {"prefix operators", "let x: keyof T, y: readonly T[], z: unique symbol;",
         "let x         , y              , z               ;"},
        {"keyof as a name", "let x: keyof;", "let x       ;"},
        {"array and indexed access", "let x: T[][\"k\"];", "let x          ;"},
        {"bracket on a new line is not part of the type", "let x: T\n[1]", "let x   \n[1]"},
        {"function type", "let f: (a: A) => R = g;", "let f              = g;"},
        {"constructor type", "let c: new () => C;", "let c             ;"},
        {"generic function type", "let g: <T>(a: T) => T;", "let g                ;"},
        {"negative and template literal types", "let n: -1 | `a`;", "let n          ;"},
        {"typeof with a qualified name and arguments", "let t: typeof a.b<C>;", "let t               ;"},
        {"import type", "let i: import('m').T;", "let i               ;"},
        {"nested type arguments", "let m: Map<K, Set<V>>;", "let m                ;"},
        {"type predicate", "function f(x): x is T { return 1; }", "function f(x)         { return 1; }"},
        {"asserts predicate", "function f(x): asserts x is T {}", "function f(x)                 {}"},
    };
    expectStripped(std::begin(cases), std::end(cases));
}

TEST(TSStripperTest, BlanksParametersMembersAndDeclarations) {
    const Case cases[] = {
        {"parameters", "function f(a, b?: B, ...c: C[], { d }: D = {}) {}",
         "function f(a, b    , ...c     , { d }    = {}) {}"},
        {"this parameter", "function f(this: W, a: A) {}", "function f(         a   ) {}"},
        {"parameter named readonly", "function f(readonly) {}", "function f(readonly) {}"},
        {"class member modifiers",
         "class C {\n  private readonly a: number = 1;\n  static s;\n  get g() {}\n}",
         "class C {\n                   a         = 1;\n  static s;\n  get g() {}\n}"},
        {"optional and definite fields", "class C { a?: A; b!: B }", "class C { a    ; b     }"},
        {"declare field and index signature", "class C {\n declare x: T;\n [k: string]: V;\n m() {}\n}",
         "class C {\n              \n                \n m() {}\n}"},
        {"computed member names at line starts", "class C {\n  [Symbol.iterator](): I {}\n  [k]: V;\n}",
         "class C {\n  [Symbol.iterator]()    {}\n  [k]   ;\n}"},
        {"static block", "class C { static { init(); } }", "class C { static { init(); } }"},
        {"method named abstract", "class C { abstract() {} }", "class C { abstract() {} }"},
        {"generic method", "class C { m<T>(a: T): T { return a; } }",
         "class C { m   (a   )    { return a; } }"},
        {"object literal members", "o = { a: 1, b(c: C) {}, ...d };", "o = { a: 1, b(c   ) {}, ...d };"},
        {"function overloads", "function f(a: A): R;\nexport function f(a) { return a; }",
         "                    \nexport function f(a) { return a; }"},
        {"exported overload at the end", "export function f(): void", "                         "},
        {"default export overload goes with export default",
         "export default function f(a: A): R;\nexport default function f(a) {}",
         "                                   \nexport default function f(a) {}"},
        {"method overloads in a class", "class C {\n  static m(a: A): R;\n  m(a): void\n  m(a) {}\n}",
         "class C {\n                    \n            \n  m(a) {}\n}"},
        {"function expression without body is no overload", "x = function (a: A)", "x = function (a   )"},
        {"generic function", "function f<T extends U = V>(a: T): T { return a; }",
         "function f                 (a   )    { return a; }"},
        {"class heritage", "class C<T> extends B<T> implements I, J<K> {}",
         "class C    extends B                       {}"},
        {"class expression", "const D = class<T> implements I {};", "const D = class                 {};"},
        {"class expressions in heritage",
         "class A extends class B<X> extends class implements I { c?: C } { b!: B } implements J { a: A }",
         "class A extends class B    extends class              { c     } { b     }              { a    }"},
        {"class expression as an argument in heritage", "class A extends f(class { x: X }) { a: A }",
         "class A extends f(class { x    }) { a    }"},
        {"heritage through a property named class", "class A extends o.class { a: A }",
         "class A extends o.class { a    }"},
    };
    expectStripped(std::begin(cases), std::end(cases));
}

TEST(TSStripperTest, OverloadedDefaultExportRewritesToOneDefault) {
    const auto script =
        TSStripper::strip("export default function f(a: A): R;\nexport default function f(a) {}");
    ASSERT_TRUE(script);
    const auto rewritten = ModuleTransform::toCommonJS(*script);
    ASSERT_TRUE(rewritten);
    EXPECT_EQ(*rewritten, "Object.defineProperty(exports, \"__esModule\", { value: true });                  "
                          "                  \n"
                          "function f(a) {}\nexports.default = f;");
}

TEST(TSStripperTest, BlanksTypeOnlyStatements) {
    const Case cases[] = {
        {"type-only import", "import type { A, B } from './m';\nx", "                                \nx"},
        {"import named type stays", "import type from 'm';", "import type from 'm';"},
        {"import type specifiers", "import { type A, b, type C } from 'm';",
         "import {         b,        } from 'm';"},
        {"all specifiers type-only", "import { type A } from 'm';", "import {        } from 'm';"},
        {"import list over lines", "import {\n  type A,\n  b\n} from 'm'\nnext",
         "import {\n         \n  b\n} from 'm'\nnext"},
        {"dynamic import", "import('m'); import.meta", "import('m'); import.meta"},
        {"exported type alias and interface",
         "export type A = B;\nexport interface I<T> extends J<T> { a: { b: 1 } }\nx",
         "                  \n                                                  \nx"},
        {"type re-export", "export type { A } from 'm';", "                           "},
        {"local type export list", "export type { A };\nx", "                  \nx"},
        {"type star export", "export type * from 'm'", "                      "},
        {"type alias over lines", "type U =\n  | A\n  | B;\nx", "        \n     \n      \nx"},
        {"type used as a name", "type = 1; type.x", "type = 1; type.x"},
        {"declare const", "declare const a: A\nx", "                  \nx"},
        {"declare module with body", "declare module 'm' { const a: 1; }\nx",
         "                                  \nx"},
        {"declare continued by a union", "declare let a: A\n  | B\nx", "                \n     \nx"},
        {"declare enum", "declare enum E { A }", "                    "},
        {"declare as a name", "declare = 1", "declare = 1"},
    };
    expectStripped(std::begin(cases), std::end(cases));
}

TEST(TSStripperTest, RefusesConstructsWithTheirNameAndLine) {
    const struct {
        const char* name;
        const char* source;
        const char* key;
        const char* featureKey; // localised feature name, or nullptr
        const char* feature;    // fixed feature name
        std::int64_t line;
    } cases[] = {
        {"decorator", "\n@dec class C {}", "error.ts.unsupported", "ts.feature.decorator", nullptr, 2},
        {"angle assertion", "x = <T>y;", "error.ts.unsupported", "ts.feature.angleAssertion", nullptr, 1},
        {"parameter property", "class C {\n constructor(private a) {} }", "error.ts.unsupported",
         "ts.feature.parameterProperty", nullptr, 2},
        {"abstract member", "class C { abstract m(): void; }", "error.ts.unsupported",
         "ts.feature.abstractMember", nullptr, 1},
        {"abstract class", "abstract class C {}", "error.ts.unsupported", "ts.feature.abstractClass", nullptr,
         1},
        {"enum", "enum E { A }", "error.ts.unsupported", nullptr, "enum", 1},
        {"exported const enum", "export const enum E { A }", "error.ts.unsupported", nullptr, "enum", 1},
        {"const enum", "const enum E { A }", "error.ts.unsupported", nullptr, "const enum", 1},
        {"namespace", "namespace N { }", "error.ts.unsupported", nullptr, "namespace", 1},
        {"module block", "module N { }", "error.ts.unsupported", nullptr, "namespace", 1},
        {"import assignment", "import a = require('a');", "error.ts.unsupported", nullptr,
         "import \xE2\x80\xA6 = require()", 1},
        {"export assignment", "export = a;", "error.ts.unsupported", nullptr, "export =", 1},
        {"global export", "export as namespace N;", "error.ts.unsupported", nullptr, "export as namespace",
         1},
        {"closing bracket alone", "a\n)", "error.ts.bracketMismatch", nullptr, nullptr, 2},
        {"unclosed brace", "{\n{\n}", "error.ts.bracketUnclosed", nullptr, nullptr, 1},
        {"type missing at the end", "let a\n:", "error.ts.typeUnparseable", nullptr, nullptr, 2},
        {"type alias without =", "type A<T> B", "error.ts.typeUnparseable", nullptr, nullptr, 1},
        {"interface without body", "interface I extends J", "error.ts.typeUnparseable", nullptr, nullptr, 1},
        {"template literal type with substitution", "let a: `${b}`;", "error.ts.typeUnparseable", nullptr,
         nullptr, 1},
        {"conditional type over a template literal type",
         "x;\ntype S<T> = T extends `${infer A}.${infer B}` ? A : B;", "error.ts.typeUnparseable", nullptr,
         nullptr, 2},
        {"conditional type without its branches", "let v: A extends B;", "error.ts.typeUnparseable", nullptr,
         nullptr, 1},
        {"update before type arguments", "x = ++<T>y;", "error.ts.unsupported", "ts.feature.angleAssertion",
         nullptr, 1},
    };
    for (const auto& c : cases) {
        const auto result = TSStripper::strip(c.source);
        ASSERT_FALSE(result) << c.name;
        std::vector<ErrorArg> args;
        if (c.featureKey) args.emplace_back(NestedKey{c.featureKey, {}});
        if (c.feature) args.emplace_back(std::string(c.feature));
        args.emplace_back(c.line);
        EXPECT_EQ(result.error(), ExtensionLoadError::invalid(c.key, args)) << c.name;
    }
    EXPECT_TRUE(TSStripper::strip("a ( ]"));
    EXPECT_EQ(TSStripper::strip("'open").error(), ScriptLexer::lineError("error.lex.string", 1));
}

TEST(TSStripperTest, ReadsLongChainsOfClassExpressions) {
    // "x = class extends class extends … B {} { a: A } …": every class but the innermost has its
    // body after the whole chain.
    constexpr int depth = 20000;
    std::string source = "x = ";
    std::string expected = "x = ";
    for (int i = 0; i < depth; ++i) {
        source += "class extends ";
        expected += "class extends ";
    }
    source += "B {}";
    expected += "B {}";
    for (int i = 1; i < depth; ++i) {
        source += " { a: A }";
        expected += " { a    }";
    }
    EXPECT_EQ(stripped(source), expected);
}

TEST(TSStripperTest, KeepsLengthForMalformedTextAndDeepNesting) {
    // Read as repaired text: the invalid byte becomes U+FFFD, and the blanking keeps that length.
    EXPECT_EQ(stripped("let x: T = '\xFF';"), "let x    = '\xEF\xBF\xBD';");

    std::string deep = "let x: ";
    for (int i = 0; i < 100000; ++i)
        deep += "(a) => ";
    deep += "T;";
    EXPECT_EQ(TSStripper::strip(deep).error(),
              ExtensionLoadError::invalid("error.ts.typeUnparseable", {std::int64_t(1)}));
}

} // namespace

} // namespace velmo
