#pragma once

// One assistant sign-in: reads and writes the tokens through the token store (the store is the
// one source of truth; no copy is kept here), reports the login state, hands out fresh credentials
// before each request, renews the tokens when they are about to run out or were refused, and turns
// an authorisation code into tokens at the end of a sign-in.
//
// A sign-in, for a caller that wants one: `ChatGPTAuth::PKCE::generate` and `randomState`; a
// `ChatGPTLoopbackServer` on `callbackPort` with that state, started; the authorisation URL for the
// bound port opened in the browser; the callback awaited; on a code, `exchange` with the verifier
// and the same port; the server stopped.
//
// The issuer comes from the user defaults, so an edited file could name a plain-http host: token
// requests go only to an https issuer or to one on 127.0.0.1 (`URLText::isSecureOrLoopback`);
// any other fails with `network` before anything is sent, and the tokens stay as they were.
//
// Thread contract: safe from any thread. Every call into the store happens under lock_, so the
// store is never called from two threads at once; network requests are sent without it. At most
// one refresh runs at a time: callers that need one while it runs wait for it and share its result.

#include "Assistant/ChatGPTAuth.h"
#include "Assistant/ChatGPTTypes.h"
#include "Base/Expected.h"
#include "Base/Mutex.h"
#include "Base/Time.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace velmo {

class ChatGPTSession {
public:
    using Now = std::function<Time::SystemTime()>;

    ChatGPTSession(std::shared_ptr<ChatGPTTokenStore> store, std::shared_ptr<ChatGPTTransport> transport,
                   Now now, ChatGPTEndpoints endpoints = {});
    ChatGPTSession(const ChatGPTSession&) = delete;
    ChatGPTSession& operator=(const ChatGPTSession&) = delete;

    // `signedIn` whenever tokens are stored (expired or not: that is noticed only by
    // `credentials`), `expired` when none are and the store's flag is set, else `signedOut`.
    ChatGPTLoginState state() EXCLUDES(lock_);
    bool isSignedIn() EXCLUDES(lock_);
    // True exactly once per expiry; the caller shows its notice only then.
    bool takeExpiredNotice() EXCLUDES(lock_);

    // The credentials of the next request. `refused`: the access token a server has just refused
    // with 401. When it is still the stored one the tokens are renewed; when the stored tokens
    // differ, somebody renewed them meanwhile and they are given at once.
    Expected<ChatGPTCredentials, ChatGPTError>
    credentials(const std::optional<std::string>& refused = std::nullopt) EXCLUDES(lock_);
    // Stores the tokens of a new sign-in and clears both expiry flags.
    void completeLogin(const ChatGPTTokens& tokens) EXCLUDES(lock_);
    // Ends a running refresh, clears the tokens and both expiry flags.
    void logout() EXCLUDES(lock_);
    // Turns an authorisation code into stored tokens. A transport failure is passed on as it came.
    Expected<ChatGPTTokens, ChatGPTError> exchange(const std::string& code, const std::string& verifier,
                                                   std::uint16_t port) EXCLUDES(lock_);

    const ChatGPTEndpoints& endpoints() const { return endpoints_; }

private:
    struct Refresh;
    using Result = Expected<ChatGPTTokens, ChatGPTError>;

    Result sharedRefresh(const ChatGPTTokens& tokens) EXCLUDES(lock_);
    Result performRefresh(const ChatGPTTokens& tokens, const std::shared_ptr<Refresh>& refresh)
        EXCLUDES(lock_);
    // The transport's send, once the request's address passed the rule above.
    Expected<ChatGPTTransportReply, ChatGPTError> send(const HTTPRequest& request,
                                                       const std::shared_ptr<HTTPCancellation>& cancellation)
        EXCLUDES(lock_);
    // Clears the tokens, marks the sign-in expired and gives `signedOut`.
    ChatGPTError expire() REQUIRES(lock_);
    static ChatGPTCredentials credentialsOf(const ChatGPTTokens& tokens);

    const std::shared_ptr<ChatGPTTokenStore> store_;
    const std::shared_ptr<ChatGPTTransport> transport_;
    const Now now_;
    const ChatGPTEndpoints endpoints_;
    Mutex lock_;
    std::shared_ptr<Refresh> refresh_ GUARDED_BY(lock_);
};

} // namespace velmo
