/*
 * Runs short scripts in a simulated host and compares each JSON result with an expected value, so
 * that text, base64, URL, clone, digest, random, locale and pasteboard helpers are tested as a
 * script sees them. Tables of source and expected value go through expectScripts, which loads a
 * few script helpers and then evaluates the rows from top to bottom in one host, so a variable
 * made by one row is still there for the next. Tests that need a dictionary or a pasteboard build
 * the host themselves and equip it before the first script that reads it. Environment variables
 * and the interface language belong to the whole process, so the tests that change them also put
 * them back. The pasteboard tests choose the engine phase of a call and install a run, because an
 * action phase without a run is refused.
 */
#include "Base/JSON.h"
#include "Locale/Localizer.h"
#include "Platform/Sim/SimPasteboard.h"
#include "Platform/Sim/SimWordDefinitions.h"
#include "Support/EngineTesting.h"

#include <cstdlib>
#include <gtest/gtest.h>

namespace velmo {

namespace {

// Script helpers of the cases: bytes as contiguous lower-case hex, a byte list from numbers, and
// a thrown error as "name: message".
constexpr const char* helpers = R"JS(
function hex(bytes) {
  return Array.from(bytes, function (b) { return (b < 16 ? '0' : '') + b.toString(16); }).join('');
}
function bytes() { return new Uint8Array(Array.prototype.slice.call(arguments)); }
function thrown(fn) {
  try { fn(); return 'no error'; } catch (e) { return e.name + ': ' + e.message; }
}
)JS";

} // namespace

// Readable values in failure messages.
inline void PrintTo(const std::optional<JSONValue>& value, std::ostream* out) {
    *out << (value ? JSON::write(*value) : "<none>");
}

