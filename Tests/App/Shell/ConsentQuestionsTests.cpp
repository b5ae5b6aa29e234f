/*
 * Checks how ConsentQuestions turns the button picked in a modal question into a consent answer. A
 * scripted modal returns a preset answer and records what it was asked, so the tests can compare
 * both the result and the buttons offered. The callback for the assistant service returns null in
 * both tests.
 */
#include "Locale/L10n.h"
#include "Velmo/Shell/ConsentQuestions.h"

#include <gtest/gtest.h>

namespace velmo {
namespace {

struct ScriptedModal : ModalQuestions {
    std::optional<int> ask(const ModalQuestion& question) override {
        asked.push_back(question);
        return answer;
    }
    // Position of the picked button in the question's buttons; nullopt stands for closing the
    // question without picking one.
    std::optional<int> answer;
    std::vector<ModalQuestion> asked;
};

// Return never sends text off the machine: Don't Allow is the default and also takes Escape.
TEST(ConsentQuestionsTest, DontAllowIsTheDefaultTakesEscapeAndClosingRefuses) {
    struct Case {
        std::optional<int> answer;
        ChatGPTConsentPrompt::Answer expected;
    };
    for (const Case& c :
         {Case{0, ChatGPTConsentPrompt::Answer::allow}, Case{1, ChatGPTConsentPrompt::Answer::deny},
          Case{std::nullopt, ChatGPTConsentPrompt::Answer::dismissed}}) {
        ScriptedModal modal;
        modal.answer = c.answer;
        ConsentQuestions questions(modal, [] { return nullptr; });
        EXPECT_EQ(questions.askChatGPTConsent(), c.expected);
        EXPECT_EQ(questions.askMakeConsent(), c.expected);
        // This question reports a plain bool, so closing it counts as a refusal: dismissed ==
        // allow gives false.
        EXPECT_EQ(questions.askRelayConsent(), c.expected == ChatGPTConsentPrompt::Answer::allow);
        ASSERT_EQ(modal.asked.size(), 3U);
        EXPECT_EQ(modal.asked[2].message, L10n::t("sense.consent.title"));
        const auto& buttons = modal.asked[2].buttons;
        ASSERT_EQ(buttons.size(), 2U);
        EXPECT_EQ(buttons[0].title, L10n::t("sense.consent.allow"));
        EXPECT_EQ(buttons[0].keyEquivalent, "");
        EXPECT_FALSE(buttons[0].refuses);
        EXPECT_EQ(buttons[1].title, L10n::t("sense.consent.deny"));
        EXPECT_EQ(buttons[1].keyEquivalent, "\r");
        EXPECT_TRUE(buttons[1].refuses);
    }
}

TEST(ConsentQuestionsTest, WithoutTheAssistantServiceItsHelpIsRefusedUnasked) {
    ScriptedModal modal;
    // Would mean allow if the question were shown, so the nullopt below cannot come from the
    // modal.
    modal.answer = 0;
    ConsentQuestions questions(modal, [] { return nullptr; });
    EXPECT_EQ(questions.askAssistantConsent(), std::nullopt);
    EXPECT_TRUE(modal.asked.empty());
}

} // namespace
} // namespace velmo
