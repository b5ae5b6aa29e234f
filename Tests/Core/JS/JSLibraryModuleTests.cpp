/*
 * Runs scripts against the built-in modules rot13-cipher, entities, valibot and oauth-1.0a and
 * compares their results with expected text. The fixture first loads the modules into globals;
 * `run` adds helpers to the same context, and `expectCases` evaluates its cases there one after
 * another. Globals that a script sets or replaces therefore last until the end of the test, and
 * the order of cases can matter. Results that are not strings pass through JSON.stringify, which
 * drops undefined properties and writes undefined list items as null, so some cases test for
 * undefined in the script itself.
 */
#include "Base/JSON.h"
#include "JS/Transform/JSLibraries.h"
#include "Support/ModulePackage.h"

#include <gtest/gtest.h>

namespace velmo {

namespace {

// One case: a script and what its completion value must give — a string as it is, anything else
// as its JSON text.
struct ScriptCase {
    // Run through `eval`, so the result is the value of the last statement, even inside a `try`
    // block.
    const char* script;
    // Compared with a std::string, so the contents count and not the pointers.
    const char* expected;
};

// The built-in modules required by bare name from an empty package, so that each comes from the
// module table, bound to the globals `rot13`, `entities`, `v` and `OAuth`. `thrown(f)` gives the
// message of what `f` throws.
class LibraryModuleTest : public ::testing::Test {
protected:
    // Runs before each test. `thrown` marks a thrown value that is not an Error, so a case that
    // expects a plain message also proves that a real Error was thrown.
    void SetUp() override {
        run("var rot13 = require('rot13-cipher'), entities = require('entities'), v = require('valibot'), "
            "OAuth = require('oauth-1.0a');"
            "function thrown(f) { try { f(); return 'no error'; } catch (e) { "
            "return e instanceof Error ? e.message : 'not an Error: ' + String(e); } }");
    }

    // The added last line makes 'ran' the result, which a source that throws never reaches. The
    // line break keeps a trailing line comment in `source` from swallowing it. A failed ASSERT
    // leaves just this function, not the test that called it; during SetUp, though, googletest
    // then skips the test body.
    void run(const std::string& source) { ASSERT_EQ(package.evaluate(source + "\n'ran'"), "ran"); }

    // Writing the script as JSON turns it into a valid string literal, whatever quotes or line
    // breaks it holds. The `eval` runs inside a function, so variables a case declares with `var`
    // vanish afterwards, while assignments to undeclared names or existing globals remain.
    std::string valueOf(const std::string& script) {
        // Evaluated as a script of its own, so that a case may declare what it needs first.
        return package.evaluate(
            "(function () { var result = eval(" + JSON::write(JSONValue(script)) +
            "); return typeof result === 'string' ? result : JSON.stringify(result); })()");
    }

    void expectCases(std::initializer_list<ScriptCase> cases) {
        // EXPECT lets the remaining cases run after a failure; the script text in the message
        // tells which one failed.
        for (const auto& item : cases)
            EXPECT_EQ(valueOf(item.script), item.expected) << item.script;
    }

