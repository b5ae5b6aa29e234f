#pragma once

// Fakes for the assistant's tests and benchmarks: a token store in memory, a scripted transport
// that counts and can hold its requests, provider-like tokens, and an answer endpoint on a loopback
// server that streams server-sent events, refuses chosen models, records what it got and stalls.

#include "Assistant/ChatGPTAuth.h"
#include "Assistant/ChatGPTTypes.h"
#include "Base/JSON.h"
#include "Base/Mutex.h"
#include "Support/LoopbackServer.h"

#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace velmo {

class MemoryTokenStore : public ChatGPTTokenStore {
public:
    std::optional<ChatGPTTokens> load() override {
        MutexLock held(lock_);
        ++loads;
        return tokens;
    }
    void save(const ChatGPTTokens& saved) override {
        MutexLock held(lock_);
        ++saves;
        tokens = saved;
    }
    void clear() override {
        MutexLock held(lock_);
        tokens.reset();
    }
    bool expired() override { return expiredFlag; }
    void setExpired(bool value) override { expiredFlag = value; }
    bool expiredNoticeShown() override { return noticeFlag; }
    void setExpiredNoticeShown(bool value) override { noticeFlag = value; }

    Mutex lock_;
    std::optional<ChatGPTTokens> tokens;
    int loads = 0;
    int saves = 0;
    bool expiredFlag = false;
    bool noticeFlag = false;
};

// Answers each request with the next scripted reply (the last one repeats). While `hold` is set,
// requests wait until it is cleared or their cancellation is raised, and then get their reply all
// the same (as one that had already arrived).
class ScriptedTransport : public ChatGPTTransport {
public:
    using Reply = Expected<ChatGPTTransportReply, ChatGPTError>;

    explicit ScriptedTransport(std::vector<Reply> replies) : replies_(std::move(replies)) {}

    Reply send(const HTTPRequest& request, const std::shared_ptr<HTTPCancellation>& cancellation) override {
        MutexLock held(lock_);
        requests_.push_back(request);
        changed_.notifyAll();
        while (hold_ && !(cancellation && cancellation->isCancelled()))
            changed_.waitUntil(lock_, std::chrono::steady_clock::now() + std::chrono::milliseconds(5));
        auto at = std::min(requests_.size() - 1, replies_.size() - 1);
        return replies_[at];
    }

    void setHold(bool hold) {
        MutexLock held(lock_);
        hold_ = hold;
        changed_.notifyAll();
    }
    std::vector<HTTPRequest> requests() {
        MutexLock held(lock_);
        return requests_;
    }
    // Waits (up to 10 s) until `count` requests have come in.
    bool waitForRequests(std::size_t count) {
        MutexLock held(lock_);
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (requests_.size() < count && std::chrono::steady_clock::now() < end)
            changed_.waitUntil(lock_, std::chrono::steady_clock::now() + std::chrono::milliseconds(5));
        return requests_.size() >= count;
    }

private:
    Mutex lock_;
    ConditionVariable changed_;
    std::vector<Reply> replies_;
    std::vector<HTTPRequest> requests_ GUARDED_BY(lock_);
    bool hold_ GUARDED_BY(lock_) = false;
};

inline ChatGPTTransportReply tokenReply(long status, std::string body) {
    return {status, std::move(body)};
}

// A token with the claims as its payload (header and signature are not read).
inline std::string makeJWT(const JSONValue::Object& claims) {
    return "eyJhbGciOiJub25lIn0." + ChatGPTAuth::base64URL(JSON::write(JSONValue(claims))) + ".c2ln";
}

inline ChatGPTEndpoints testEndpoints(const std::string& origin = "http://127.0.0.1:9") {
    ChatGPTEndpoints endpoints;
    endpoints.issuer = origin;
    endpoints.responsesOrigin = origin;
    endpoints.apiOrigin = "https://api.example.test";
    return endpoints;
}

// An access token that expires at `exp` seconds since 1970 (none: no "exp").
inline std::string accessToken(std::optional<double> exp, const std::string& tag = "a") {
    JSONValue::Object claims{{"tag", tag}};
    if (exp) claims.emplace("exp", *exp);
    return makeJWT(claims);
}