namespace {

// One row of a table: a script and the JSON value it must give. Numbers, booleans and string
// literals convert to JSONValue by themselves. Results that are awkward as JSON, such as byte
// arrays or several values at once, are turned into one text by the script, with hex, join or
// JSON.stringify.
struct ScriptCase {
    std::string source;
    JSONValue expected;
};

// Evaluates every case in one host, in order, so that later cases may use what earlier ones made.
void expectScripts(ManualHost& manual, const std::vector<ScriptCase>& cases) {
    // The helpers are plain function declarations, so loading them a second time into the same
    // host just redefines them. The locale and time zone tests depend on that, as they call this
    // function twice with one host.
    ASSERT_TRUE(manual.evaluate(helpers).has_value());
    for (const auto& [source, expected] : cases) {
        // Puts the script into the failure message; without it a failure would point only at this
        // shared loop and not at the row.
        SCOPED_TRACE(source);
        auto result = manual.evaluate(source);
        // ASSERT returns from this function only. After a script that throws, the remaining rows
        // are skipped, as they may need its variables, but the calling test carries on with its
        // next statement.
        ASSERT_TRUE(result.has_value()) << result.error().description();
        // The evaluated result is itself optional, so the expected value is wrapped as well. A
        // script that gives no value then fails the comparison like any other wrong answer, with
        // no need to unwrap it first.
        EXPECT_EQ(*result, std::optional<JSONValue>(expected));
    }
}

// A new host for each table keeps globals such as p, u or c of one test from reaching another.
void expectScripts(const std::vector<ScriptCase>& cases) {
    ManualHost manual;
    expectScripts(manual, cases);
}

// U+FFFD as UTF-8, the character that stands in for bytes a decoder cannot read. It is three bytes
// here but a single UTF-16 unit in a script's text length.
const std::string replacement = "\xEF\xBF\xBD";

// --- Text --------------------------------------------------------------------------------------

TEST(UtilitiesPreludeTextTest, EncodingAndDecodingUTF8) {
    // The first row covers each UTF-8 length: 61, c3a9, e4b8ad, and f09f9880 for the surrogate
    // pair. When decoding, F0 9F 98 is a valid beginning cut short and gives one replacement,
    // while ED A0 80 gives three, because A0 may not follow ED and so each byte is wrong by
    // itself. The text with a zero byte needs its explicit length of 5, or the C++ string would
    // end after "a". The "A" after the byte order mark is a separate literal because A is a hex
    // digit and would be taken into the escape before it.
    expectScripts({
        {"hex(new TextEncoder().encode('a\\u00e9\\u4e2d\\ud83d\\ude00'))", "61c3a9e4b8adf09f9880"},
        // Surrogates without their partner, at the end and in the middle.
        {"hex(new TextEncoder().encode('\\ud800'))", "efbfbd"},
        {"hex(new TextEncoder().encode('x\\udc00\\ud800y'))", "78efbfbdefbfbd79"},
        {"new TextEncoder().encode().length", 0},
        {"new TextEncoder().encoding", "utf-8"},
        // Each maximal ill-formed part is one replacement character.
        {"new TextDecoder().decode(bytes(0xF0, 0x9F, 0x98))", replacement},
        {"new TextDecoder().decode(bytes(0xED, 0xA0, 0x80))", replacement + replacement + replacement},
        {"new TextDecoder().decode(bytes(0xE2, 0x82, 0x41, 0xC0, 0x80))",
         replacement + "A" + replacement + replacement},
        {"new TextDecoder().decode(bytes(0x61, 0, 0xE2, 0x82, 0xAC))", std::string("a\0\xE2\x82\xAC", 5)},
        {"new TextDecoder().decode(bytes(0xEF, 0xBB, 0xBF, 0x41))", "A"},
        {"new TextDecoder('utf-8', {ignoreBOM: true}).decode(bytes(0xEF, 0xBB, 0xBF, 0x41))", "\xEF\xBB\xBF"
                                                                                              "A"},
        {"new TextDecoder().decode()", ""},
        // Every kind of byte input, views keeping their own offset.
        {"new TextDecoder().decode(bytes(0x41, 0x42, 0x43).subarray(1))", "BC"},
        {"new TextDecoder().decode(new DataView(bytes(0x41, 0x42, 0x43).buffer, 2))", "C"},
        {"new TextDecoder().decode(bytes(0x41, 0x42).buffer)", "AB"},
        {"new TextDecoder().decode([0x68, 0x69])", "hi"},
        {"new TextDecoder().decode('\\u00e9')", "\xC3\xA9"},
        {"thrown(() => new TextDecoder().decode(5))", "TypeError: 문자열이나 바이트 배열이 필요합니다"},
        {"thrown(() => new TextDecoder('utf-8', {fatal: true}).decode(bytes(0x41, 0xFF)))",
         "TypeError: 유효한 UTF-8이 아닙니다"},
        {"new TextDecoder('utf-8', {fatal: true}).decode(bytes(0xC3, 0xA9))", "\xC3\xA9"},
        {"new TextDecoder(' UTF8 ').encoding", "utf-8"},
        {"new TextDecoder('unicode-1-1-utf-8').fatal", false},
        {"thrown(() => new TextDecoder('latin1'))", "RangeError: 지원하지 않는 인코딩: latin1"},
    });
}

// The data is 8388616 bytes, and index 8388608 is the first byte of the second piece. Text length
// is counted in UTF-16 units, so a change from 8388616 tells how the placed bytes were combined,
// and the slice tells what they became.
TEST(UtilitiesPreludeTextTest, LongInputIsDecodedInPiecesWithoutCuttingASequence) {
    // A native takes 8 MiB at a time; each sequence here lies across that boundary, placed at
    // `at`, in 8 MiB + 8 bytes of "A". The result: the text's length and the four units from `at`.
    const std::string decode = R"JS(
function decodedAround(sequence, at) {
  var data = new Uint8Array(8388608 + 8).fill(0x41);
  data.set(sequence, at);
  var text = new TextDecoder().decode(data);
  return JSON.stringify([text.length, text.slice(at, at + 4)]);
}
)JS";
    // A short name keeps the expected texts below readable; each r is one unit of the four in the
    // slice.
    const std::string r = replacement;
    ManualHost manual;
    // The function has to be in the host before the rows call it, which is why this test makes its
    // own host instead of using the shorter overload.
    ASSERT_TRUE(manual.evaluate(decode).has_value());
    // Four bytes at 8388606 lie two on each side of the boundary and become one pair of units:
    // 8388616 - 4 + 2 = 8388614. ED A0 80 becomes three replacements, one unit per byte, so the
    // length stays 8388616. In the last row the bytes at 8388603 to 8388606 form U+10000 and the
    // two after them are strays, which makes 8388616 - 6 + 4 = 8388614. Cutting at the boundary
    // without looking at the sequence would add replacements and change these lengths.
    expectScripts(
        manual,
        {
            {"decodedAround([0xF0, 0x9F, 0x98, 0x80], 8388606)", "[8388614,\"\xF0\x9F\x98\x80"
                                                                 "AA\"]"},
            {"decodedAround([0xED, 0xA0, 0x80], 8388606)", "[8388616,\"" + r + r + r + "A\"]"},
            {"decodedAround([0x80, 0x80, 0x80, 0x80, 0x80], 8388606)", "[8388616,\"" + r + r + r + r + "\"]"},
            // Continuation bytes on both sides of the boundary and at it.
            {"decodedAround([0xF0, 0x90, 0x80, 0x80, 0x80, 0x80], 8388603)",
             "[8388614,\"\xF0\x90\x80\x80" + r + r + "\"]"},
        });
}

// --- Base64 and Buffer -------------------------------------------------------------------------

TEST(UtilitiesPreludeBytesTest, Base64) {
    // btoa and atob treat a character as one byte, so '-_8' decodes to U+00FB and U+00FF, expected
    // here as their UTF-8 form. The util functions take text as UTF-8 instead, so '한' is ED 95 9C
    // and encodes to 7ZWc, and decoding to bytes has to be asked for when the content is not text.
    // 'aGVsb' fails because its fifth character carries only 6 bits. For the largest input,
    // 8388608 bytes are 2796203 groups of three, the last one padded, and so 11184812 characters.
    // The overlong atob text also has one character too many, yet the size error is expected, so
    // size is checked before content.
    expectScripts({
        // The published vectors, both ways.
        {"JSON.stringify(['', 'f', 'fo', 'foo', 'foob', 'fooba', 'foobar'].map(t => [btoa(t), "
         "atob(btoa(t))]))",
         R"([["",""],["Zg==","f"],["Zm8=","fo"],["Zm9v","foo"],["Zm9vYg==","foob"],["Zm9vYmE=","fooba"],)"
         R"(["Zm9vYmFy","foobar"]])"},
        {"btoa('\\u00ff\\u00fe')", "//4="},
        {"thrown(() => btoa('\\u0100'))", "Error: btoa: Latin-1 범위 밖의 문자가 있습니다"},
        // White space, line breaks, missing padding and the URL-safe alphabet are read; one
        // character too many is not.
        {"atob(' aGVs\\nbG8 ')", "hello"},
        {"atob('aGVsbG8')", "hello"},
        {"atob('-_8')", "\xC3\xBB\xC3\xBF"},
        {"thrown(() => atob('aGVsb'))", "Error: base64 문자열이 아닙니다"},
        {"util.base64Encode(bytes(0xFB, 0xFF), {urlSafe: true, trimmed: true})", "-_8"},
        {"util.base64Encode(bytes(0xFB, 0xFF), {urlSafe: true})", "-_8="},
        {"util.base64Encode(bytes(0xFB, 0xFF), {trimmed: true})", "+/8"},
        {"util.base64Encode('한')", "7ZWc"},
        {"util.base64Decode('7ZWc')", "한"},
        {"thrown(() => util.base64Decode(btoa('\\u00ff\\u00fe')))", "Error: base64 내용이 텍스트가 아닙니다"},
        {"hex(util.base64Decode(btoa('\\u00ff\\u00fe'), {bytes: true}))", "fffe"},
        // The size bounds of a crossing.
        {"util.base64Encode(new Uint8Array(8388608)).length", 11184812},
        {"thrown(() => util.base64Encode(new Uint8Array(8388609)))",
         "RangeError: 데이터가 너무 큽니다(최대 8 MiB)"},
        {"thrown(() => atob('A'.repeat(16777217)))", "RangeError: 데이터가 너무 큽니다(최대 8 MiB)"},
    });
}

