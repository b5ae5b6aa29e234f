#include "Run/BrowserPageScript.h"

#include <gtest/gtest.h>

namespace velmo {
namespace {

TEST(BrowserPageScriptTest, ScriptPerBrowserFamily) {
    EXPECT_EQ(
        BrowserPageScript::script("com.apple.Safari"),
        "tell application id \"com.apple.Safari\" to return (URL of front document) & linefeed & (name of "
        "front document)");
    EXPECT_EQ(
        BrowserPageScript::script("com.brave.Browser"),
        "tell application id \"com.brave.Browser\" to return (URL of active tab of front window) & linefeed "
        "& (title of active tab of front window)");
    EXPECT_FALSE(BrowserPageScript::script("org.mozilla.firefox"));
    auto spec = BrowserPageScript::spec("x");
    EXPECT_EQ(spec.executable, "/usr/bin/osascript");
    EXPECT_EQ(spec.arguments, (std::vector<std::string>{"-e", "x"}));
}

ProcessResult ran(std::int32_t exitCode, std::string output) {
    ProcessResult result;
    result.exitCode = exitCode;
    result.stdout = std::move(output);
    return result;
}

TEST(BrowserPageScriptTest, SplitsTheOutputAtItsFirstLineFeed) {
    using Page = BrowserPageScript::Page;
    const struct {
        ProcessResult result;
        Page expected;
    } cases[] = {
        {ran(0, "https://a.example/\nTitle\n"), {"https://a.example/", "Title"}},
        {ran(0, "https://a.example/\nTwo\nlines\n"), {"https://a.example/", "Two\nlines"}},
        {ran(0, "only-url"), {"only-url", ""}},
        {ran(0, "\n"), {"", ""}},
        {ran(1, "https://a.example/\nTitle\n"), {}},
        {ran(-1, ""), {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(BrowserPageScript::page(c.result), c.expected) << c.result.stdout;
    }
    // An unknown browser starts nothing.
    EXPECT_EQ(BrowserPageScript::run(std::string("org.mozilla.firefox")), Page{});
    EXPECT_EQ(BrowserPageScript::run(std::nullopt), Page{});
}

} // namespace
} // namespace velmo
