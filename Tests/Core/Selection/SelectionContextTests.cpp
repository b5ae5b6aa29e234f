#include "Selection/SelectionContext.h"
#include "Selection/SelectionGate.h"

#include <gtest/gtest.h>

namespace velmo {
namespace {

SelectionContext contextOf(std::string text) {
    return SelectionContext(std::move(text), std::nullopt, std::nullopt, std::nullopt, false, false, {});
}

TEST(SelectionContextTest, KeepsEveryFieldAsGiven) {
    SelectionContext context(" see https://example.com \n", "<p>see</p>", "com.example.Editor", "Editor",
                             true, true, {"sea", "seen"});
    EXPECT_EQ(context.text, " see https://example.com \n");
    EXPECT_EQ(context.html, "<p>see</p>");
    EXPECT_EQ(context.appBundleID, "com.example.Editor");
    EXPECT_EQ(context.appName, "Editor");
    EXPECT_TRUE(context.isEditable);
    EXPECT_TRUE(context.pasteboardHasText);
    EXPECT_EQ(context.spellingGuesses, (std::vector<std::string>{"sea", "seen"}));
    EXPECT_TRUE(context.hasText());
    EXPECT_EQ(context.detected, TextDetector::detect(context.text));
    EXPECT_EQ(context.detected.webURLs, std::vector<std::string>{"https://example.com"});
}

TEST(SelectionContextTest, HasTextWhenSomeCharacterIsNotWhiteSpace) {
    const struct {
        const char* text;
        bool expected;
    } cases[] = {
        {"", false},
        {"  \n\t", false},
        {"\r\n\u00a0\u2003\u2028\u3000", false},
        // A blank carrying a combining mark is still a blank.
        {" \u0301", false},
        {" a ", true},
        {"\u0301", true},
        {"\n.", true},
        {"\xff", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(contextOf(c.text).hasText(), c.expected) << "text: \"" << c.text << "\"";
}

TEST(SelectionContextTest, DetectsOnlyWhenMade) {
    SelectionContext empty = contextOf("");
    EXPECT_FALSE(empty.hasText());
    EXPECT_EQ(empty.detected, DetectedContent{});

    SelectionContext context = contextOf("https://example.com");
    context.text = "   ";
    EXPECT_TRUE(context.hasText());
    EXPECT_TRUE(context.detected.isURL);
    context.detected = {};
    EXPECT_FALSE(context.detected.isURL);
}

TEST(SelectionGateTest, SkipsTheKeystrokeOnlyForAnEmptyFieldAwayFromTheGesture) {
    using Role = Platform::AccessibleRole;
    const Rect frame{100, 200, 300, 40};
    const struct {
        const char* name;
        std::optional<Role> role;
        bool selectedTextIsEmpty;
        std::optional<Point> point;
        std::optional<Rect> frame;
        bool expected;
    } cases[] = {
        {"text area, empty, outside", Role::text, true, Point{50, 50}, frame, true},
        {"text field, empty, below", Role::entry, true, Point{150, 240}, frame, true},
        {"combo box, empty, right edge", Role::comboBox, true, Point{400, 220}, frame, true},
        {"word processor's page, empty, outside", Role::documentText, true, Point{50, 50}, frame, true},
        {"label", Role::label, true, Point{50, 50}, frame, false},
        {"other role", Role::documentWeb, true, Point{50, 50}, frame, false},
        {"no role", std::nullopt, true, Point{50, 50}, frame, false},
        {"selected text", Role::text, false, Point{50, 50}, frame, false},
        {"no point", Role::text, true, std::nullopt, frame, false},
        {"no frame", Role::text, true, Point{50, 50}, std::nullopt, false},
        {"inside", Role::text, true, Point{150, 220}, frame, false},
        {"top left corner", Role::text, true, Point{100, 200}, frame, false},
        {"inside a frame of negative size", Role::text, true, Point{350, 220}, Rect{400, 240, -300, -40},
         false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SelectionGate::shouldSkipKeystrokeFallback(c.role, c.selectedTextIsEmpty, c.point, c.frame),
                  c.expected)
            << c.name;
    }
}

} // namespace
} // namespace velmo