TEST(UtilitiesPreludeBytesTest, Buffer) {
    // Hex is read leniently: the single digit left over in 'abc' is dropped, and the pair 'zz'
    // counts as a zero byte without ending the read. Encoding names ignore case, as 'HEX' shows.
    // Bytes that are not UTF-8 do not fail in toString but become replacements. concat takes
    // buffers, plain byte arrays and text side by side. A subarray of a Buffer is still a Buffer,
    // so its toString keeps the encodings, while isBuffer refuses a plain Uint8Array.
    expectScripts({
        {"hex(Buffer.from('abc', 'hex'))", "ab"},
        {"hex(Buffer.from('zz0A', 'hex'))", "000a"},
        {"Buffer.from('68656c6c6f', 'HEX').toString()", "hello"},
        {"Buffer.from('hello').toString('base64')", "aGVsbG8="},
        {"Buffer.from('aGVsbG8', 'base64').toString()", "hello"},
        {"Buffer.from('-_8', 'base64url').toString('base64')", "+/8="},
        {"Buffer.from([0xFB, 0xFF]).toString('base64url')", "-_8"},
        {"Buffer.from([0x0A, 0xFF]).toString('hex')", "0aff"},
        {"hex(Buffer.from('\\u00e9\\ud83d\\ude00', 'latin1'))", "e93d"},
        {"Buffer.from([0xE9]).toString('binary')", "\xC3\xA9"},
        {"Buffer.from([0x41, 0xFF]).toString()", "A" + replacement},
        {"Buffer.concat([Buffer.from('a'), bytes(98), 'c']).toString()", "abc"},
        {"hex(Buffer.alloc(3, 7))", "070707"},
        {"Buffer.byteLength('\\u00e9')", 2},
        {"Buffer.isBuffer(Buffer.alloc(1)) && !Buffer.isBuffer(new Uint8Array(1))", true},
        {"Buffer.from('abc').subarray(1) instanceof Buffer", true},
        // Every result holds a copy.
        {"var source = bytes(1); var copy = Buffer.from(source); source[0] = 2; copy[0]", 1},
    });
}

// --- URLs --------------------------------------------------------------------------------------

TEST(UtilitiesPreludeURLTest, SearchParameters) {
    // The rows with p and q build on each other and must keep their order. set changes the first b
    // in place and removes the other one: b=1&a=2&b=3&c=4 becomes b=x&a=2&c=4. A missing name
    // gives null, which join prints as nothing, hence the trailing comma. sort is stable, so z=1
    // stays before z=0. The keys are taken when keys() is called, so the n appended afterwards is
    // not among them. A value with a broken escape, '%zz+b', is left wholly as it is, plus sign
    // included. parseQuery keeps the last of two equal names and stores __proto__ as an ordinary
    // key.
    expectScripts({
        {"JSON.stringify(new URLSearchParams('?a=1&b=2&a=3').getAll('a'))", R"(["1","3"])"},
        // Form encoding: blanks as "+", and the five marks the component encoding leaves.
        {"new URLSearchParams({q: 'a b&c', t: '~', s: '*', m: \"!'()\"}).toString()",
         "q=a+b%26c&t=%7E&s=*&m=%21%27%28%29"},
        {"new URLSearchParams('a=x+y%20z').get('a')", "x y z"},
        {"new URLSearchParams('a=%zz+b').get('a')", "%zz+b"},
        {"JSON.stringify([...new URLSearchParams('flag&&=v')])", R"([["flag",""],["","v"]])"},
        {"new URLSearchParams([['a', '1'], ['b', 2]]).toString()", "a=1&b=2"},
        {"var p = new URLSearchParams('b=1&a=2&b=3&c=4'); p.set('b', 'x'); p.toString()", "b=x&a=2&c=4"},
        {"p.set('d', 'y'); p.delete('a'); [p.toString(), p.size, p.has('a'), p.get('a')].join()",
         "b=x&c=4&d=y,3,false,"},
        {"var q = new URLSearchParams('z=1&a=2&z=0&a=1'); q.sort(); q.toString()", "a=2&a=1&z=1&z=0"},
        {"var keys = q.keys(); q.append('n', '5'); JSON.stringify([...keys])", R"(["a","a","z","z"])"},
        {"var seen = []; new URLSearchParams('a=1').forEach(function (v, k, all) { seen.push(v, k, "
         "all.size, this.tag); }, {tag: 't'}); seen.join()",
         "1,a,1,t"},
        {"util.buildQuery({a: 'x y', 'b&': '='})", "a=x%20y&b%26=%3D"},
        {"JSON.stringify(util.parseQuery('a=1&b=x+y&a=2&__proto__=p'))",
         R"({"a":"2","b":"x y","__proto__":"p"})"},
    });
}

