/*
 * Checks how a JSON request from a script becomes the effects to carry out. `decode` comes first
 * and gives nothing if the JSON is broken, `op` is missing or a known key has the wrong type.
 * `effectOutcome` then looks at the meaning and gives either a list of effects or an exception
 * with a localized message. A request can therefore be readable and still be refused, as with the
 * unknown operation "dance".
 */
#include "JS/Natives/JSEffectRequest.h"
#include "Locale/L10n.h"

#include <gtest/gtest.h>

namespace velmo {

namespace {

TEST(JSEffectRequestTest, DecodingIsStrictAboutTheTypesOfKnownKeys) {
    struct Case {
        std::string json;
        bool readable;
    };
    // Types are not converted into each other: "false" and 0 are no booleans, and 12 is no text.
    // Numbers go by value rather than spelling, so 1e2 is accepted as a whole number while 1.5 is
    // not, and 1e300 is too large for `modifiers`. A null inside the `keys` list is an error,
    // unlike a null for the whole key.
    const std::vector<Case> cases = {
        {R"({"op":"copy","text":"x","notify":false})", true},
        {R"({"op":"copy","unknown":{"deep":[1]}})", true},
        {R"({"op":"copy","text":null,"keys":null})", true}, // null is absent
        {R"({"op":"keys","keys":["cmd v",9,1e2],"modifiers":1048576})", true},
        {R"({"text":"no op"})", false},
        {R"({"op":null})", false},
        {R"({"op":7})", false},
        {R"({"op":"copy","notify":"false"})", false},
        {R"({"op":"copy","notify":0})", false},
        {R"({"op":"paste","text":12})", false},
        {R"({"op":"keys","keys":"cmd v"})", false},
        {R"({"op":"keys","keys":[1.5]})", false},
        {R"({"op":"keys","keys":[true]})", false},
        {R"({"op":"keys","keys":[null]})", false},
        {R"({"op":"keys","keys":[{"code":1}]})", false},
        {R"({"op":"keys","modifiers":1.5})", false},
        {R"({"op":"keys","modifiers":1e300})", false},
        {R"(["op","copy"])", false},
        {R"({"op":"copy")", false},
        {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(JSEffectRequest::decode(c.json).has_value(), c.readable) << c.json;

    auto keys =
        JSEffectRequest::decode(R"({"op":"keys","keys":["cmd v",9],"target":"app","modifiers":131072})");
    ASSERT_TRUE(keys);
    // A key is held either as text or as a 64-bit integer, and the list keeps the order of the
    // request.
    EXPECT_EQ(keys->keys, (std::vector<JSEffectRequest::JSKey>{{std::string("cmd v")}, {std::int64_t{9}}}));
    EXPECT_EQ(keys->modifiers, 131072);
    EXPECT_EQ(keys->target, "app");
}

// Joins whole copies of `unit`, so a character made of several code points is never split; a count
// of zero or less gives empty text.
std::string repeated(const std::string& unit, int count) {
    std::string text;
    for (int i = 0; i < count; ++i)
        text += unit;
    return text;
}

TEST(JSEffectRequestTest, RequestsBecomeEffects) {
    const std::string copied = L10n::t("action.copied");
    // 200 characters of two code points each: the cut keeps whole characters.
    const std::string longText = repeated("e\u0301", 200);
    // Shown text is cut to 160 characters and then gets an ellipsis. Counting code points instead
    // would cut this text after 80 characters. A text of exactly 160 stays as it is, which a case
    // below checks.
    const std::string shown = repeated("e\u0301", 160) + "\u2026";
    struct Case {
        std::string json;
        // When false, a paste turns into a copy with the "copied" notice, and a preview turns into
        // plain shown text.
        bool canPaste;
        std::vector<AfterEffect> effects;
    };
    // In the long `keys` case the wait of 8000 is capped at 5000, and the request's modifiers are
    // joined to those of a text key: 1048576 is 0x100000, and "shift a" adds 0x20000 to make
    // 0x120000. Modifiers of -1 have all bits set and are masked to 0x1F0000. An unknown target
    // falls back to the session. A preview carries the full text beside the cut one, and the space
    // in the URL becomes %20.
    const std::vector<Case> cases = {
        {R"({"op":"paste","text":"t","restore":true})", true, {AfterEffect::pasteText("t", true)}},
        {R"({"op":"paste","text":"t"})", false, {AfterEffect::copyText("t"), AfterEffect::showText(copied)}},
        {R"({"op":"copy","text":"t"})", true, {AfterEffect::copyText("t"), AfterEffect::showText(copied)}},
        {R"({"op":"copy","text":"t","notify":false})", true, {AfterEffect::copyText("t")}},
        {R"({"op":"copy"})", true, {AfterEffect::copyText(""), AfterEffect::showText(copied)}},
        {R"({"op":"show","text":")" + longText + R"("})", true, {AfterEffect::showText(shown)}},
        {R"({"op":"show","text":")" + longText + R"(","preview":true})",
         true,
         {AfterEffect::previewText(shown, longText, true)}},
        {R"({"op":"show","text":")" + longText + R"(","preview":true})",
         false,
         {AfterEffect::showText(shown)}},
        {R"({"op":"show","text":")" + repeated("e\u0301", 160) + R"("})",
         false,
         {AfterEffect::showText(repeated("e\u0301", 160))}},
        {R"({"op":"success"})", false, {AfterEffect::success()}},
        {R"({"op":"failure"})", false, {AfterEffect::failure()}},
        {R"({"op":"settings"})", false, {AfterEffect::showSettings("com.example.ext")}},
        {R"({"op":"appear"})", false, {AfterEffect::reappear()}},
        {R"({"op":"open","url":"https://example.com/a b","app":"com.example.app","activate":false})",
         false,
         {AfterEffect::openURL("https://example.com/a%20b", "com.example.app", false)}},
        {R"({"op":"command","command":"cut"})", false, {AfterEffect::pressCut()}},
        {R"({"op":"command","command":"copy"})", false, {AfterEffect::pressCopy()}},
        {R"({"op":"command","command":"paste","transform":"plain"})", false, {AfterEffect::pastePlain()}},
        {R"({"op":"command","command":"paste","transform":"none"})", false, {AfterEffect::pressPaste()}},
        {R"({"op":"keys","keys":[127,"wait 8000","shift a"],"modifiers":1048576,"target":"HID"})",
         false,
         {AfterEffect::pressKeys(
             {KeyStep::press(127, 0x100000), KeyStep::wait(5000), KeyStep::press(0, 0x120000)},
             KeyComboTarget::hid)}},
        {R"({"op":"keys","keys":["a"],"modifiers":-1,"target":"elsewhere"})",
         false,
         {AfterEffect::pressKeys({KeyStep::press(0, 0x1F0000)}, KeyComboTarget::session)}},
        {R"({"op":"keys"})", false, {AfterEffect::pressKeys({}, KeyComboTarget::session)}},
    };
    for (const auto& c : cases) {
        auto request = JSEffectRequest::decode(c.json);
        ASSERT_TRUE(request) << c.json;
        // The identifier passed here comes back in the effect of "settings". The last argument
        // decides whether file URLs may be opened.
        auto effects = request->effectOutcome("com.example.ext", c.canPaste, false);
        ASSERT_TRUE(effects) << c.json << ": " << effects.error().message;
        EXPECT_EQ(*effects, c.effects) << c.json;
    }
}

TEST(JSEffectRequestTest, RequestsThatCannotBecomeEffectsAreRefused) {
    struct Case {
        std::string json;
        std::string message;
    };
    // Messages name the refused value, or empty text where the key is missing. The scheme is
    // compared without regard to case, so FILE: is caught too. Key codes run from 0 to 127: 127
    // passes in the test above, 128 and -1 fail here. One bad key refuses the whole request, even
    // after a good "a".
    const std::vector<Case> cases = {
        {R"({"op":"open"})", L10n::f("error.js.urlOpenFailed", {std::string()})},
        {R"({"op":"open","url":"example.com"})",
         L10n::f("error.js.urlOpenFailed", {std::string("example.com")})},
        {R"({"op":"open","url":"http://host:port/"})",
         L10n::f("error.js.urlOpenFailed", {std::string("http://host:port/")})},
        {R"({"op":"open","url":"FILE:///etc/hosts"})", L10n::t("error.js.fileURLNeedsScript")},
        {R"({"op":"keys","keys":[128]})", L10n::t("error.js.keyUnparseable")},
        {R"({"op":"keys","keys":[-1]})", L10n::t("error.js.keyUnparseable")},
        {R"({"op":"keys","keys":["a","cmd nosuchkey"]})", L10n::t("error.js.keyUnparseable")},
        {R"({"op":"command","command":"select"})",
         L10n::f("error.js.unknownCommand", {std::string("select")})},
        {R"({"op":"command"})", L10n::f("error.js.unknownCommand", {std::string()})},
        {R"({"op":"dance"})", L10n::f("error.js.unknownOperation", {std::string("dance")})},
    };
    for (const auto& c : cases) {
        auto request = JSEffectRequest::decode(c.json);
        // Each of these requests must decode, so that the refusal is shown to come from
        // `effectOutcome`.
        ASSERT_TRUE(request) << c.json;
        auto effects = request->effectOutcome("com.example.ext", true, false);
        ASSERT_FALSE(effects) << c.json;
        EXPECT_EQ(effects.error(), JSHostError::exception(c.message, false)) << c.json;
    }
    auto file = JSEffectRequest::decode(R"({"op":"open","url":"file:///etc/hosts"})");
    ASSERT_TRUE(file);
    auto opened = file->effectOutcome("com.example.ext", true, true);
    ASSERT_TRUE(opened);
    // With file URLs allowed the same kind of request succeeds; without `app` and `activate` it
    // names no app and does activate.
    EXPECT_EQ(*opened, (std::vector{AfterEffect::openURL("file:///etc/hosts", std::nullopt, true)}));
}

} // namespace

} // namespace velmo