    // Made anew for each test, as googletest creates a fixture object per test, so a global
    // replaced in one test cannot reach another.
    ModulePackage package;
};

TEST_F(LibraryModuleTest, Rot13RotatesAsciiLettersOnly) {
    // Arguments are turned into text first: null becomes "null" and then "ahyy", a missing
    // argument "undefined" and then "haqrsvarq", while the digits of 42 stay. Letters outside
    // ASCII, such as the ü in Zürich, pass unchanged.
    expectCases({
        {"typeof rot13", "function"},
        {"rot13('Hello, World!')", "Uryyb, Jbeyq!"},
        {"rot13('abcmnxyzABCMNXYZ')", "nopzaklmNOPZAKLM"},
        {"rot13('Zürich 2024 ÄÖ ß')", "Müevpu 2024 ÄÖ ß"},
        {"rot13(rot13('The quick brown fox, 42 × 😀'))", "The quick brown fox, 42 × 😀"},
        {"rot13(42) + rot13(null) + rot13()", "42ahyyhaqrsvarq"},
        {"rot13('')", ""},
    });
}

TEST_F(LibraryModuleTest, EntitiesDecodeNamedAndNumericReferences) {
    // Text is decoded once: "&amp;lt;" gives "&lt;", which is not read again as a reference. Known
    // names match here in other cases (GT, Amp), and the final semicolon may be missing, as in
    // "&copy" and "&#65". Input that is not text is converted, so 5 gives "5".
    expectCases({
        {"entities.decodeHTML('&amp;lt;')", "&lt;"},
        {"entities.decodeHTML('a&lt;b&GT;c&Amp;d')", "a<b>c&d"},
        {"entities.decodeHTML('&quot;&apos;&copy&reg;&hellip;&mdash;&ndash;&laquo;&raquo;')", "\"'©®…—–«»"},
        {"entities.decodeHTML('&nbsp;') === '\\u00A0'", "true"},
        {"entities.decodeHTML('&#x41;&#65&#X61;&#x1F600;&#128512;')", "AAa😀😀"},
        {"entities.decodeHTML('&#x10FFFF;') === '\\uDBFF\\uDFFF'", "true"},
        // Unknown names, names inherited by every object and incomplete references stay.
        {"entities.decodeHTML('&unknown; &constructor; &toString &# &#x; & amp; &')",
         "&unknown; &constructor; &toString &# &#x; & amp; &"},
        {"entities.decodeHTML(5)", "5"},
    });
}

// References to no character decode to U+FFFD instead of throwing or leaving broken text.
TEST_F(LibraryModuleTest, EntitiesDecodeReferencesToNoCharacterAsReplacement) {
    // 65533 is U+FFFD. D800, 57343 (DFFF) and DBFF are halves of surrogate pairs and stand for no
    // character alone; 1114112 is 0x110000, the first number past the last code point 0x10FFFF.
    // The 400 hex digits exceed what a JavaScript number can hold, yet must still give one
    // replacement and no error.
    expectCases({
        {"entities.decodeHTML('&#0;')", "\uFFFD"},
        {"entities.decodeHTML('&#x0000;')", "\uFFFD"},
        // Compared as code units: a lone surrogate would be repaired on its way out of the engine.
        {"Array.from(entities.decodeHTML('a&#xD800;b&#57343;c&#xdbff;'), function (c) { return "
         "c.charCodeAt(0); })",
         "[97,65533,98,65533,99,65533]"},
        {"entities.decodeHTML('&#99999999;')", "\uFFFD"},
        {"entities.decodeHTML('&#x110000;')", "\uFFFD"},
        {"entities.decodeHTML('&#1114112;&#999999999999999999999999;')", "\uFFFD\uFFFD"},
        {"entities.decodeHTML('&#x' + 'f'.repeat(400) + ';')", "\uFFFD"},
    });
}

TEST_F(LibraryModuleTest, EntitiesEscapeAndEncode) {
    // `escapeUTF8` replaces just the markup characters and leaves é alone, while `encodeHTML` also
    // writes control and non-ASCII characters as hex references, except tab, carriage return and
    // line feed. The emoji becomes one reference to its code point, &#x1f600;, not two for its
    // surrogate halves. The aliases must be the same function objects, not copies.
    expectCases({
        {"entities.escapeUTF8('<a href=\"x\">\\'&\\'</a> é')",
         "&lt;a href=&quot;x&quot;&gt;&apos;&amp;&apos;&lt;/a&gt; é"},
        {"entities.encodeHTML('é')", "&#xe9;"},
        {"entities.encodeHTML('a\\tb\\r\\nc ~')", "a\tb\r\nc ~"},
        {"entities.encodeHTML('<ü & 😀>')", "&lt;&#xfc; &amp; &#x1f600;&gt;"},
        {"entities.encodeHTML('\\u0000\\u007f\\u00a0\\u2028')", "&#x0;&#x7f;&#xa0;&#x2028;"},
        {"entities.decodeHTML(entities.encodeHTML('<€ \"x\">'))", "<€ \"x\">"},
        {"[entities.escape === entities.escapeUTF8, entities.encode === entities.encodeHTML, "
         "entities.encodeNonAsciiHTML === entities.encodeHTML, entities.decode === entities.decodeHTML, "
         "entities.decodeHTMLStrict === entities.decodeHTML]",
         "[true,true,true,true,true]"},
    });
}

// Both guarded modules: an unknown member reads as a function that throws only when called; the
// names that probing code reads (promise adoption, interop, JSON) give the real, absent values.
TEST_F(LibraryModuleTest, GuardedModulesRefuseUnknownMembersWhenCalled) {
    expectCases({
        {"typeof entities.decodeXML", "function"},
        {"thrown(function () { entities.decodeXML('&amp;'); })", "지원하지 않는 기능: entities.decodeXML"},
        {"typeof v.pipe", "function"},
        {"thrown(function () { v.pipe(v.string()); })", "지원하지 않는 기능: valibot.pipe"},
        {"[entities.then, entities.default, entities.__esModule, entities.toJSON, v.then, v.default, "
         "v.__esModule, v.toJSON].every(function (x) { return x === undefined; })",
         "true"},
        {"entities[Symbol.iterator] === undefined && v[Symbol.toPrimitive] === undefined", "true"},
        {"String(entities) + ' ' + JSON.stringify(v)", "[object Object] {}"},
        {"typeof v.hasOwnProperty === 'function' && v.hasOwnProperty('string')", "true"},
    });
    // A module is not taken for a promise.
    run("var adopted; Promise.resolve(v).then(function (value) { adopted = value === v; });");
    package.queue->runAll();
    EXPECT_EQ(valueOf("adopted"), "true");
}

TEST_F(LibraryModuleTest, ValidationOfPlainTypes) {
    // On success `issues` is present but undefined, which JSON drops, hence the separate check
    // with `in`. On failure `output` still holds the input. NaN counts as a number. `optional`
    // admits undefined, `nullable` null and `nullish` both; any other value is judged by the inner
    // type, which also supplies the message.
    expectCases({
        {"v.safeParse(v.string(), 'x')", R"({"success":true,"typed":true,"output":"x"})"},
        {"var r = v.safeParse(v.string(), 'x'); 'issues' in r && r.issues === undefined", "true"},
        {"v.safeParse(v.number(), '1')",
         R"({"success":false,"typed":false,"issues":[{"message":"Invalid type: Expected number","path":[]}],"output":"1"})"},
        {"v.safeParse(v.boolean(), 0).issues[0].message", "Invalid type: Expected boolean"},
        {"[v.safeParse(v.number(), NaN).success, v.safeParse(v.boolean(), false).success]", "[true,true]"},
        {"[v.safeParse(v.any(), undefined).success, v.safeParse(v.unknown(), null).success]", "[true,true]"},
        {"[undefined, null, 'a', 1].map(function (x) { return v.safeParse(v.optional(v.string()), "
         "x).success; })",
         "[true,false,true,false]"},
        {"[undefined, null, 'a', 1].map(function (x) { return v.safeParse(v.nullable(v.string()), "
         "x).success; })",
         "[false,true,true,false]"},
        {"[undefined, null, 'a', 1].map(function (x) { return v.safeParse(v.nullish(v.string()), x).success; "
         "})",
         "[true,true,true,false]"},
        {"v.safeParse(v.nullish(v.number()), 'x').issues[0].message", "Invalid type: Expected number"},
    });
}

TEST_F(LibraryModuleTest, ValidationOfArraysAndObjects) {
    // Validation goes on after a bad item, so both 0 and 2 are reported, and a path leads from the
    // outermost key inwards. An object result follows the order of the schema (b before a) and
    // drops keys the schema lacks, such as c. An optional key that is absent stays absent, but one
    // present with undefined is kept. For the "__proto__" key, false in the last place shows that
    // reading it finds the property's own text and not the prototype.
    expectCases({
        {"v.safeParse(v.array(v.number()), [1, 'x', 3]).issues",
         R"([{"message":"Invalid type: Expected number","path":[{"key":1}]}])"},
        {"v.safeParse(v.array(v.number()), ['a', 2, 'b']).issues.map(function (i) { return i.path[0].key; })",
         "[0,2]"},
        {"v.parse(v.array(v.optional(v.number())), [1, undefined])", "[1,null]"},
        {"v.safeParse(v.array(v.number()), {length: 0}).issues[0].message", "Invalid type: Expected array"},
        {"[null, [], 'x', 1].map(function (x) { return v.safeParse(v.object({}), x).issues[0].message; })",
         R"(["Invalid type: Expected object","Invalid type: Expected object","Invalid type: Expected object","Invalid type: Expected object"])"},
        {"var s = v.object({a: v.optional(v.string())}); var o = v.parse(s, {}); [JSON.stringify(o), 'a' in "
         "o]",
         R"(["{}",false])"},
        {"var o = v.parse(v.object({a: v.optional(v.string())}), {a: undefined}); 'a' in o && o.a === "
         "undefined",
         "true"},
        {"v.parse(v.object({b: v.number(), a: v.string()}), {a: 'x', b: 1, c: true})", R"({"b":1,"a":"x"})"},
        {"v.safeParse(v.object({user: v.object({name: v.string(), tags: v.array(v.string())})}), "
         "{user: {name: 1, tags: ['a', 2]}}).issues",
         R"([{"message":"Invalid type: Expected string","path":[{"key":"user"},{"key":"name"}]},)"
         R"({"message":"Invalid type: Expected string","path":[{"key":"user"},{"key":"tags"},{"key":1}]}])"},
        // A key named like the prototype link stays an ordinary property of the result.
        {"var o = v.parse(v.object({['__proto__']: v.string()}), JSON.parse('{\"__proto__\": \"x\"}')); "
         "[Object.getPrototypeOf(o) === Object.prototype, Object.keys(o).join(), o.__proto__ === "
         "Object.prototype]",
         "[true,\"__proto__\",false]"},
        {"v.parse(v.object({n: v.number()}), {n: 2}).n", "2"},
        {"var s = v.safeParse(v.object({a: v.string()}), 7); s.output", "7"},
    });
}

TEST_F(LibraryModuleTest, ValidationErrorsAndFlattening) {
    // `parse` throws an error with the first issue's message but carries all issues. `flatten`
    // joins a path with dots, so the keys x and 0 give "x.0", and puts issues with an empty path
    // under `root`; a part without messages is left out. The inherited names check that
    // "constructor" does not find the built-in function and that "__proto__" becomes an own key
    // instead of changing the prototype.
    expectCases({
        {"thrown(function () { v.parse(v.string(), 1); })", "Invalid type: Expected string"},
        {"try { v.parse(v.object({a: v.number(), b: v.number()}), {a: 'x', b: 'y'}); } catch (e) { "
         "[e.message, e.issues.length, e.issues[1].path[0].key] }",
         R"(["Invalid type: Expected number",2,"b"])"},
        {"v.flatten(v.safeParse(v.object({user: v.object({name: v.string()})}), {user: {name: 1}}).issues)",
         R"({"nested":{"user.name":["Invalid type: Expected string"]}})"},
        {"v.flatten(v.safeParse(v.string(), 1).issues)", R"({"root":["Invalid type: Expected string"]})"},
        {"v.flatten([])", "{}"},
        {"v.flatten([{message: 'a', path: []}, {message: 'b', path: [{key: 'x'}, {key: 0}]}, "
         "{message: 'c', path: [{key: 'x'}, {key: 0}]}])",
         R"({"root":["a"],"nested":{"x.0":["b","c"]}})"},
        // Field names that every object inherits collect their messages like any other.
        {"var f = v.flatten([{message: 'm', path: [{key: 'constructor'}]}, {message: 'n', path: [{key: "
         "'__proto__'}]}]); "
         "[f.nested.constructor, Object.keys(f.nested), Object.getPrototypeOf(f.nested) === "
         "Object.prototype]",
         R"([["m"],["constructor","__proto__"],true])"},
    });
}

TEST_F(LibraryModuleTest, OAuthSignerOptionsAndHeader) {
    // The default hash function ignores the base text and returns the key, which is what PLAINTEXT
    // signing needs. In the header, a realm among the parameters is dropped, while one from the
    // options comes first. An empty realm is still written, and with no parameters after it the
    // separator remains at the end. The characters ' ( ) ! * are encoded although
    // encodeURIComponent would leave them, and ~ stays.
    expectCases({
        {"OAuth.default === OAuth && typeof OAuth === 'function'", "true"},
        {"var o = new OAuth({consumer: {key: 'k', secret: 's'}}); "
         "[o.consumer, o.signature_method, o.nonce_length, o.version, o.parameter_seperator, 'realm' in o && "
         "o.realm === undefined, o.hash_function('base', 'key')]",
         R"([{"key":"k","secret":"s"},"PLAINTEXT",32,"1.0",", ",true,"key"])"},
        {"var o = new OAuth({signature_method: 'HMAC-SHA1', nonce_length: 8, version: '2', "
         "parameter_seperator: ',', realm: 'R', hash_function: function () { return 'h'; }}); "
         "[o.signature_method, o.nonce_length, o.version, o.parameter_seperator, o.realm, o.hash_function()]",
         R"(["HMAC-SHA1",8,"2",",","R","h"])"},
        // Sorted "oauth_" keys only, names and values in OAuth's percent encoding.
        {"new OAuth({}).toHeader({oauth_version: '1.0', realm: 'x', oauth_consumer_key: \"it's (me)!*\", "
         "oauth_signature: 'a+b/c= d~'}).Authorization",
         R"(OAuth oauth_consumer_key="it%27s%20%28me%29%21%2A", oauth_signature="a%2Bb%2Fc%3D%20d~", oauth_version="1.0")"},
        {"JSON.stringify(new OAuth({realm: 'Photos & Co', parameter_seperator: ','}).toHeader({oauth_b: 2, "
         "oauth_a: 1}))",
         R"({"Authorization":"OAuth realm=\"Photos & Co\",oauth_a=\"1\",oauth_b=\"2\""})"},
        {"new OAuth({realm: ''}).toHeader({}).Authorization", R"(OAuth realm="", )"},
    });
}

// The signer with the nonce and time stamp of the published OAuth example, so that its base text
// and signature can be checked against values worked out independently.
TEST_F(LibraryModuleTest, OAuthAuthorizeSignsTheRequest) {
    // Replacing the nonce and time functions makes the signature the same on each run. `showing`
    // returns its two inputs in place of a hash, so a case can compare the exact text to be signed
    // and the key; `hmac` computes the real signature.
    run("function signer(options) { var o = new OAuth(options); "
        "o.getNonce = function () { return 'kllo9940pd9333jh'; }; "
        "o.getTimeStamp = function () { return 1191242096; }; return o; }"
        "function showing(base, key) { return base + ' ' + key; }"
        "function hmac(algorithm) { return function (base, key) { "
        "return util.base64Encode(util.hmac(base, key, algorithm)); }; }"
        "var consumer = {key: 'dpf43f3p2l4k3l03', secret: 'kd24iq12o263ja94'};"
        "var token = {key: 'nnch734d00sl2jdk', secret: 'pfsferu6ol9j7j98'};"
        "var photos = {method: 'get', "
        "url: 'http://photos.example.net/photos?file=vacation.jpg&size=original'};");
    // The base text is the upper-case method, the address without query and fragment, and the
    // sorted parameters, each encoded and joined with &. Encoding twice turns "x+y" into x%20y and
    // then x%2520y; the repeated a=2 and a=1 are sorted by value. The key is both secrets, encoded
    // and joined with an & that stays when there is no token, so an & inside a secret becomes %26.
    // Fields from `data` are signed but do not appear in the result of `authorize`. RSA-SHA1
    // without a hash function throws.
    expectCases({
        {"signer({consumer: consumer, signature_method: 'HMAC-SHA1', hash_function: showing})"
         ".authorize(photos, token).oauth_signature",
         "GET&http%3A%2F%2Fphotos.example.net%2Fphotos&file%3Dvacation.jpg"
         "%26oauth_consumer_key%3Ddpf43f3p2l4k3l03%26oauth_nonce%3Dkllo9940pd9333jh"
         "%26oauth_signature_method%3DHMAC-SHA1%26oauth_timestamp%3D1191242096"
         "%26oauth_token%3Dnnch734d00sl2jdk%26oauth_version%3D1.0%26size%3Doriginal"
         " kd24iq12o263ja94&pfsferu6ol9j7j98"},
        {"var o = signer({consumer: consumer, signature_method: 'HMAC-SHA1', hash_function: hmac('sha1')}); "
         "o.toHeader(o.authorize(photos, token)).Authorization",
         R"(OAuth oauth_consumer_key="dpf43f3p2l4k3l03", oauth_nonce="kllo9940pd9333jh", )"
         R"(oauth_signature="tR3%2BTy81lMeYAr%2FFid0kMTYa%2FWM%3D", oauth_signature_method="HMAC-SHA1", )"
         R"(oauth_timestamp="1191242096", oauth_token="nnch734d00sl2jdk", oauth_version="1.0")"},
        {"signer({consumer: consumer, signature_method: 'HMAC-SHA256', hash_function: hmac('sha256')})"
         ".authorize(photos, token).oauth_signature",
         "WVPzl1j6ZsnkIjWr7e3OZ3jkenL57KwaLFhYsroX1hg="},
        // Request fields (lists, null, undefined, characters OAuth encodes) and query parameters
        // (repeated, form-encoded) all sign; a field named like an OAuth parameter gives way to it.
        {"signer({consumer: {key: 'ck', secret: 'c s'}, hash_function: showing}).authorize({"
         "url: 'https://api.example.com:8443/a%20b/c?z=1&a=2&a=1&q=x+y#part', method: 'post', "
         "data: {list: ['b', 'a'], none: null, missing: undefined, 'sp ace': \"!*'()\", "
         "oauth_version: 'old'}}).oauth_signature",
         "POST&https%3A%2F%2Fapi.example.com%3A8443%2Fa%2520b%2Fc&a%3D1%26a%3D2%26list%3Da%26list%3Db"
         "%26missing%3D%26none%3D%26oauth_consumer_key%3Dck%26oauth_nonce%3Dkllo9940pd9333jh"
         "%26oauth_signature_method%3DPLAINTEXT%26oauth_timestamp%3D1191242096%26oauth_version%3D1.0"
         "%26q%3Dx%2520y%26sp%2520ace%3D%2521%252A%2527%2528%2529%26z%3D1"
         " c%20s&"},
        // Without a token key no oauth_token is sent; the default signature is the key itself.
        {"signer({consumer: {key: 'k', secret: 's&t'}}).authorize({url: 'http://e.example/', method: 'GET', "
         "data: {extra: 1}}, {secret: 'x y'})",
         R"({"oauth_consumer_key":"k","oauth_nonce":"kllo9940pd9333jh","oauth_signature_method":"PLAINTEXT",)"
         R"("oauth_timestamp":1191242096,"oauth_version":"1.0","oauth_signature":"s%26t&x%20y"})"},
        {"signer({consumer: {key: 'k', secret: 's'}}).authorize({url: 'http://e.example/', method: 'GET'})"
         ".oauth_signature",
         "s&"},
        {"thrown(function () { "
         "signer({consumer: consumer, signature_method: 'RSA-SHA1'}).authorize(photos); })",
         "지원하지 않는 기능: oauth-1.0a RSA-SHA1"},
    });
}

TEST_F(LibraryModuleTest, OAuthNonceAndTimeStamp) {
    // The characters are random here, so just the default length of 32 and the alphabet can be
    // checked.
    EXPECT_EQ(valueOf("/^[A-Za-z0-9]{32}$/.test(new OAuth({}).getNonce())"), "true");
    // Indexes from a scripted random source pick the characters, each drawn with the bound 61 so
    // that the whole alphabet, digits included, is reachable.
    run("var bounds = []; var draws = [0, 61, 25, 26, 51, 52]; "
        "util = {randomUniform: function (max) { bounds.push(max); return draws[bounds.length - 1]; }};");
    // Indexes 0 to 25 stand for A to Z, 26 to 51 for a to z and 52 to 61 for 0 to 9, so the draws
    // 0, 61, 25, 26, 51, 52 spell "A9Zaz0". The case that reads `bounds` must follow directly, as
    // that first nonce fills the list. A length of 0 gives empty text and not the default 32. The
    // time stamp is in whole seconds, rounded down: 1191242096999 ms gives 1191242096.
    expectCases({
        {"new OAuth({nonce_length: 6}).getNonce()", "A9Zaz0"},
        {"bounds", "[61,61,61,61,61,61]"},
        {"new OAuth({nonce_length: 0}).getNonce()", ""},
        {"Date.now = function () { return 1191242096999; }; new OAuth({}).getTimeStamp()", "1191242096"},
    });
}

} // namespace

} // namespace velmo
