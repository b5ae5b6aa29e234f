/*
 * Builds two-button consent questions from text keys, asks them through the modal questions and
 * turns the chosen button's index into an answer. The assistant's sense mode consent takes another
 * path, through the service itself.
 */
#include "Velmo/Shell/ConsentQuestions.h"

#include "Locale/L10n.h"

namespace velmo {

ModalQuestion ConsentQuestions::question(const char* titleKey, const char* messageKey) {
    ModalQuestion question;
    question.style = ModalQuestion::Style::informational;
    question.message = L10n::t(titleKey);
    question.informative = L10n::t(messageKey);
    // Return must never send text off the machine by reflex: Don't Allow is the default.
    question.buttons = {{L10n::t("sense.consent.allow"), "", false},
                        {L10n::t("sense.consent.deny"), "\r", true}};
    return question;
}

// Depends on the button order in question(): index 0 is Allow, and another index means deny. No
// index gives dismissed, which callers can tell from a refusal.
ChatGPTConsentPrompt::Answer ConsentQuestions::ask(const char* titleKey, const char* messageKey) {
    const auto answer = questions_.ask(question(titleKey, messageKey));
    if (!answer) return Answer::dismissed;
    return *answer == 0 ? Answer::allow : Answer::deny;
}

// Folds deny and dismissed into false.
bool ConsentQuestions::askRelayConsent() {
    return ask("sense.consent.title", "sense.consent.message") == Answer::allow;
}

// Looks the service up at each call; nullopt without a question means it is absent or cannot run.
std::optional<bool> ConsentQuestions::askAssistantConsent() {
    auto* assistant = assistant_ ? assistant_() : nullptr;
    if (!assistant || !assistant->canRun()) return std::nullopt;
    return assistant->askSenseConsent();
}

ChatGPTConsentPrompt::Answer ConsentQuestions::askChatGPTConsent() {
    return ask("sense.chatgpt.consent.title", "sense.chatgpt.consent.message");
}

ChatGPTConsentPrompt::Answer ConsentQuestions::askMakeConsent() {
    return ask("sense.make.consent.title", "sense.make.consent.message");
}

} // namespace velmo
