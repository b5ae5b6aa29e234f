/*
 * Drives require from inside a running script: each test writes small module files into its own
 * ModulePackage and compares the text that evaluate gives for an expression. The expressions of
 * one test run in order and share state, because globals and cached modules live on from one
 * evaluate call to the next, so moving a line changes what later lines see. An error that escapes
 * the script comes back as text starting with "error: ", followed by the message and the file and
 * line.
 */
#include "Base/LZFSE.h"
#include "Locale/L10n.h"
#include "Support/ModulePackage.h"

#include <gtest/gtest.h>

namespace velmo {

namespace {

// near.js gives 1 because this is its exports object at the top level, so user.js exports 'v' + 1
// = "v1". Adding counter's 'v' and then runs gives "v1v1": the last digit stays 1 although
// counter.js is required twice.
TEST(ModuleLoaderTest, ModulesRunOnceAndShareTheirExports) {
    ModulePackage package;
    package.write("counter.js", "globalThis.runs = (globalThis.runs || 0) + 1; exports.value = 'v';");
    package.write("lib/user.js", "module.exports = require('../counter').value + require('./near').n;");
    package.write("lib/near.js", "exports.n = this === exports ? 1 : 0;");
    EXPECT_EQ(package.evaluate("require('./lib/user') + require('./counter').value + runs"), "v1v1");
    // A name that resolves to nothing yields undefined instead of throwing.
    EXPECT_EQ(package.evaluate("String(require('./missing'))"), "undefined");
    // The cache goes by the resolved file, not by the spelling, so a relative name with its
    // extension and a bare name without one give the same object.
    EXPECT_EQ(package.evaluate("String(require('./counter.js') === require('counter'))"), "true");
}

TEST(ModuleLoaderTest, ACycleSeesThePartialExportsOfTheModuleStillRunning) {
    ModulePackage package;
    package.write("a.js", "exports.early = 'a1'; exports.fromB = require('./b').seen;"
                          "module.exports = {replaced: true, fromB: exports.fromB};");
    package.write("b.js", "var a = require('./a'); exports.seen = a.early + ',' + String(a.replaced);"
                          "exports.a = a;");
    // a.js sets early and then requires b, which requires a while a is still running. b therefore
    // gets the unfinished exports: early is 'a1', and replaced is not there yet.
    EXPECT_EQ(package.evaluate("require('./a').fromB"), "a1,undefined");
    // b keeps the object a had when b ran; a's later replacement is what require gives now.
    EXPECT_EQ(package.evaluate("String(require('./b').a.replaced) + String(require('./a').replaced)"),
              "undefinedtrue");
}

TEST(ModuleLoaderTest, AModuleThatFailsIsNotCached) {
    ModulePackage package;
    package.write("flaky.js", "globalThis.tries = (globalThis.tries || 0) + 1;"
                              "if (tries === 1) throw new Error('first time');"
                              "exports.ok = tries;");
    package.write("broken.json", "{\"a\": ");
    package.write("syntax.js", "var = ;");
    // tries is a global, so it keeps its 1 after the throw. The second require can only give 2 if
    // the body runs again, which makes the order of these two lines part of the test.
    EXPECT_EQ(package.evaluate("require('./flaky')"), "error: first time (flaky.js:1)");
    EXPECT_EQ(package.evaluate("String(require('./flaky').ok)"), "2");
    // A JSON file that can't be parsed and a script that can't be compiled both raise a
    // SyntaxError that the requiring script can catch.
    EXPECT_EQ(package.evaluate("try { require('./broken'); } catch (e) { e.name }"), "SyntaxError");
    EXPECT_EQ(package.evaluate("try { require('./syntax'); } catch (e) { e.name }"), "SyntaxError");
    package.write("broken.json", "{\"a\": 2}");
    package.write("syntax.js", "exports.fixed = 1;");
    // 2 + 1 = 3 shows that both files are read again after their failures; a remembered error or a
    // cached source would still throw here.
    EXPECT_EQ(package.evaluate("String(require('./broken').a + require('./syntax').fixed)"), "3");
}

TEST(ModuleLoaderTest, AnUnreadableModuleThrowsItsMessageIntoTheRequirer) {
    ModulePackage package;
    package.write("latin1.js", "var s = '\xE9';");
    package.write("enum.ts", "enum Color { Red }");
    // A lone byte E9 is not valid UTF-8. The requiring script can catch the failure, and the
    // message names the file with its extension.
    EXPECT_EQ(package.evaluate("try { require('./latin1'); } catch (e) { e.message }"),
              L10n::f("error.module.notUTF8", {std::string("latin1.js")}));
    // The first eight characters are exactly "./enum: ", the name as it was required; what follows
    // is the transform's own wording and is left out of the comparison.
    EXPECT_EQ(package.evaluate("try { require('./enum'); } catch (e) { e.message.slice(0, 8) }"), "./enum: ");
}

TEST(ModuleLoaderTest, ErrorsPointAtTheLineOfThePackageFile) {
    ModulePackage package;
    package.write("lib/deep.ts", "const a: number = 1;\n\nthrow new Error('line three');\n");
    package.write("two words.js", "\nthrow new Error('spaced');");
    EXPECT_EQ(package.evaluate("require('./lib/deep')"), "error: line three (lib/deep.ts:3)");
    EXPECT_EQ(package.evaluate("require('./two words')"), "error: spaced (two words.js:2)");
}

TEST(ModuleLoaderTest, DefineAndDefineExtensionSetTheExports) {
    ModulePackage package;
    package.write("c.js", "exports.c = 'c';");
    package.write("deps.js",
                  "define('named', ['require', 'exports', 'module', './c'], function (r, e, m, c) {"
                  "  e.fromExports = m.exports === e; return {c: c.c, r: r('./c') === c}; });");
    package.write("plain.js", "define(function (require, exports, module) { exports.x = 'x'; });");
    package.write("value.js", "define({value: typeof define.amd});");
    package.write("falsy.js", "define([], function () { exports.kept = true; return 0; });");
    package.write("extension.js", "defineExtension({ext: 1}); exports.lost = true;");
    // The object returned by the factory replaces the exports, so the fromExports field set on the
    // old object is missing from the JSON.
    EXPECT_EQ(package.evaluate("JSON.stringify(require('./deps'))"), R"({"c":"c","r":true})");
    // Without a dependency list the factory still receives require, exports and module, in that
    // order.
    EXPECT_EQ(package.evaluate("require('./plain').x"), "x");
    EXPECT_EQ(package.evaluate("require('./value').value"), "object");
    // A factory result of 0 doesn't replace the exports, so what was set on them is kept.
    EXPECT_EQ(package.evaluate("JSON.stringify(require('./falsy'))"), R"({"kept":true})");
    EXPECT_EQ(package.evaluate("JSON.stringify(require('./extension'))"), R"({"ext":1})");
    // define exists for module code only; the evaluated expression itself doesn't see it.
    EXPECT_EQ(package.evaluate("typeof define"), "undefined");
}

TEST(ModuleLoaderTest, ModulesWrittenAsESModulesLoad) {
    ModulePackage package;
    package.write("esm.js", "import helper from './helper';\nexport const shout = (s) => helper(s) + '!';");
    package.write("helper.ts", "export default function (s: string): string { return s.toUpperCase(); }");
    package.write("data.json.lzfse", LZFSE::encode("{\"n\": \"five\"}"));
    // The default import crosses from a script into a TypeScript file, so both files have to be
    // transformed before 'hi' can become 'HI!'.
    EXPECT_EQ(package.evaluate("require('./esm').shout('hi')"), "HI!");
    EXPECT_EQ(package.evaluate("require('./data').n"), "five");
}

TEST(ModuleLoaderTest, BareNamesReachBuiltInModulesUnlessThePackageHasTheName) {
    ModulePackage package;
    EXPECT_EQ(package.evaluate("require('rot13-cipher')('Hello')"), "Uryyb");
    ModulePackage shadowing;
    shadowing.write("rot13-cipher.js", "module.exports = function () { return 'own'; };");
    // The package's own file wins over the built-in module of the same name. A second package is
    // used, so nothing loaded above can play a part.
    EXPECT_EQ(shadowing.evaluate("require('rot13-cipher')('Hello')"), "own");
}

} // namespace

} // namespace velmo
