#include "Locale/L10n.h"
#include "Run/AfterPlan.h"

#include <gtest/gtest.h>

namespace velmo {

namespace {

using Effects = std::vector<AfterEffect>;

TEST(AfterPlanTest, EffectsOfEachAfterStep) {
    const std::string copied = L10n::t("action.copied");
    ASSERT_NE(copied, "action.copied");
    const auto success = AfterEffect::success();
    struct Case {
        std::optional<AfterStep> after;
        const char* result; // null: the run gave no text
        bool canPaste;
        Effects expected;
    };
    const Case cases[] = {
        {AfterStep::cut, "r", true, {AfterEffect::pressCut(), success}},
        {AfterStep::copy, "r", true, {AfterEffect::pressCopy(), success}},
        {AfterStep::paste, "r", true, {AfterEffect::pressPaste(), success}},
        {AfterStep::pastePlain, "r", true, {AfterEffect::pastePlain(), success}},
        {AfterStep::duradorAppear, "r", true, {AfterEffect::reappear()}},
        // The whole selection, not the result, also without a result.
        {AfterStep::copySelection, "r", true, {AfterEffect::copyText("the selection"), success}},
        {AfterStep::copySelection, nullptr, true, {AfterEffect::copyText("the selection"), success}},
        {AfterStep::showStatus, "r", true, {success}},
        {std::nullopt, "r", true, {success}},
        // White space is a result.
        {AfterStep::copyResult, " ", true, {AfterEffect::copyText(" "), AfterEffect::showText(copied)}},
        {AfterStep::pasteResult, "r", true, {AfterEffect::pasteText("r", true), success}},
        {AfterStep::pasteResult, "r", false, {AfterEffect::copyText("r"), AfterEffect::showText(copied)}},
        {AfterStep::showResult, "r", true, {AfterEffect::copyText("r"), AfterEffect::showText("r")}},
        {AfterStep::previewResult,
         "r",
         true,
         {AfterEffect::copyText("r"), AfterEffect::previewText("r", "r", true)}},
        {AfterStep::previewResult,
         "r",
         false,
         {AfterEffect::copyText("r"), AfterEffect::previewText("r", "r", false)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.after ? std::string(rawValue(*c.after)) : "none");
        EXPECT_EQ(AfterPlan::effects(
                      c.after,
                      ActionOutcome::success(c.result ? std::optional<std::string>(c.result) : std::nullopt),
                      "the selection", c.canPaste, true),
                  c.expected);
    }
}

TEST(AfterPlanTest, EmptyResultsAndFailuresGiveOneFeedback) {
    for (AfterStep after :
         {AfterStep::copyResult, AfterStep::pasteResult, AfterStep::showResult, AfterStep::previewResult}) {
        SCOPED_TRACE(rawValue(after));
        EXPECT_EQ(AfterPlan::effects(after, ActionOutcome::success(), "x", true, false),
                  Effects{AfterEffect::success()});
        EXPECT_EQ(AfterPlan::effects(after, ActionOutcome::success(""), "x", true, false),
                  Effects{AfterEffect::success()});
    }
    for (const ActionOutcome& outcome : {ActionOutcome::failure("boom"), ActionOutcome::needsSettings()}) {
        for (std::optional<AfterStep> after :
             {std::optional<AfterStep>(AfterStep::pasteResult),
              std::optional<AfterStep>(AfterStep::copySelection), std::optional<AfterStep>()})
            EXPECT_EQ(AfterPlan::effects(after, outcome, "x", true, true), Effects{AfterEffect::failure()});
    }
}

TEST(AfterPlanTest, LongResultsAreCutForDisplayButCopiedWhole) {
    const std::string long161 = std::string(160, 'a') + "b";
    const std::string shown = std::string(160, 'a') + "\u2026";
    EXPECT_EQ(AfterPlan::effects(AfterStep::showResult, ActionOutcome::success(long161), "x", true, false),
              (Effects{AfterEffect::copyText(long161), AfterEffect::showText(shown)}));
    EXPECT_EQ(AfterPlan::effects(AfterStep::previewResult, ActionOutcome::success(long161), "x", true, false),
              (Effects{AfterEffect::copyText(long161), AfterEffect::previewText(shown, long161, true)}));

    struct Case {
        std::string text;
        std::string expected;
    };
    const std::string flag = "\U0001F1F0\U0001F1F7"; // one character of two code points
    std::string flags160;
    for (int i = 0; i < 160; ++i)
        flags160 += flag;
    const Case cases[] = {
        {"", ""},
        {std::string(160, 'a'), std::string(160, 'a')},
        {flags160, flags160},
        {flags160 + "e\u0301", flags160 + "\u2026"},
        {std::string(100000, 'z'), std::string(160, 'z') + "\u2026"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AfterPlan::truncated(c.text), c.expected) << c.text.size();
}

TEST(AfterPlanTest, GatingKeepsWhatIsSafeForAStaleSelection) {
    const auto keys = AfterEffect::pressKeys({KeyStep::press(8, 0x100000)}, KeyComboTarget::app);
    const Effects everything = {
        AfterEffect::copyText("c"),
        AfterEffect::pasteText("p", false),
        AfterEffect::pasteText("r", true),
        AfterEffect::showText("s"),
        AfterEffect::previewText("d", "f", true),
        AfterEffect::openURL("https://example.com", std::nullopt, true),
        keys,
        AfterEffect::showSettings("kr.example"),
        AfterEffect::pressCut(),
        AfterEffect::pressCopy(),
        AfterEffect::pressPaste(),
        AfterEffect::pastePlain(),
        AfterEffect::reappear(),
        AfterEffect::success(),
        AfterEffect::failure(),
    };
    for (std::size_t index = 0; index < everything.size(); ++index)
        EXPECT_EQ(everything[index].isSafeWhenStale(), index == 0) << index;

    EXPECT_EQ(AfterPlan::gated(everything, 7, 7, false), everything);
    EXPECT_EQ(AfterPlan::staleFiltered(everything),
              (Effects{AfterEffect::copyText("c"), AfterEffect::copyText("p")}));
    EXPECT_EQ(AfterPlan::gated(everything, 7, 8, false), AfterPlan::staleFiltered(everything));
    EXPECT_EQ(AfterPlan::gated(everything, 7, 8, true),
              (Effects{AfterEffect::copyText("c"), AfterEffect::copyText("p"), keys}));

    struct Case {
        Effects effects;
        bool keysStillValid;
        Effects expected;
    };
    const Case cases[] = {
        {{AfterEffect::pasteText("t", true), AfterEffect::success()}, true, {}},
        {{AfterEffect::pasteText("t", false), AfterEffect::success()}, true, {AfterEffect::copyText("t")}},
        {{keys, AfterEffect::copyText("c")}, true, {keys, AfterEffect::copyText("c")}},
        {{keys, AfterEffect::copyText("c")}, false, {AfterEffect::copyText("c")}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AfterPlan::gated(c.effects, 1, 2, c.keysStillValid), c.expected);
}

// Effects that arrive after the user moved on: the keys follow the process that was in front when
// the run began (an unknown one never counts as still in front), and a plan cut down is reported
// as such, while a paste turned into a copy still counts as applied.
TEST(AfterPlanTest, DeliveryAfterTheUserMovedOn) {
    const auto keys = AfterEffect::pressKeys({KeyStep::press(11, 1)}, KeyComboTarget::app);
    const Effects plan{AfterEffect::pasteText("t", false), keys, AfterEffect::success()};
    struct Case {
        const char* name;
        AfterPlan::Arrival arrival;
        Effects expected;
        bool keysStillValid;
        bool dropped;
    };
    const Case cases[] = {
        {"same context", {3, 3, 40, 40}, plan, true, false},
        {"same context, another front process", {3, 3, 40, 41}, plan, false, false},
        {"moved on, same front process", {3, 4, 40, 40}, {AfterEffect::copyText("t"), keys}, true, true},
        {"moved on, another front process", {3, 4, 40, 41}, {AfterEffect::copyText("t")}, false, true},
        {"moved on, nothing in front", {3, 4, 40, std::nullopt}, {AfterEffect::copyText("t")}, false, true},
        {"moved on, start process unknown", {3, 4, 0, 0}, {AfterEffect::copyText("t")}, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto delivery = AfterPlan::deliver(plan, c.arrival);
        EXPECT_EQ(delivery.effects, c.expected);
        EXPECT_EQ(delivery.contextChanged, c.arrival.issuedIn != c.arrival.current);
        EXPECT_EQ(delivery.keysStillValid, c.keysStillValid);
        EXPECT_EQ(delivery.dropped(), c.dropped);
    }
    const Effects copyOnly{AfterEffect::pasteText("t", false)};
    EXPECT_FALSE(AfterPlan::deliver(copyOnly, {3, 4, 40, 41}).dropped());
}

// Only a reported success is overruled by a step that did not happen.
TEST(AfterPlanTest, AFailedStepSettlesTheOutcome) {
    struct Case {
        ActionOutcome reported;
        std::optional<std::string> stepFailure;
        ActionOutcome expected;
    };
    const Case cases[] = {
        {ActionOutcome::success("r"), std::nullopt, ActionOutcome::success("r")},
        {ActionOutcome::success("r"), "keys refused", ActionOutcome::failure("keys refused")},
        {ActionOutcome::failure("own"), "keys refused", ActionOutcome::failure("own")},
        {ActionOutcome::needsSettings(), "keys refused", ActionOutcome::needsSettings()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AfterPlan::settled(c.reported, c.stepFailure), c.expected);
}

} // namespace

} // namespace velmo