inline std::string idToken(const std::string& email, const std::string& account) {
    return makeJWT({{"email", email},
                    {"https://api.example.test/auth", JSONValue::Object{{"chatgpt_account_id", account}}}});
}

// The answer endpoint "/backend-api/codex/responses" on a loopback server. Per model: a status
// to refuse it with, or the events to stream. It records every request.
class AnswerServer {
public:
    struct Seen {
        std::string model;
        std::string authorization;
        std::string sessionID;
        JSONValue body;
    };

    AnswerServer()
        : server_([this](httplib::Server& http, const LoopbackServer& self) {
              http.Post("/backend-api/codex/responses",
                        [this, &self](const httplib::Request& request, httplib::Response& response) {
                            serve(self, request, response);
                        });
          }) {}

    std::string origin() const { return server_.url(""); }
    const LoopbackServer& server() const { return server_; }

    // Status 0 takes the refusal back.
    void refuse(const std::string& model, int status) {
        MutexLock held(lock_);
        if (status == 0)
            refusals_.erase(model);
        else
            refusals_[model] = status;
    }
    // A status for requests whose bearer token is this one.
    void refuseToken(const std::string& token, int status) {
        MutexLock held(lock_);
        tokenRefusals_[token] = status;
    }
    // Refuses requests with a "text" member with this status; 0 takes it back.
    void refuseSchema(int status) {
        MutexLock held(lock_);
        schemaRefusal_ = status == 0 ? std::nullopt : std::optional<int>(status);
    }
    void setEvents(std::string events) {
        MutexLock held(lock_);
        events_ = std::move(events);
    }
    // Sends the head, then nothing until the server stops.
    void setStall(bool stall) {
        MutexLock held(lock_);
        stall_ = stall;
    }
    std::vector<Seen> seen() {
        MutexLock held(lock_);
        return seen_;
    }

    // "data: {...}\n\n" for a delta.
    static std::string delta(const std::string& text) {
        return "data: " +
               JSON::write(
                   JSONValue(JSONValue::Object{{"type", "response.output_text.delta"}, {"delta", text}})) +
               "\n\n";
    }

private:
    void serve(const LoopbackServer& self, const httplib::Request& request, httplib::Response& response) {
        Seen seen;
        auto body = JSON::read(request.body);
        if (body) seen.body = *body;
        if (auto model = seen.body.member("model"); model && model->stringPayload())
            seen.model = *model->stringPayload();
        seen.authorization = request.get_header_value("authorization");
        seen.sessionID = request.get_header_value("session_id");
        std::string events;
        bool stall;
        std::optional<int> status;
        {
            MutexLock held(lock_);
            seen_.push_back(seen);
            auto token = seen.authorization.substr(std::min<std::size_t>(7, seen.authorization.size()));
            if (auto refused = tokenRefusals_.find(token); refused != tokenRefusals_.end())
                status = refused->second;
            if (auto refused = refusals_.find(seen.model); !status && refused != refusals_.end())
                status = refused->second;
            if (!status && schemaRefusal_ && seen.body.member("text")) status = schemaRefusal_;
            events = events_;
            stall = stall_;
        }
        if (status) {
            response.status = *status;
            response.set_content("{\"detail\":\"refused\"}", "application/json");
            return;
        }
        if (stall) {
            response.set_chunked_content_provider(
                "text/event-stream", [&self](size_t, httplib::DataSink& sink) {
                    self.waitUntil([] { return false; }, std::chrono::seconds(30));
                    sink.done();
                    return true;
                });
            return;
        }
        response.set_chunked_content_provider("text/event-stream", [events](size_t, httplib::DataSink& sink) {
            sink.write(events.data(), events.size());
            sink.done();
            return true;
        });
    }

    Mutex lock_;
    std::map<std::string, int> refusals_ GUARDED_BY(lock_);
    std::map<std::string, int> tokenRefusals_ GUARDED_BY(lock_);
    std::optional<int> schemaRefusal_ GUARDED_BY(lock_);
    std::string events_ GUARDED_BY(lock_);
    bool stall_ GUARDED_BY(lock_) = false;
    std::vector<Seen> seen_ GUARDED_BY(lock_);
    LoopbackServer server_; // last: its handlers use the fields above
};

} // namespace velmo
