/*
 * Checks the functions of the global __zub by running scripts in a ManualHost and comparing the
 * text they complete with. Describing a value turns it into JSON and replaces each function by a
 * numbered reference, which fn() resolves and truncateTo() drops. The registry lives as long as
 * its host, so scripts run one after another in the same host build on each other's entries.
 */
#include "Support/EngineTesting.h"

#include <gtest/gtest.h>

namespace velmo {

namespace {

// The text a script completes with, or the failure's description.
std::string textOf(ManualHost& manual, const std::string& source) {
    // Failures come back as text as well, so one comparison covers both outcomes. A result that is
    // no text gives a fixed marker, which is why scripts wrap numbers in String().
    auto value = manual.evaluate(source);
    if (!value) return "error: " + value.error().description();
    if (!*value || !(*value)->stringPayload()) return "<not a text>";
    return *(*value)->stringPayload();
}

struct DescribeCase {
    std::string value;
    std::string json;
};

TEST(RegistryPreludeTest, DescribeTurnsValuesIntoConfigurationJSON) {
    // The JSON is compared as exact text, so the order of members counts. In arrays, undefined,
    // symbols, holes and numbers JSON cannot hold become null, while 10n becomes the text "10". A
    // regular expression becomes a marked text holding its source and flags as a JSON array.
    const std::vector<DescribeCase> cases = {
        {"({a: 1, b: 'x', c: true, d: null, e: 2.5})", R"({"a":1,"b":"x","c":true,"d":null,"e":2.5})"},
        {"[undefined, Symbol('s'), 10n, NaN, -Infinity, , 3]", R"([null,null,"10",null,null,null,3])"},
        // Leading NULs go, so that no exported text passes for a reference; others stay.
        {"['\\u0000\\u0000zubfn:0', 'a\\u0000']", R"(["zubfn:0","a\u0000"])"},
        {"({code: function () {}, regex: /a+b/gi})",
         R"({"code":"\u0000zubfn:0","regex":"\u0000zubre:[\"a+b\",\"gi\"]"})"},
        // Cycles are cut; an object reached along two paths is described on both.
        {"(function () { var o = {x: 1}; o.self = o; o.list = [o]; return o; })()",
         R"({"x":1,"self":null,"list":[null]})"},
        {"(function () { var s = {v: 1}; return {a: s, b: [s]}; })()", R"({"a":{"v":1},"b":[{"v":1}]})"},
        // Dates, maps and class instances are their own enumerable members.
        {"[new Date(0), new Map([[1, 2]]), new (class { constructor() { this.f = 1; } })()]",
         R"([{},{},{"f":1}])"},
        {"(function () { var o = Object.create({inherited: 1}); o.own = 2;"
         " Object.defineProperty(o, 'hidden', {value: 3}); return o; })()",
         R"({"own":2})"},
        {"({['__proto__']: 1})", R"({"__proto__":1})"},
        {"'text'", R"("text")"},
        {"undefined", "null"},
    };
    for (const auto& c : cases) {
        // A new host for each case, so that the first function described is number 0 again.
        ManualHost manual;
        EXPECT_EQ(textOf(manual, "__zub.describe(" + c.value + ")"), c.json) << c.value;
    }
}

TEST(RegistryPreludeTest, LinksAreDescribedByTheirAddressOnceTheURLGlobalExists) {
    ManualHost manual;
    // The class is defined after the prelude has run, so the prelude must look for URL when it
    // describes. Without special treatment the object would come out as {"href":...}.
    EXPECT_EQ(textOf(manual, "globalThis.URL = class URL { constructor(href) { this.href = href; } };"
                             "__zub.describe({home: new URL('https://example.com/')})"),
              R"({"home":"https://example.com/"})");
}

TEST(RegistryPreludeTest, NestingBeyondTheDepthLimitFails) {
    // Builds n objects, the innermost empty: the loop starts at 1, so n = 3 wraps twice and gives
    // {o: {o: {}}}.
    const std::string nest =
        "(function (n) { var o = {}; for (var i = 1; i < n; i++) o = {o: o}; return o; })";
    ManualHost manual;
    // 64 objects inside each other are described; a 65th is too deep.
    EXPECT_EQ(textOf(manual, "__zub.describe(" + nest + "(64)).length > 0 ? 'ok' : ''"), "ok");
    EXPECT_EQ(textOf(manual, "__zub.describe(" + nest + "(65))"), "error: 확장 객체가 너무 깊습니다");
    // The array counts as a level too, so 64 objects inside it make 65.
    EXPECT_EQ(textOf(manual, "__zub.describe([" + nest + "(64)])"), "error: 확장 객체가 너무 깊습니다");
}

TEST(RegistryPreludeTest, TheRegistryHandsOutAndDropsFunctionsByIndex) {
    ManualHost manual;
    // Functions are numbered in the order they are met. The steps below use these three entries,
    // so their order matters.
    EXPECT_EQ(textOf(manual, "var f = [function a() { return 'a'; }, function b() { return 'b'; },"
                             " function c() { return 'c'; }]; __zub.describe(f)"),
              R"(["\u0000zubfn:0","\u0000zubfn:1","\u0000zubfn:2"])");
    EXPECT_EQ(textOf(manual, "__zub.fn(1)()"), "b");
    EXPECT_EQ(textOf(manual, "__zub.truncateTo(7); String(__zub.registrySize())"), "3"); // never grows
    // Keeps only the entry at index 0, so index 1, which worked above, is now unknown.
    EXPECT_EQ(textOf(manual, "__zub.truncateTo(1); String(__zub.registrySize())"), "1");
    EXPECT_EQ(textOf(manual, "__zub.fn(1)"), "error: 확장 함수를 찾지 못했습니다: 1");
    // Only registered functions: not what every array inherits.
    EXPECT_EQ(textOf(manual, "__zub.fn('constructor')"), "error: 확장 함수를 찾지 못했습니다: constructor");
    EXPECT_EQ(textOf(manual, "__zub.fn(-1)"), "error: 확장 함수를 찾지 못했습니다: -1");
    // A negative size empties the registry, just as 0 would.
    EXPECT_EQ(textOf(manual, "__zub.truncateTo(-3); String(__zub.registrySize())"), "0");
    EXPECT_EQ(textOf(manual, "String(__zub.staticCount())"), "0"); // only a module load sets it
}

TEST(RegistryPreludeTest, TheRegistryObjectCannotBeReplacedOrChanged) {
    ManualHost manual;
    EXPECT_EQ(textOf(manual, "var d = Object.getOwnPropertyDescriptor(globalThis, '__zub');"
                             "[d.writable, d.enumerable, d.configurable, Object.isFrozen(__zub)].join()"),
              "false,false,true,true");
    // A script that is not in strict mode ignores writes to read-only properties silently, so the
    // test checks that fn is still a function.
    EXPECT_EQ(textOf(manual, "__zub = 1; __zub.fn = null; typeof __zub.fn"), "function");
}

} // namespace

} // namespace velmo
