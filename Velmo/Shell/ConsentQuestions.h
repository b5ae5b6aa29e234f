#pragma once

// The consent questions of sense mode and of the assistant service, asked through the shell's
// modal questions: whether selections may go to the remote judge, and whether the assistant may
// help in sense mode or make extensions. Don't Allow is the default (Return) and takes Escape;
// closing the question otherwise counts as Don't Allow too. The assistant's question is not asked
// while the assistant cannot run.
//
// Thread contract: main thread only.

#include "Assistant/ChatGPTService.h"
#include "VelmoLogic/Controller/SensePorts.h"
#include "VelmoLogic/Controller/SettingsPorts.h"

#include <functional>

namespace velmo {

class ConsentQuestions final : public SenseConsentQuestions, public ChatGPTConsentPrompt {
public:
    // `assistant` gives the program's assistant service (none: its help is refused).
    ConsentQuestions(ModalQuestions& questions, std::function<ChatGPTService*()> assistant)
        : questions_(questions), assistant_(std::move(assistant)) {}

    bool askRelayConsent() override;
    // The assistant's own consent, asked and stored by the service.
    std::optional<bool> askAssistantConsent() override;
    Answer askChatGPTConsent() override;
    Answer askMakeConsent() override;

    // The question with its title and message keys.
    static ModalQuestion question(const char* titleKey, const char* messageKey);

private:
    Answer ask(const char* titleKey, const char* messageKey);

    ModalQuestions& questions_;
    std::function<ChatGPTService*()> assistant_;
};

} // namespace velmo
