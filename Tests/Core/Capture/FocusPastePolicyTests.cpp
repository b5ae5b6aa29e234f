/*
 * Covers the decision to offer a paste when a click puts the focus into a text field. The tests go
 * from the parts to the whole: whether the clipboard holds something worth pasting, whether the
 * collected facts about click, field and settings allow an offer, and the two geometry checks for
 * the click point. The policy functions take plain values, so each case is a table row with its
 * expected answer.
 */
#include "Capture/FocusPastePolicy.h"

#include <functional>
#include <gtest/gtest.h>
#include <vector>

namespace velmo {
namespace {

using FocusPastePolicy::OfferFacts;

TEST(FocusPastePolicy, PasteableContent) {
    struct Case {
        const char* name;
        std::optional<std::string> text;
        std::set<std::string> types;
        bool expected;
    };
    // The pasteboard types can veto the text: the same "hello" passes as plain text and fails once
    // it is marked transient. An image counts without any text, while whitespace alone does not.
    const std::vector<Case> cases = {
        {"text", "hello", {"public.utf8-plain-text"}, true},
        {"text under a password manager's marker", "hunter2", {"com.agilebits.onepassword"}, false},
        {"text marked transient", "hello", {"org.nspasteboard.TransientType"}, false},
        {"an image alone", std::nullopt, {"public.png"}, true},
        {"blank text alone", " \n", {"public.utf8-plain-text"}, false},
        {"nothing", std::nullopt, {}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FocusPastePolicy::hasPasteable(c.text, c.types), c.expected) << c.name;
}

TEST(FocusPastePolicy, OffersPasteForAnEmptyFieldOrAnOptionClick) {
    // These facts describe a plain click that gets an offer. Flags not set here keep their
    // defaults, and each refusing row below switches one reason on or off.
    OfferFacts plain;
    plain.enabled = plain.appEnabled = plain.isEditable = plain.clickInsideField = true;
    plain.clipboardText = "hello";
    plain.clipboardTypes = {"public.utf8-plain-text"};
    // The second base adds an option-click with its own setting on. It must be copied after the
    // plain facts are complete, because it relies on them for the field, the application and the
    // clipboard.
    OfferFacts option = plain;
    option.optionClick = option.optionClickEnabled = true;

    struct Case {
        const char* name;
        OfferFacts base;
        std::function<void(OfferFacts&)> change;
        bool expected;
    };
    // An accepted option-click ignores the general setting, an existing selection and an already
    // focused field, and it takes an image where a plain click needs text. A secure field still
    // stops both kinds of click.
    const std::vector<Case> cases = {
        {"plain click into an empty field", plain, [](OfferFacts&) {}, true},
        {"the field that was already focused", plain, [](OfferFacts& f) { f.sameElementAsBefore = true; },
         false},
        {"a field with a selection", plain, [](OfferFacts& f) { f.hasSelection = true; }, false},
        {"a secure field", plain, [](OfferFacts& f) { f.isSecure = true; }, false},
        {"outside the field", plain, [](OfferFacts& f) { f.clickInsideField = false; }, false},
        {"excluded application", plain, [](OfferFacts& f) { f.appExcluded = true; }, false},
        {"paste switched off", plain, [](OfferFacts& f) { f.pasteDisabled = true; }, false},
        {"setting off", plain, [](OfferFacts& f) { f.enabled = false; }, false},
        {"only an image on a plain click", plain,
         [](OfferFacts& f) {
             f.clipboardText.reset();
             f.clipboardTypes = {"public.png"};
         },
         false},
        {"concealed text on a plain click", plain,
         [](OfferFacts& f) { f.clipboardTypes.insert("org.nspasteboard.ConcealedType"); }, false},
        {"option-click over a selection, setting off", option,
         [](OfferFacts& f) {
             f.hasSelection = f.sameElementAsBefore = true;
             f.enabled = false;
         },
         true},
        {"option-click with only an image", option,
         [](OfferFacts& f) {
             f.clipboardText.reset();
             f.clipboardTypes = {"public.png"};
         },
         true},
        {"option-click in a secure field", option, [](OfferFacts& f) { f.isSecure = true; }, false},
        {"option-click with its setting off takes the plain path", option,
         [](OfferFacts& f) {
             // The click is still an option-click, but with that setting off the plain rules
             // decide. The selection added here is what makes the two paths differ: the option
             // path would offer, the plain path refuses.
             f.optionClickEnabled = false;
             f.hasSelection = true;
         },
         false},
    };
    for (const Case& c : cases) {
        // The change works on a copy, so a row cannot alter the base facts of the rows after it.
        OfferFacts facts = c.base;
        c.change(facts);
        EXPECT_EQ(FocusPastePolicy::shouldOffer(facts), c.expected) << c.name;
    }
}

TEST(FocusPastePolicy, InsideTheFieldNeedsAFrame) {
    EXPECT_FALSE(FocusPastePolicy::isInsideField({5, 5}, std::nullopt));
    EXPECT_TRUE(FocusPastePolicy::isInsideField({5, 5}, Rect{0, 0, 10, 10}));
    // The right edge is outside: the field covers x from 0 up to but not including 10. Without
    // that rule a click on a shared border would belong to two neighbours.
    EXPECT_FALSE(FocusPastePolicy::isInsideField({10, 5}, Rect{0, 0, 10, 10}));
}

TEST(FocusPastePolicy, MenuBarAndDock) {
    // Each entry is the full frame followed by the visible frame, with y growing downwards. Here
    // the visible part runs from 25 to 25 + 805 = 830, so y = 20 lies on the menu bar and y = 880
    // on the dock.
    const std::vector<ScreenGeometry> laptop = {{{0, 0, 1440, 900}, {0, 25, 1440, 805}}};
    // Frame and visible frame share their top edge: the 30-point band still counts as the menu bar.
    const std::vector<ScreenGeometry> flush = {{{0, 0, 1000, 800}, {0, 0, 1000, 800}}};
    // The second screen begins at x = 1440 and its visible part at y = 30. The point (1500, 10) is
    // therefore outside the first screen and above the visible part of the second, so the right
    // screen has to be found first.
    const std::vector<ScreenGeometry> twoScreens = {{{0, 0, 1440, 900}, {0, 25, 1440, 805}},
                                                    {{1440, 0, 1000, 900}, {1440, 30, 1000, 870}}};
    struct Case {
        const char* name;
        Point point;
        std::vector<ScreenGeometry> screens;
        bool expected;
    };
    // A point on no screen is neither menu bar nor dock, and an empty screen list gives the same
    // answer.
    const std::vector<Case> cases = {
        {"in the visible frame", {100, 50}, laptop, false},
        {"on the dock", {100, 880}, laptop, true},
        {"on the menu bar", {100, 20}, laptop, true},
        {"29 points below a shared top edge", {100, 29}, flush, true},
        {"exactly 30 points below it", {100, 30}, flush, false},
        {"on the second screen's menu bar", {1500, 10}, twoScreens, true},
        {"outside every screen", {-50, 50}, laptop, false},
        {"no screens", {100, 50}, {}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FocusPastePolicy::isOnMenuBarOrDock(c.point, c.screens), c.expected) << c.name;
}

} // namespace
} // namespace velmo
