#include "Base/JSON.h"
#include "Base/Text.h"
#include "Extension/JSInvocation.h"
#include "Run/ScriptVariables.h"
#include "Selection/SelectionContext.h"

#include <gtest/gtest.h>

namespace velmo {

namespace {

// A selection whose detected content the test sets directly, so that each case shows the lists
// it needs without going through the detector.
SelectionContext selection(const std::string& text, bool isEditable, const DetectedContent& detected = {}) {
    SelectionContext context(text, std::string("<p>context html</p>"), std::string("context.bundle"),
                             std::string("Context App"), isEditable, true, {});
    context.detected = detected;
    return context;
}

ScriptInput inputFor(const std::string& text) {
    return ScriptInput(ActionMatch(text, text));
}

// Through the text the host hands to scripts and back.
JSInvocation roundTripped(const JSInvocation& invocation) {
    Expected<JSONValue, JSON::ReadError> read = JSON::read(JSON::write(invocation.toJSON()));
    EXPECT_TRUE(read.has_value()) << (read ? "" : read.error().description);
    if (!read) return {};
    Expected<JSInvocation, JSInvocation::DecodeError> decoded = JSInvocation::fromJSON(read.value());
    EXPECT_TRUE(decoded.has_value()) << (decoded ? "" : decoded.error().description);
    return decoded ? decoded.value() : JSInvocation{};
}

JSInvocation filled() {
    JSInvocation invocation;
    invocation.text = "Visit https://example.com today";
    invocation.matchedText = "https://example.com";
    invocation.regexResult = std::vector<std::string>{"https://example.com", "example.com", ""};
    invocation.html = "<b>Visit</b>";
    invocation.markdown = "**Visit**";
    invocation.urls = {"https://example.com"};
    invocation.emails = {"someone@example.org"};
    invocation.paths = {"/tmp/a b"};
    invocation.nonHttpUrls = {"ftp://files.example.net/x"};
    invocation.isUrl = true;
    invocation.appName = "Editor";
    invocation.appIdentifier = "org.example.editor";
    invocation.browserUrl = "https://example.com/page";
    invocation.browserTitle = "Page";
    invocation.canPaste = true;
    invocation.canCopy = true;
    invocation.canCut = true;
    invocation.hasFormatting = true;
    invocation.modifierFlags = 0x80000 | 0x100000;
    invocation.options = {{"token", OptionValue::string("s3cr3t")}, {"loud", OptionValue::boolean(true)}};
    return invocation;
}

TEST(JSInvocationTest, FieldsComeFromTheInputTheDetectedContentAndTheEditability) {
    DetectedContent detected;
    detected.urls = {"mailto:a@example.org", "ftp://files.example.net/x",
                     "https://example.com",  "HTTP://UPPER.example",
                     "localhost:8080",       "x-note://7"};
    detected.webURLs = {"https://example.com", "localhost:8080"};
    detected.emails = {"a@example.org"};
    detected.path = "/tmp/a b";
    detected.isURL = true;

    ScriptInput input(ActionMatch("example", "Visit example now", {"example", "ex"}));
    input.html = "<h1>Title</h1>";
    input.appName = "Input App";
    input.appBundleID = "input.bundle";
    input.browserURL = "https://page.example";
    input.browserTitle = "Page";
    input.modifierFlags = 0x80000;
    input.urls = {"https://ignored.example"};
    input.options = {{"ignored", "text"}};
    const std::map<std::string, OptionValue> options{{"key", OptionValue::string("secret value")},
                                                     {"flag", OptionValue::boolean(false)}};

    const JSInvocation invocation =
        ScriptVariables::invocation(input, selection("Visit example now", true, detected), options);

    EXPECT_EQ(invocation.text, "Visit example now");
    EXPECT_EQ(invocation.matchedText, "example");
    EXPECT_EQ(invocation.regexResult, (std::vector<std::string>{"example", "ex"}));
    EXPECT_EQ(invocation.html, "<h1>Title</h1>");
    EXPECT_EQ(invocation.markdown, "# Title");
    EXPECT_EQ(invocation.urls, detected.webURLs);
    EXPECT_EQ(invocation.emails, detected.emails);
    EXPECT_EQ(invocation.paths, std::vector<std::string>{"/tmp/a b"});
    // mailto and http-like schemes in any case go, and so does a local address already among the
    // web links.
    EXPECT_EQ(invocation.nonHttpUrls, (std::vector<std::string>{"ftp://files.example.net/x", "x-note://7"}));
    EXPECT_TRUE(invocation.isUrl);
    // The input's application wins over the context's.
    EXPECT_EQ(invocation.appName, "Input App");
    EXPECT_EQ(invocation.appIdentifier, "input.bundle");
    EXPECT_EQ(invocation.browserUrl, "https://page.example");
    EXPECT_EQ(invocation.browserTitle, "Page");
    EXPECT_EQ(invocation.modifierFlags, 0x80000u);
    // Only the given map; a secret's value reaches scripts as a plain string.
    EXPECT_EQ(invocation.options, options);
    EXPECT_EQ(*invocation.toJSON().member("options")->member("key"), JSONValue("secret value"));
}

TEST(JSInvocationTest, AnInputWithoutOptionalPartsGivesEmptyTextsAndNoGroups) {
    const JSInvocation invocation =
        ScriptVariables::invocation(inputFor("plain"), selection("plain", false), {});
    EXPECT_EQ(invocation.text, "plain");
    EXPECT_EQ(invocation.matchedText, "plain");
    EXPECT_FALSE(invocation.regexResult.has_value());
    EXPECT_EQ(invocation.html, "");
    EXPECT_EQ(invocation.markdown, "");
    EXPECT_EQ(invocation.appName, "");
    EXPECT_EQ(invocation.appIdentifier, "");
    EXPECT_EQ(invocation.browserUrl, "");
    EXPECT_EQ(invocation.browserTitle, "");
    EXPECT_TRUE(invocation.paths.empty());
    EXPECT_TRUE(invocation.nonHttpUrls.empty());
    EXPECT_EQ(invocation.toJSON().member("regexResult"), nullptr);
}

TEST(JSInvocationTest, MarkdownIsMadeOnlyUpToTheConversionLimit) {
    const std::size_t limit = ScriptVariables::htmlConversionLimit;
    const std::string bold = "<b>x</b>";
    struct Case {
        std::size_t size;
        bool converted;
    };
    for (const Case& c : {Case{limit, true}, Case{limit + 1, false}}) {
        // Bold text padded with blanks to exactly `size` bytes.
        ScriptInput input = inputFor("x");
        input.html = bold + std::string(c.size - bold.size(), ' ');
        const JSInvocation invocation = ScriptVariables::invocation(input, selection("x", true), {});
        EXPECT_EQ(invocation.html.size(), c.size);
        EXPECT_EQ(invocation.markdown, c.converted ? "**x**" : "") << c.size;
    }
}

TEST(JSInvocationTest, EditabilityAndSelectedTextDecideWhatTheUserMayDo) {
    struct Case {
        const char* name;
        std::string text;
        bool isEditable;
        bool canPaste, canCopy, canCut;
    };
    const Case cases[] = {
        {"read-only with a selection", "words", false, false, true, false},
        {"editable with a selection", "words", true, true, true, true},
        {"editable, only blanks selected", " \n ", true, true, false, false},
        {"read-only, only blanks selected", " ", false, false, false, false},
    };
    for (const Case& c : cases) {
        ScriptInput input = inputFor(c.text);
        input.html = "<b>formatted</b>";
        const JSInvocation invocation =
            ScriptVariables::invocation(input, selection(c.text, c.isEditable), {});
        EXPECT_EQ(invocation.canPaste, c.canPaste) << c.name;
        EXPECT_EQ(invocation.canCopy, c.canCopy) << c.name;
        EXPECT_EQ(invocation.canCut, c.canCut) << c.name;
        // Follows editability even when there is HTML.
        EXPECT_EQ(invocation.hasFormatting, c.isEditable) << c.name;
    }
}

TEST(JSInvocationTest, TheJSONFormHasOneKeyPerFieldWithItsType) {
    const JSONValue json = filled().toJSON();
    const JSONValue::Object& object = *json.objectPayload();
    EXPECT_EQ(object.size(), 20u);
    for (const char* key : {"text", "matchedText", "html", "markdown", "appName", "appIdentifier",
                            "browserUrl", "browserTitle"})
        EXPECT_EQ(object.at(key).kind(), JSONValue::Kind::string) << key;
    for (const char* key : {"regexResult", "urls", "emails", "paths", "nonHttpUrls"})
        EXPECT_EQ(object.at(key).kind(), JSONValue::Kind::array) << key;
    for (const char* key : {"isUrl", "canPaste", "canCopy", "canCut", "hasFormatting"})
        EXPECT_EQ(object.at(key).kind(), JSONValue::Kind::boolean) << key;
    EXPECT_EQ(object.at("modifierFlags"), JSONValue(0x180000));
    EXPECT_EQ(object.at("regexResult"),
              JSONValue(JSONValue::Array{"https://example.com", "example.com", ""}));
    EXPECT_EQ(object.at("options"), JSONValue(JSONValue::Object{{"token", "s3cr3t"}, {"loud", true}}));
}

TEST(JSInvocationTest, TheJSONTextRoundTrips) {
    const std::string huge(3'000'000, 'h');
    const std::string nul("a\0b", 3);
    // The UTF-8 bytes of a lone high surrogate: no text of the program, but what a careless
    // conversion makes of one; it reaches scripts repaired.
    const std::string loneSurrogate = "x\xED\xA0\x80y";

    struct Case {
        const char* name;
        JSInvocation invocation;
        JSInvocation expected;
    };
    auto with = [](auto change) {
        JSInvocation invocation = filled();
        change(invocation);
        return invocation;
    };
    const std::vector<Case> cases = {
        {"everything empty or absent", JSInvocation{}, JSInvocation{}},
        {"every field filled", filled(), filled()},
        {"groups present but empty",
         with([](JSInvocation& i) { i.regexResult = std::vector<std::string>{}; }),
         with([](JSInvocation& i) { i.regexResult = std::vector<std::string>{}; })},
        {"groups absent", with([](JSInvocation& i) { i.regexResult.reset(); }),
         with([](JSInvocation& i) { i.regexResult.reset(); })},
        {"a huge text", with([&](JSInvocation& i) { i.text = i.html = huge; }),
         with([&](JSInvocation& i) { i.text = i.html = huge; })},
        {"NUL inside texts, lists and option values", with([&](JSInvocation& i) {
             i.text = i.matchedText = nul;
             i.urls = {nul};
             i.options = {{nul, OptionValue::string(nul)}};
         }),
         with([&](JSInvocation& i) {
             i.text = i.matchedText = nul;
             i.urls = {nul};
             i.options = {{nul, OptionValue::string(nul)}};
         })},
        {"a lone surrogate", with([&](JSInvocation& i) {
             i.text = loneSurrogate;
             i.regexResult = std::vector<std::string>{loneSurrogate};
             i.options = {{"o", OptionValue::string(loneSurrogate)}};
         }),
         with([&](JSInvocation& i) {
             i.text = Text::repairUTF8(loneSurrogate);
             i.regexResult = std::vector<std::string>{Text::repairUTF8(loneSurrogate)};
             i.options = {{"o", OptionValue::string(Text::repairUTF8(loneSurrogate))}};
         })},
        {"options of every kind", with([](JSInvocation& i) {
             i.options = {{"text", OptionValue::string("value")}, {"empty", OptionValue::string("")},
                          {"on", OptionValue::boolean(true)},     {"off", OptionValue::boolean(false)},
                          {"digits", OptionValue::string("1")},   {"한국어", OptionValue::string("값 ✓")}};
         }),
         with([](JSInvocation& i) {
             i.options = {{"text", OptionValue::string("value")}, {"empty", OptionValue::string("")},
                          {"on", OptionValue::boolean(true)},     {"off", OptionValue::boolean(false)},
                          {"digits", OptionValue::string("1")},   {"한국어", OptionValue::string("값 ✓")}};
         })},
        {"the largest modifier flags a double holds exactly",
         with([](JSInvocation& i) { i.modifierFlags = (std::uint64_t{1} << 53); }),
         with([](JSInvocation& i) { i.modifierFlags = (std::uint64_t{1} << 53); })},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(roundTripped(c.invocation) == c.expected) << c.name;
    EXPECT_EQ(Text::repairUTF8(loneSurrogate), "x\uFFFD\uFFFD\uFFFDy");
}

TEST(JSInvocationTest, DecodingNeedsEveryKeyButTheGroupsWithItsType) {
    const JSONValue::Object complete = *filled().toJSON().objectPayload();
    struct Case {
        const char* name;
        const char* key;
        std::optional<JSONValue> value; // nothing: the key is left out
        bool accepted;
    };
    const Case cases[] = {
        {"groups left out", "regexResult", std::nullopt, true},
        {"groups as null", "regexResult", JSONValue::null(), true},
        {"a number option read as text", "options", JSONValue(JSONValue::Object{{"n", 1}}), true},
        {"text left out", "text", std::nullopt, false},
        {"options left out", "options", std::nullopt, false},
        {"flag left out", "hasFormatting", std::nullopt, false},
        {"modifier flags left out", "modifierFlags", std::nullopt, false},
        {"text as a number", "text", JSONValue(3), false},
        {"flag as a string", "isUrl", JSONValue("true"), false},
        {"a list as a string", "urls", JSONValue("https://example.com"), false},
        {"a list holding a number", "paths", JSONValue(JSONValue::Array{"/tmp", 1}), false},
        {"groups holding null", "regexResult", JSONValue(JSONValue::Array{JSONValue::null()}), false},

        {"negative modifier flags", "modifierFlags", JSONValue(-1), false},
        {"fractional modifier flags", "modifierFlags", JSONValue(1.5), false},
        {"modifier flags past 64 bits", "modifierFlags", JSONValue(18446744073709551616.0), false},
        {"modifier flags as a string", "modifierFlags", JSONValue("256"), false},
        {"options as an array", "options", JSONValue(JSONValue::Array{}), false},
        {"an option holding null", "options", JSONValue(JSONValue::Object{{"o", JSONValue::null()}}), false},
        {"an option holding an object", "options", JSONValue(JSONValue::Object{{"o", JSONValue::Object{}}}),
         false},
    };
    for (const Case& c : cases) {
        JSONValue::Object object = complete;
        if (c.value)
            object.insert_or_assign(c.key, *c.value);
        else
            object.erase(c.key);
        Expected<JSInvocation, JSInvocation::DecodeError> decoded = JSInvocation::fromJSON(JSONValue(object));
        EXPECT_EQ(decoded.has_value(), c.accepted) << c.name;
        if (!decoded) {
            EXPECT_NE(decoded.error().description.find(c.key), std::string::npos) << c.name;
        } else if (std::string_view(c.key) == "regexResult") {
            EXPECT_FALSE(decoded.value().regexResult.has_value()) << c.name;
        } else {
            EXPECT_EQ(decoded.value().options,
                      (std::map<std::string, OptionValue>{{"n", OptionValue::string("1")}}));
        }
    }
    for (const JSONValue& notAnObject : {JSONValue::null(), JSONValue("{}"), JSONValue(JSONValue::Array{})})
        EXPECT_FALSE(JSInvocation::fromJSON(notAnObject).has_value());
}

} // namespace

} // namespace velmo
