#include "Assistant/ChatGPTSession.h"

#include "Base/URL.h"

#include <future>

namespace velmo {

// The one refresh in flight: its result for everybody who waits, and the cancellation `logout`
// raises.
struct ChatGPTSession::Refresh {
    std::promise<Result> promise;
    std::shared_future<Result> result = promise.get_future().share();
    std::shared_ptr<HTTPCancellation> cancellation = std::make_shared<HTTPCancellation>();
};

ChatGPTSession::ChatGPTSession(std::shared_ptr<ChatGPTTokenStore> store,
                               std::shared_ptr<ChatGPTTransport> transport, Now now,
                               ChatGPTEndpoints endpoints)
    : store_(std::move(store)), transport_(std::move(transport)), now_(std::move(now)),
      endpoints_(std::move(endpoints)) {}

ChatGPTLoginState ChatGPTSession::state() {
    MutexLock held(lock_);
    if (auto tokens = store_->load())
        return ChatGPTLoginState::signedIn(ChatGPTAuth::identityOfJWT(endpoints_, tokens->idToken).email);
    return store_->expired() ? ChatGPTLoginState::expired() : ChatGPTLoginState::signedOut();
}

bool ChatGPTSession::isSignedIn() {
    MutexLock held(lock_);
    return store_->load().has_value();
}

bool ChatGPTSession::takeExpiredNotice() {
    MutexLock held(lock_);
    if (!store_->expired() || store_->expiredNoticeShown()) return false;
    store_->setExpiredNoticeShown(true);
    return true;
}

ChatGPTCredentials ChatGPTSession::credentialsOf(const ChatGPTTokens& tokens) {
    return ChatGPTCredentials{tokens.accessToken, tokens.accountID};
}

ChatGPTError ChatGPTSession::expire() {
    store_->clear();
    store_->setExpired(true);
    store_->setExpiredNoticeShown(false);
    return ChatGPTError::signedOut();
}

Expected<ChatGPTCredentials, ChatGPTError>
ChatGPTSession::credentials(const std::optional<std::string>& refused) {
    ChatGPTTokens tokens;
    {
        MutexLock held(lock_);
        auto stored = store_->load();
        if (!stored) return unexpected(ChatGPTError::signedOut());
        if (refused && *refused != stored->accessToken) return credentialsOf(*stored);
        if (!refused) {
            switch (ChatGPTAuth::refreshDecision(endpoints_, stored, now_(), false)) {
            case ChatGPTAuth::RefreshDecision::useAsIs:
                return credentialsOf(*stored);
            case ChatGPTAuth::RefreshDecision::loginRequired:
                return unexpected(expire());
            case ChatGPTAuth::RefreshDecision::refresh:
                break;
            }
        }
        tokens = std::move(*stored);
    }
    auto renewed = sharedRefresh(tokens);
    if (!renewed) return unexpected(renewed.error());
    return credentialsOf(*renewed);
}

ChatGPTSession::Result ChatGPTSession::sharedRefresh(const ChatGPTTokens& tokens) {
    std::shared_ptr<Refresh> refresh;
    std::shared_future<Result> running;
    {
        MutexLock held(lock_);
        if (refresh_) {
            running = refresh_->result;
        } else {
            refresh = std::make_shared<Refresh>();
            refresh_ = refresh;
        }
    }
    if (!refresh) return running.get();
    auto result = performRefresh(tokens, refresh);
    {
        MutexLock held(lock_);
        if (refresh_ == refresh) refresh_.reset();
    }
    refresh->promise.set_value(result);
    return result;
}

ChatGPTSession::Result ChatGPTSession::performRefresh(const ChatGPTTokens& tokens,
                                                      const std::shared_ptr<Refresh>& refresh) {
    if (tokens.refreshToken.empty()) {
        MutexLock held(lock_);
        return unexpected(expire());
    }
    auto reply = send(ChatGPTAuth::refreshRequest(endpoints_, tokens.refreshToken), refresh->cancellation);
    MutexLock held(lock_);
    // A logout while the request ran has the last word: nothing it brought is stored.
    if (!reply || refresh->cancellation->isCancelled()) return unexpected(ChatGPTError::network());
    if (ChatGPTAuth::isPermanentRefreshFailure(reply->status)) return unexpected(expire());
    if (reply->status != 200) return unexpected(ChatGPTError::http(reply->status));
    auto renewed = ChatGPTAuth::tokensFromResponse(endpoints_, reply->data, tokens);
    if (!renewed) return unexpected(ChatGPTError::badResponse());
    store_->save(*renewed);
    return *renewed;
}

Expected<ChatGPTTransportReply, ChatGPTError>
ChatGPTSession::send(const HTTPRequest& request, const std::shared_ptr<HTTPCancellation>& cancellation) {
    if (!URLText::isSecureOrLoopback(request.url)) return unexpected(ChatGPTError::network());
    return transport_->send(request, cancellation);
}

void ChatGPTSession::completeLogin(const ChatGPTTokens& tokens) {
    MutexLock held(lock_);
    store_->save(tokens);
    store_->setExpired(false);
    store_->setExpiredNoticeShown(false);
}

void ChatGPTSession::logout() {
    std::shared_ptr<Refresh> running;
    {
        MutexLock held(lock_);
        running.swap(refresh_);
        store_->clear();
        store_->setExpired(false);
        store_->setExpiredNoticeShown(false);
    }
    if (running) running->cancellation->cancel();
}

Expected<ChatGPTTokens, ChatGPTError>
ChatGPTSession::exchange(const std::string& code, const std::string& verifier, std::uint16_t port) {
    auto reply = send(ChatGPTAuth::exchangeRequest(endpoints_, code, verifier, port), nullptr);
    if (!reply) return unexpected(reply.error());
    if (reply->status != 200)
        return unexpected(ChatGPTError::loginFailed("HTTP " + std::to_string(reply->status)));
    auto tokens = ChatGPTAuth::tokensFromResponse(endpoints_, reply->data, std::nullopt);
    if (!tokens || tokens->refreshToken.empty() || tokens->accountID.empty())
        return unexpected(ChatGPTError::badResponse());
    MutexLock held(lock_);
    store_->save(*tokens);
    store_->setExpired(false);
    store_->setExpiredNoticeShown(false);
    return *tokens;
}

} // namespace velmo
