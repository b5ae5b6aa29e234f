/*
 * Builds the session and the answer client over one token store, and keeps the user's consents and
 * the sense switch in the user defaults. `ChatGPTKeychainStore` puts tokens in the vault and
 * expiry flags in the defaults. `ChatGPTService` checks for stored consent first, then for a
 * signed-in session, and only then prompts.
 */
#include "Assistant/ChatGPTService.h"

#include "Base/Defaults.h"
#include "Base/VelmoLog.h"
#include "Settings/KeychainVault.h"

namespace velmo {

// Vault, defaults and log are held by reference and must outlive the store. `requestFlush` may be
// empty.
ChatGPTKeychainStore::ChatGPTKeychainStore(KeychainVault& vault, DefaultsStore& defaults, VelmoLog& log,
                                           std::function<void()> requestFlush)
    : vault_(vault), defaults_(defaults), log_(log), requestFlush_(std::move(requestFlush)) {}

std::optional<ChatGPTTokens> ChatGPTKeychainStore::load() {
    auto text = vault_.read(account);
    if (!text) return std::nullopt;
    return ChatGPTTokens::fromJSON(*text);
}

void ChatGPTKeychainStore::save(const ChatGPTTokens& tokens) {
    if (!vault_.write(tokens.json(), account)) {
        // Only a fixed message is logged, never token text, and no flush is requested for a
        // refused write.
        log_.write("ChatGPT 키체인 저장 실패", "chatgpt");
        return;
    }
    if (requestFlush_) requestFlush_();
}

void ChatGPTKeychainStore::clear() {
    if (vault_.write("", account) && requestFlush_) requestFlush_();
}

bool ChatGPTKeychainStore::expired() {
    return defaults_.flag(expiredKey);
}
void ChatGPTKeychainStore::setExpired(bool expired) {
    (void)defaults_.set(expiredKey, expired);
}
bool ChatGPTKeychainStore::expiredNoticeShown() {
    return defaults_.flag(expiredNoticeShownKey);
}
void ChatGPTKeychainStore::setExpiredNoticeShown(bool shown) {
    (void)defaults_.set(expiredNoticeShownKey, shown);
}

ChatGPTService::ChatGPTService(std::shared_ptr<ChatGPTConsentPrompt> prompt)
    : ChatGPTService(Dependencies{
          std::make_shared<ChatGPTKeychainStore>(KeychainVault::shared(), FileDefaults::standard(),
                                                 VelmoLog::shared(), [] { KeychainVault::requestFlush(); }),
          std::make_shared<ChatGPTNetworkTransport>(), std::move(prompt), &FileDefaults::standard(),
          &Time::systemClock(), ChatGPTEndpoints::fromDefaults(FileDefaults::standard()), HTTPClient()}) {}

ChatGPTService::ChatGPTService(Dependencies dependencies)
    : prompt_(std::move(dependencies.prompt)),
      defaults_(dependencies.defaults ? *dependencies.defaults : FileDefaults::standard()) {
    // The session's lambda and the client keep referring to this clock, so the object behind it
    // must outlive both. A null clock or null defaults selects the shared one.
    const Time::Clock& clock = dependencies.clock ? *dependencies.clock : Time::systemClock();
    session_ = std::make_shared<ChatGPTSession>(
        dependencies.store, dependencies.transport, [&clock] { return clock.now(); }, dependencies.endpoints);
    // The empty override leaves the model choice to the environment and these defaults.
    client_ = std::make_unique<ChatGPTClient>(session_, clock, dependencies.http,
                                              ChatGPTClient::ModelOverride{}, &defaults_);
}

bool ChatGPTService::canRun() {
    return session_->isSignedIn();
}

bool ChatGPTService::hasSenseConsent() const {
    // Only the exact value "granted" counts; a missing value or "denied" is no consent.
    return defaults_.stringValue(senseConsentKey) == "granted";
}
bool ChatGPTService::hasMakeConsent() const {
    return defaults_.stringValue(makeConsentKey) == "granted";
}

bool ChatGPTService::askSenseConsent() {
    if (hasSenseConsent()) return true;
    if (!canRun()) return false;
    // A dismissed alert counts as a refusal. A stored "denied" does not block later prompts, since
    // only "granted" returns early above.
    bool granted = prompt_->askChatGPTConsent() == ChatGPTConsentPrompt::Answer::allow;
    (void)defaults_.set(senseConsentKey, granted ? "granted" : "denied");
    if (!granted) (void)defaults_.set(senseEnabledKey, false);
    // Called after the answer is stored, so a listener reads the new state.
    if (onChange) onChange();
    return granted;
}

bool ChatGPTService::setSenseEnabled(bool enabled) {
    if (!enabled) {
        (void)defaults_.set(senseEnabledKey, false);
        return false;
    }
    // Without consent the switch is not turned on; a refusal has already stored it as off.
    if (!askSenseConsent()) return false;
    (void)defaults_.set(senseEnabledKey, true);
    return true;
}

bool ChatGPTService::askMakeConsent() {
    if (hasMakeConsent()) return true;
    if (!canRun()) return false;
    // Unlike the sense consent, this answer touches no switch and does not call `onChange`.
    bool granted = prompt_->askMakeConsent() == ChatGPTConsentPrompt::Answer::allow;
    (void)defaults_.set(makeConsentKey, granted ? "granted" : "denied");
    return granted;
}

void ChatGPTService::cancelLogin() {
    // Ends the callback wait and joins the server's thread before the session signs out.
    if (currentServer) currentServer->cancel();
    session_->logout();
    if (onChange) onChange();
}

} // namespace velmo
