#pragma once

// The program's one front to the assistant: the token store on the keychain vault, the session
// and the answer client, the user's two consents (assistant help in sense mode, requests from the
// extension maker) and the sense switch in the user defaults, and signing out. The program keeps
// the service signed out: nothing here starts a sign-in.
//
// The consent prompts are asked through `ChatGPTConsentPrompt`, which the application puts on its
// modal alerts.
//
// Thread contract: the service runs on the main thread; the store is called only from the session,
// which serialises its calls.

#include "Assistant/ChatGPTClient.h"
#include "Assistant/ChatGPTLoopbackServer.h"
#include "Assistant/ChatGPTSession.h"
#include "Assistant/ChatGPTTypes.h"

#include <functional>
#include <memory>

namespace velmo {

class DefaultsStore;
class KeychainVault;
class VelmoLog;

// The tokens in the vault account "chatgpt.tokens", the expiry flags in the user defaults.
class ChatGPTKeychainStore : public ChatGPTTokenStore {
public:
    static constexpr const char* account = "chatgpt.tokens";
    static constexpr const char* expiredKey = "velmo.chatgpt.expired";
    static constexpr const char* expiredNoticeShownKey = "velmo.chatgpt.expiredNoticeShown";

    ChatGPTKeychainStore(KeychainVault& vault, DefaultsStore& defaults, VelmoLog& log,
                         std::function<void()> requestFlush);

    // Nothing when the vault has no tokens, cannot be read, or holds text that is not tokens.
    std::optional<ChatGPTTokens> load() override;
    // A write the vault refuses is logged and leaves nothing stored.
    void save(const ChatGPTTokens& tokens) override;
    void clear() override;
    bool expired() override;
    void setExpired(bool expired) override;
    bool expiredNoticeShown() override;
    void setExpiredNoticeShown(bool shown) override;

private:
    KeychainVault& vault_;
    DefaultsStore& defaults_;
    VelmoLog& log_;
    std::function<void()> requestFlush_;
};

// A modal alert with an Allow and a Deny button, Deny the default (Return) and on Escape.
class ChatGPTConsentPrompt {
public:
    enum class Answer {
        allow,     // the first button
        deny,      // the second button
        dismissed, // Escape or a closed alert: the same as Deny
    };
    virtual ~ChatGPTConsentPrompt() = default;
    // Titled "sense.chatgpt.consent.title", message "sense.chatgpt.consent.message".
    virtual Answer askChatGPTConsent() = 0;
    // Titled "sense.make.consent.title", message "sense.make.consent.message".
    virtual Answer askMakeConsent() = 0;
};

class ChatGPTService {
public:
    static constexpr const char* senseEnabledKey = "velmo.sense.chatgpt";
    static constexpr const char* senseConsentKey = "velmo.sense.chatgpt.consent";
    static constexpr const char* makeConsentKey = "velmo.extmake.consent";

    struct Dependencies {
        std::shared_ptr<ChatGPTTokenStore> store;
        std::shared_ptr<ChatGPTTransport> transport;
        std::shared_ptr<ChatGPTConsentPrompt> prompt;
        DefaultsStore* defaults = nullptr;
        const Time::Clock* clock = nullptr;
        ChatGPTEndpoints endpoints;
        HTTPClient http;
    };

    // The program's service: the vault's store, the network transport, the standard user defaults
    // and the system clock.
    explicit ChatGPTService(std::shared_ptr<ChatGPTConsentPrompt> prompt);
    explicit ChatGPTService(Dependencies dependencies);

    // Whether the service can answer at all: only while signed in. Nobody is asked to consent to
    // sending text to a service that cannot run.
    bool canRun();
    bool hasSenseConsent() const;
    // True when consent is given, asking for it unless it was granted before. The answer is
    // stored; a refusal also switches the sense help off. False, unasked and nothing stored, while
    // the service cannot run.
    bool askSenseConsent();
    // Switching on asks for consent; switching off never asks. Gives the switch afterwards.
    bool setSenseEnabled(bool enabled);
    bool hasMakeConsent() const;
    // As `askSenseConsent`, for making extensions.
    bool askMakeConsent();
    // Ends a sign-in in progress (its callback wait gives `invalid`) and signs out.
    void cancelLogin();

    ChatGPTSession& session() { return *session_; }
    ChatGPTClient& client() { return *client_; }

    // Called after a sense consent answer and after signing out.
    std::function<void()> onChange;
    // The callback server of a sign-in in progress.
    std::shared_ptr<ChatGPTLoopbackServer> currentServer;
    // Set by a caller that has asked for sense consent in this run.
    bool consentAsked = false;

private:
    std::shared_ptr<ChatGPTConsentPrompt> prompt_;
    DefaultsStore& defaults_;
    std::shared_ptr<ChatGPTSession> session_;
    std::unique_ptr<ChatGPTClient> client_;
};

} // namespace velmo