TEST(UtilitiesPreludeURLTest, ParsingAndParts) {
    // An arrow function in parentheses, so that a row can call it at once by appending its
    // argument. It returns the parts as one JSON array in the order listed, which is also the
    // order of the expected arrays.
    const std::string parts =
        "(u => JSON.stringify([u.protocol, u.username, u.password, u.hostname, u.port, u.host, "
        "u.origin, u.pathname, u.search, u.hash, u.href]))";
    // Port 443 is the default of https and disappears from port, host and href, while 8080 stays.
    // A mailto URL has no host, so its origin is the text "null" and the address is its path. An
    // empty query and fragment lose their marks, so '/?#' ends as '/'. An empty reference keeps
    // the query of the base but not its fragment. 'g/./h/..' against /b/c drops c, then the dot,
    // then h, and leaves /b/g/. The five refused texts have no scheme, a port above 65535, a port
    // that is no number, two @ signs, and a scheme beginning with a digit.
    expectScripts({
        {parts + "(new URL('https://user:pw@Example.COM:443/a/../b?x=1#frag'))",
         R"(["https:","user","pw","example.com","","example.com","https://example.com","/b","?x=1","#frag",)"
         R"("https://user:pw@example.com/b?x=1#frag"])"},
        {parts + "(new URL('http://example.com:8080'))",
         R"(["http:","","","example.com","8080","example.com:8080","http://example.com:8080","/","","",)"
         R"("http://example.com:8080/"])"},
        {parts + "(new URL('mailto:someone@example.com'))",
         R"(["mailto:","","","","","","null","someone@example.com","","","mailto:someone@example.com"])"},
        {"new URL('file:///tmp/x').href", "file:///tmp/x"},
        {"new URL('http://[::1]:8080/').host", "[::1]:8080"},
        {"new URL('https://e.com/?#').href", "https://e.com/"},
        // Relative references against a base.
        {"new URL('../c?d', 'http://a/b/x/y').href", "http://a/b/c?d"},
        {"new URL('//other/p', 'https://a/b').href", "https://other/p"},
        {"new URL('?q', 'http://a/b/c#f').href", "http://a/b/c?q"},
        {"new URL('#h', 'http://a/b?q').href", "http://a/b?q#h"},
        {"new URL('', 'http://a/b?q#f').href", "http://a/b?q"},
        {"new URL('g/./h/..', 'http://a/b/c').href", "http://a/b/g/"},
        // Link text is read leniently, as the program opens links, and trimmed.
        {"new URL(' https://example.com/a b/\\ud55c\\n').pathname", "/a%20b/%ED%95%9C"},
        {"thrown(() => new URL('no scheme'))", "TypeError: Invalid URL: no scheme"},
        {"JSON.stringify(['x', 'http://x:99999/', 'http://x:port/', 'http://a@b@c/', '1a:b'].map(u => "
         "URL.canParse(u)))",
         "[false,false,false,false,false]"},
        {"URL.canParse('x', 'not a base')", false},
        {"URL.canParse('x', 'http://base/')", true},
        {"JSON.stringify({u: new URL('http://a.b/')})", R"({"u":"http://a.b/"})"},
    });
}

TEST(UtilitiesPreludeURLTest, ChangingTheParts) {
    // One URL object, u, is changed from row to row, so each expected href includes the changes
    // before it. Parameters written through searchParams use form encoding, hence x+y in the href,
    // and removing the last one also removes the question mark. Assigning search makes a new
    // searchParams object, and the old one is no longer the URL's. The setters complete what is
    // given: 'http' gains its colon, 'x' its slash and 'h' its hash sign. Setting host without a
    // port clears the 8080 set before. After href is replaced, searchParams must follow the new
    // address, which the row with 'w' checks.
    expectScripts({
        // The search parameters and the URL follow each other.
        {"var u = new URL('https://e.com/p?a=1'); u.searchParams.append('b', 'x y'); [u.search, "
         "u.href].join()",
         "?a=1&b=x+y,https://e.com/p?a=1&b=x+y"},
        {"u.searchParams.delete('a'); u.searchParams.delete('b'); u.href", "https://e.com/p"},
        {"var old = u.searchParams; u.search = '?c=3'; [old === u.searchParams, "
         "u.searchParams.get('c')].join()",
         "false,3"},
        {"u.protocol = 'http'; u.port = '8080'; u.pathname = 'x'; u.hash = 'h'; u.href",
         "http://e.com:8080/x?c=3#h"},
        {"u.host = 'other.org'; u.search = ''; u.hash = '#'; u.href", "http://other.org/x"},
        {"u.host = '[::1]:9'; [u.hostname, u.port].join()", "[::1],9"},
        {"u.href = 'ftp://f.org/file?k=v'; [u.protocol, u.searchParams.get('k')].join()", "ftp:,v"},
        {"u.searchParams.set('k', 'w'); u.href", "ftp://f.org/file?k=w"},
        {"thrown(() => { u.href = 'bad'; })", "TypeError: Invalid URL: bad"},
    });
}

// --- structuredClone ---------------------------------------------------------------------------

TEST(UtilitiesPreludeCloneTest, DeepCopiesKeepSharedReferencesAndCycles) {
    // Copies have to be remembered by their source object, or the cycle in the first row would
    // never end and a shared object would come out twice. A class instance becomes a plain object
    // with its own fields only; y is a getter on the prototype, so it is undefined in the copy and
    // join prints nothing for it. Both views keep their byte offsets, 2 and 1, on one new buffer.
    // JSON.parse makes __proto__ an own key, and the copy must keep it so instead of setting its
    // prototype. Functions and symbols are refused even when nested.
    expectScripts({
        {"var a = {n: 1}; a.self = a; var c = structuredClone(a); [c !== a, c.self === c, c.n].join()",
         "true,true,1"},
        {"var s = {}; var pair = structuredClone([s, s]); pair[0] === pair[1] && pair[0] !== s", true},
        {"class P { constructor() { this.x = 1; } get y() { return 2; } } var p = structuredClone(new P()); "
         "[Object.getPrototypeOf(p) === Object.prototype, p.x, p.y].join()",
         "true,1,"},
        {"var d = new Date(5); var k = structuredClone({d: d, r: /x/gi, m: new Map([[1, {a: 1}]]), s: new "
         "Set([2])}); [k.d !== d, k.d.getTime(), k.r.source + '/' + k.r.flags, k.m.get(1).a, "
         "k.s.has(2)].join()",
         "true,5,x/gi,1,true"},
        // Views over one buffer share one copy of it.
        {"var b = new ArrayBuffer(4); var v = structuredClone([new Uint16Array(b, 2, 1), new DataView(b, "
         "1)]); "
         "[v[0].buffer === v[1].buffer, v[0].buffer !== b, v[0].byteOffset, v[0].length, v[1] instanceof "
         "DataView, v[1].byteOffset].join()",
         "true,true,2,1,true,1"},
        {"var j = structuredClone(JSON.parse('{\"__proto__\": {\"x\": 1}}')); "
         "[Object.getPrototypeOf(j) === Object.prototype, Object.keys(j).join()].join()",
         "true,__proto__"},
        {"thrown(() => structuredClone({f: function () {}}))", "Error: 복제할 수 없는 값입니다"},
        {"thrown(() => structuredClone([Symbol('s')]))", "Error: 복제할 수 없는 값입니다"},
    });
}

// --- Digests and random numbers ----------------------------------------------------------------

TEST(UtilitiesPreludeDigestTest, PublishedDigestAndHMACVectors) {
    // The 20-byte key of the first HMAC vector, shared by the SHA rows. The MD5 row uses 16 bytes
    // of the same value, so it writes out its own key.
    const std::string key0b = "new Uint8Array(20).fill(0x0b)";
    // hmac takes the data first and the key second; swapped arguments would still give a digest,
    // just not the published one. Text is hashed as its UTF-8 bytes, so 'abc' and the bytes 61 62
    // 63 are the same input. Algorithm names must match exactly, unlike the encoding names of
    // Buffer: 'SHA256' is unknown. The last row is one byte over the 8 MiB that base64Encode
    // accepts as well. Long digests are split over adjacent literals, which C++ joins into one.
    expectScripts({
        // RFC 1321.
        {"hex(util.hash('', 'md5'))", "d41d8cd98f00b204e9800998ecf8427e"},
        {"hex(util.hash('abc', 'md5'))", "900150983cd24fb0d6963f7d28e17f72"},
        {"hex(util.hash('message digest', 'md5'))", "f96b697d7cb7938d525a2f31aaf161d0"},
        // FIPS 180 (RFC 6234).
        {"hex(util.hash('abc', 'sha1'))", "a9993e364706816aba3e25717850c26c9cd0d89d"},
        {"hex(util.hash('abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq', 'sha1'))",
         "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
        {"hex(util.hash('abc', 'sha224'))", "23097d223405d8228642a477bda255b32aadbce4bda0b3f7e36c9da7"},
        {"hex(util.hash('abc', 'sha256'))",
         "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"hex(util.hash('', 'sha256'))", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"hex(util.hash('abc', 'sha384'))",
         "cb00753f45a35e8bb5a03d699ac65007272c32ab0eded1631a8b605a43ff5bed8086072b"
         "a1e7cc2358baeca134c825a7"},
        {"hex(util.hash(bytes(0x61, 0x62, 0x63), 'sha512'))",
         "ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a2192992a274fc1a836ba3c23a3feebbd454"
         "d44"
         "23643ce80e2a9ac94fa54ca49f"},
        // RFC 2202.
        {"hex(util.hmac('Hi There', new Uint8Array(16).fill(0x0b), 'md5'))",
         "9294727a3638bb1c13f48ef8158bfc9d"},
        {"hex(util.hmac('what do ya want for nothing?', 'Jefe', 'md5'))", "750c783e6ab0b503eaa86e310a5db738"},
        {"hex(util.hmac('Hi There', " + key0b + ", 'sha1'))", "b617318655057264e28bc0b6fb378c8ef146be00"},
        {"hex(util.hmac('what do ya want for nothing?', 'Jefe', 'sha1'))",
         "effcdf6ae5eb2fa2d27416d5f184df9c259a7c79"},
        // RFC 4231, test cases 1 and 2.
        {"hex(util.hmac('Hi There', " + key0b + ", 'sha224'))",
         "896fb1128abbdf196832107cd49df33f47b4b1169912ba4f53684b22"},
        {"hex(util.hmac('Hi There', " + key0b + ", 'sha256'))",
         "b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7"},
        {"hex(util.hmac('Hi There', " + key0b + ", 'sha384'))",
         "afd03944d84895626b0825f4ab46907f15f9dadbe4101ec682aa034c7cebc59cfaea9ea9076ede7f4af152e8b2fa9cb6"},
        {"hex(util.hmac('Hi There', " + key0b + ", 'sha512'))",
         "87aa7cdea5ef619d4ff0b4241a1d6cb02379f4e2ce4ec2787ad0b30545e17cdedaa833b7d6b8a702038b274eaea3f4e4be9"
         "d91"
         "4eeb61f1702e696c203a126854"},
        {"hex(util.hmac('what do ya want for nothing?', 'Jefe', 'sha224'))",
         "a30e01098bc6dbbf45690f3a7e9e6d0f8bbea2a39e6148008fd05e44"},
        {"hex(util.hmac('what do ya want for nothing?', 'Jefe', 'sha256'))",
         "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843"},
        {"hex(util.hmac('what do ya want for nothing?', 'Jefe', 'sha384'))",
         "af45d2e376484031617f78d2b58a6b1b9c7ef464f5a01b47e42ec3736322445e8e2240ca5e69e2c78b3239ecfab21649"},
        {"hex(util.hmac('what do ya want for nothing?', 'Jefe', 'sha512'))",
         "164b7a7bfcf819e2e395fbe73b56e0a387bd64222e831fd610270cd7ea2505549758bf75c05a994a6d034f65f8f0e6fdcae"
         "ab1"
         "a34d4a6b4b636e070a38bce737"},
        // An empty key is a key.
        {"hex(util.hmac('', '', 'sha256'))",
         "b613679a0814d9ec772f95d778c35fc5ff1697c493715653c6c712144292c5ad"},
        // A view is read at its own offset.
        {"hex(util.hash(bytes(0, 0x61, 0x62, 0x63, 0).subarray(1, 4), 'md5'))",
         "900150983cd24fb0d6963f7d28e17f72"},
        {"util.hash('', 'sha256') instanceof Uint8Array", true},
        {"thrown(() => util.hash('abc', 'SHA256'))", "Error: 알 수 없는 알고리즘: SHA256"},
        {"thrown(() => util.hmac('abc', 'k', 'sha3'))", "Error: 알 수 없는 알고리즘: sha3"},
        {"thrown(() => util.hash(new Uint8Array(8388609), 'md5'))",
         "RangeError: 데이터가 너무 큽니다(최대 8 MiB)"},
    });
}

// The results are random, so the rows check ranges and shapes, with enough draws that a working
// generator practically never fails.
TEST(UtilitiesPreludeRandomTest, BoundsAndRequestLimits) {
    // The bound of randomUniform is inclusive: 0 can give only 0, and 1 gives two different
    // values. With fair draws, 200 equal results in a row have a chance of 1 in 2^199, and 64
    // draws from the whole range all below 2^31 one of 1 in 2^64. The first row also defines
    // draws, which later rows use. 65536 bytes are accepted and 65537 refused. For the view from 8
    // to 56, the 8 bytes before it and the 8 after it must stay zero. The pattern for the
    // identifier fixes the 4 of version 4 and the variant digit, 8, 9, a or b.
    expectScripts({
        {"var draws = n => Array.from({length: n}, () => 0); draws(50).map(() => util.randomUniform(0))"
         ".every(v => v === 0)",
         true},
        {"new Set(draws(200).map(() => util.randomUniform(1))).size", 2},
        {"draws(200).map(() => util.randomUniform(10)).every(v => Number.isInteger(v) && v >= 0 && v <= 10)",
         true},
        // -1 is the largest unsigned 32-bit bound: the whole range.
        {"var wide = draws(64).map(() => util.randomUniform(-1)); wide.every(v => v >= 0 && v <= 4294967295) "
         "&& "
         "wide.some(v => v > 2147483647)",
         true},
        {"var all = new Uint8Array(65536); util.getRandomValues(all) === all && all.some(v => v !== 0)",
         true},
        {"thrown(() => util.getRandomValues(new Uint8Array(65537)))",
         "QuotaExceededError: getRandomValues: 한 번에 65536바이트까지만 요청할 수 있습니다"},
        {"thrown(() => util.getRandomValues([1, 2]))", "TypeError: TypedArray가 필요합니다"},
        // Only the bytes of the view are written.
        {"var whole = new Uint8Array(64); util.getRandomValues(whole.subarray(8, 56)); "
         "[...whole.slice(0, 8), ...whole.slice(56)].every(v => v === 0) && whole.slice(8, 56).some(v => v "
         "!== 0)",
         true},
        {"var id = util.randomUuid(); /^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/"
         ".test(id) && id !== util.randomUuid()",
         true},
    });
}

// --- util --------------------------------------------------------------------------------------

TEST(UtilitiesPreludeUtilTest, TermsMarkupAndConstants) {
    // A term without a translation comes back unchanged. cleanHtml removes script and style
    // elements together with their content, whatever the case of the tag and even with a blank in
    // the end tag. This host was given no dictionary, so looking up a word finds nothing and does
    // not throw. The last row counts the globals that are missing or show up in Object.keys, and
    // wants none: the names must exist without being enumerable. localeInfo and timeZoneInfo, by
    // contrast, must be listed among the keys of util.
    expectScripts({
        {"util.localize('Copy')", "복사"},
        {"util.localize('No such term')", "No such term"},
        {"util.htmlToMarkdown('<h1>T</h1><p><b>x</b> &amp; <a href=\"https://e.com\">y</a></p>')",
         "# T\n\n**x** & [y](https://e.com)"},
        {"util.cleanHtml('<p onclick=\"x()\">a</p><script>bad()</script><STYLE>p{}</style >b')",
         "<p onclick=\"x()\">a</p>b"},
        // Options are stored as the base64 of their JSON with the letters rotated by 13.
        {"JSON.stringify(util.clarify('rlWhLJ1yVwbv7MJpVvjvovV6JmRfqUW1MI19'))",
         R"({"name":"한","n":[1,true]})"},
        {"thrown(() => util.clarify(btoa('\\u00ff')))", "Error: base64 내용이 텍스트가 아닙니다"},
        {"Object.isFrozen(util.constant) && util.constant.KEY_RETURN === 36 && util.constant.KEY_UPARROW === "
         "126 && "
         "util.constant.MODIFIER_COMMAND === 1048576",
         true},
        {"thrown(() => util.checkSpelling('x'))",
         "Error: Velmo은 util.checkSpelling()을 아직 지원하지 않습니다"},
        {"thrown(() => util.getPreferredSpellingLanguages())",
         "Error: Velmo은 util.getPreferredSpellingLanguages()을 아직 지원하지 않습니다"},
        {"util.hasDictionaryDefinition('word') || util.getDictionaryDefinition('word') !== undefined", false},
        {"Object.keys(util).includes('localeInfo') && Object.keys(util).includes('timeZoneInfo')", true},
        {"['TextEncoder', 'TextDecoder', 'btoa', 'atob', 'Buffer', 'URLSearchParams', 'URL', "
         "'structuredClone', "
         "'util', 'pasteboard'].filter(name => Object.keys(globalThis).includes(name) || !(name in "
         "globalThis))"
         ".length",
         0},
    });
}

TEST(UtilitiesPreludeUtilTest, DefinitionsComeFromTheHostsDictionary) {
    ManualHost manual;
    // The test keeps its own share of the dictionary to read the list of words asked for once the
    // scripts are done. That list has 'serendipity' twice, since getting a definition and testing
    // for one are each a separate look-up and nothing is remembered in between.
    auto dictionary = std::make_shared<Platform::SimWordDefinitions>();
    dictionary->definitions = {{"serendipity", "luck in finding"}};
    // Has to come before the scripts run, as a host without a dictionary finds no definitions.
    manual.host->desktop().setWordDefinitions(dictionary);
    expectScripts(manual, {
                              {"util.getDictionaryDefinition('serendipity')", "luck in finding"},
                              {"util.hasDictionaryDefinition('serendipity')", true},
                              {"util.hasDictionaryDefinition('nonsense')", false},
                              {"util.getDictionaryDefinition('') === undefined", true},
                          });
    // The empty text is not looked up at all.
    EXPECT_EQ(dictionary->asked, (std::vector<std::string>{"serendipity", "serendipity", "nonsense"}));
}

// The environment variables a test changes, put back as they were.
class EnvironmentGuard {
public:
    // The values are copied into strings, because the pointer from getenv may no longer be valid
    // after a later setenv. A variable that is not set is kept as nullopt, which is different from
    // one set to empty text.
    explicit EnvironmentGuard(std::vector<std::string> names) {
        for (auto& name : names) {
            const char* value = std::getenv(name.c_str());
            saved_.emplace_back(std::move(name), value ? std::optional<std::string>(value) : std::nullopt);
        }
    }
    // Runs on every way out of the test, also when an ASSERT returns early. A variable that was
    // unset before is removed again, not set to empty text.
    ~EnvironmentGuard() {
        for (const auto& [name, value] : saved_) {
            if (value)
                ::setenv(name.c_str(), value->c_str(), 1);
            else
                ::unsetenv(name.c_str());
        }
    }
    // Not copyable, since a copy would restore the variables a second time when it goes, possibly
    // in the middle of a test.
    EnvironmentGuard(const EnvironmentGuard&) = delete;
    EnvironmentGuard& operator=(const EnvironmentGuard&) = delete;

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST(UtilitiesPreludeUtilTest, LocaleFactsAreThoseOfTheInterfaceLocaleReadAnew) {
    // Must come before the first change below, because it saves what it finds. LC_MESSAGES and
    // LANG are then cleared so that LC_ALL alone decides the region.
    EnvironmentGuard environment({"LC_ALL", "LC_MESSAGES", "LANG"});
    ::unsetenv("LC_MESSAGES");
    ::unsetenv("LANG");
    // The localizer is shared by the whole process and is not covered by the guard, so its choice
    // is saved here and put back by hand in the last line.
    Localizer& localizer = Localizer::shared();
    const AppLanguage choice = localizer.choice();
    localizer.setChoice(AppLanguage::ko);
    ManualHost manual;
    // The script reads util.localeInfo again each time it is evaluated, so the same text can be
    // used before and after the environment changes.
    const std::string facts = "JSON.stringify(util.localeInfo)";
    ::setenv("LC_ALL", "de_CH.UTF-8", 1);
    // Language and region come from different places: ko from the interface language, CH from
    // LC_ALL. The identifier joins them to ko_CH, and the currency follows the region.
    expectScripts(manual, {{facts, R"({"localeIdentifier":"ko_CH","regionCode":"CH","languageCode":"ko",)"
                                   R"("decimalSeparator":".","groupingSeparator":",","currencyCode":"CHF",)"
                                   R"("currencySymbol":"CHF"})"}});
    ::setenv("LC_ALL", "C", 1);
    // The locale "C" names no region, so the identifier is just ko and the currency fields are
    // empty. The host is the one used before, so a value kept from the first read would still say
    // CH.
    expectScripts(manual, {{facts, R"({"localeIdentifier":"ko","regionCode":"","languageCode":"ko",)"
                                   R"("decimalSeparator":".","groupingSeparator":",","currencyCode":"",)"
                                   R"("currencySymbol":""})"}});
    // No ASSERT stands directly in this test, so this line is reached even after a failure. One
    // added above would return early and leave Korean chosen for the tests that follow.
    localizer.setChoice(choice);
}

// Neither zone has daylight saving time, so the expected facts do not depend on the day the test
// runs.
TEST(UtilitiesPreludeUtilTest, TimeZoneFactsAreThoseOfTheSystemZoneNow) {
    EnvironmentGuard environment({"TZ"});
    ManualHost manual;
    const std::string facts = "JSON.stringify(util.timeZoneInfo)";
    ::setenv("TZ", "Asia/Seoul", 1);
    // 9 hours are 32400 seconds.
    expectScripts(manual,
                  {{facts, R"({"identifier":"Asia/Seoul","abbreviation":"GMT+9","secondsOffset":32400,)"
                           R"("daylightSaving":false})"}});
    ::setenv("TZ", "Asia/Kolkata", 1);
    // The half hour shows in both forms: GMT+5:30, and 5.5 * 3600 = 19800 seconds. The same host
    // has to notice the new TZ.
    expectScripts(manual, {{facts, R"({"identifier":"Asia/Kolkata","abbreviation":"GMT+5:30",)"
                                   R"("secondsOffset":19800,"daylightSaving":false})"}});
}

// --- The pasteboard ----------------------------------------------------------------------------

TEST(UtilitiesPreludePasteboardTest, OnlyARunningActionReadsOrReplacesTheText) {
    ManualHost manual;
    auto pasteboard = std::make_shared<Platform::SimPasteboard>();
    // One item in two forms, HTML and plain text. Reading must pick the plain text, and a later
    // write must replace both.
    pasteboard->copyFromElsewhere(
        {{{"public.html", "<b>x</b>"}, {Platform::PasteboardType::plainText, "copied"}}});
    // The host shares the pasteboard with the test, which can therefore look at its items and
    // count its writes directly.
    manual.host->desktop().setPasteboard(pasteboard);
    const std::string readRefused = "클립보드는 액션을 실행하는 동안에만 읽을 수 있습니다";
    const std::string writeRefused = "클립보드는 액션을 실행하는 동안에만 바꿀 수 있습니다";

    // Module code at load, dynamic lists and an action phase without a run.
    auto atLoad = manual.evaluate("pasteboard.text");
    // Loading code runs outside any action, so the read fails as an evaluation error. The calls
    // below instead deliver their refusal as a result that holds an error.
    ASSERT_FALSE(atLoad.has_value());
    EXPECT_EQ(atLoad.error(), JSHostError::exception(readRefused, false));
    EXPECT_EQ(**manual.call("pasteboard.text = 'x'", EnginePhase::populate),
              JSCallResult::error(writeRefused, false));
    // The phase alone is not enough: with no current run, even an action phase is refused.
    EXPECT_EQ(**manual.call("pasteboard.text", EnginePhase::action), JSCallResult::error(readRefused, false));
    // A refused write must not get as far as the pasteboard. The copy made from elsewhere above is
    // not counted either.
    EXPECT_EQ(pasteboard->writeCount(), 0);

    auto run = std::make_shared<RunState>();
    // The current run is set on the host's own queue, like other work on the host, and not
    // directly from the test's thread.
    manual.onQueue([&] { manual.host->setCurrentRun(run); });
    EXPECT_EQ(**manual.call("pasteboard.text", EnginePhase::action), JSCallResult::value("copied"));
    // The number 42 is stored as text, so reading it back gives "42".
    EXPECT_EQ(**manual.call("pasteboard.text = 42; pasteboard.text", EnginePhase::action),
              JSCallResult::value("42"));
    // The whole content was replaced: the HTML form of the old item is gone as well.
    EXPECT_EQ(pasteboard->items(),
              (std::vector<Platform::PasteboardItemData>{{{Platform::PasteboardType::plainText, "42"}}}));

    // A picture without a text form reads as empty text, not as an error.
    pasteboard->copyFromElsewhere({{{"public.png", "\x89PNG"}}});
    EXPECT_EQ(**manual.call("pasteboard.text", EnginePhase::action), JSCallResult::value(""));
}

// With a run but no pasteboard set, the write is dropped and the read gives empty text. Neither is
// an error, so an action goes on.
TEST(UtilitiesPreludePasteboardTest, AHostWithoutAPasteboardHasAnEmptyOne) {
    ManualHost manual;
    auto run = std::make_shared<RunState>();
    manual.onQueue([&] { manual.host->setCurrentRun(run); });
    EXPECT_EQ(**manual.call("pasteboard.text = 'lost'; pasteboard.text", EnginePhase::action),
              JSCallResult::value(""));
}

} // namespace

} // namespace velmo
