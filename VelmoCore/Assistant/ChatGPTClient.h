#pragma once

// Asks the assistant one question and gives the whole answer: sends the instructions and the
// user's input to the streaming answer endpoint with the signed-in user's credentials, reads the
// answer as server-sent events, falls back through the model names when a model is refused,
// retries once after a refused token and once without the answer schema, and bounds the whole
// question by a time limit on the continuous clock. The answer endpoint's origin comes from the
// user defaults: unless it is https or on 127.0.0.1 (`URLText::isSecureOrLoopback`), a question
// fails with `network` before the credentials are asked for or anything is sent.
//
// Thread contract: `ask` may be called from any thread, also several at once; it blocks until the
// answer or the failure. The only shared state, the model that answered last, is guarded by lock_.

#include "Assistant/ChatGPTSession.h"
#include "Assistant/ChatGPTTypes.h"
#include "Base/Expected.h"
#include "Base/HTTPClient.h"
#include "Base/Mutex.h"
#include "Base/Time.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace velmo {

class DefaultsStore;

struct ChatGPTResponseFormat {
    std::string name;
    std::string schema; // a JSON Schema whose top level is an object, as JSON text
    friend bool operator==(const ChatGPTResponseFormat&, const ChatGPTResponseFormat&) = default;
};

struct ChatGPTReply {
    std::string text;    // trimmed
    std::string model;   // the model that answered
    std::int64_t ms = 0; // from the start of the model loop that answered
    friend bool operator==(const ChatGPTReply&, const ChatGPTReply&) = default;
};

class ChatGPTClient {
public:
    // The model asked first, when set: the environment's VELMO_CHATGPT_MODEL (even when empty),
    // else the user default "velmo.sense.chatgpt.model".
    using ModelOverride = std::function<std::optional<std::string>()>;

    static constexpr const char* modelEnvironmentVariable = "VELMO_CHATGPT_MODEL";
    static constexpr const char* modelDefaultsKey = "velmo.sense.chatgpt.model";
    static const std::vector<std::string>& modelCandidates();
    static constexpr std::chrono::seconds requestTimeout{60};

    // `modelOverride` absent: the environment and `defaults` as above.
    explicit ChatGPTClient(std::shared_ptr<ChatGPTSession> session,
                           const Time::Clock& clock = Time::systemClock(), HTTPClient http = HTTPClient(),
                           ModelOverride modelOverride = {}, DefaultsStore* defaults = nullptr);

    // `timeout` bounds the whole question, fallbacks and retries included.
    Expected<ChatGPTReply, ChatGPTError>
    ask(const std::string& instructions, const std::string& input, std::chrono::nanoseconds timeout,
        const std::string& effort, const std::optional<ChatGPTResponseFormat>& format = std::nullopt);

    std::string endpoint() const;
    std::optional<std::string> workingModel() const EXCLUDES(lock_);
    // The names one model loop tries, in order, each once.
    std::vector<std::string> modelList() const EXCLUDES(lock_);

private:
    struct Question;
    using Answer = Expected<ChatGPTReply, ChatGPTError>;

    Answer runQuestion(const Question& question);
    Answer modelLoop(const Question& question, bool withFormat);
    Expected<std::string, ChatGPTError> attempt(const Question& question, const std::string& model,
                                                bool withFormat);
    HTTPRequest request(const Question& question, const std::string& model, bool withFormat,
                        const ChatGPTCredentials& credentials) const;

    const std::shared_ptr<ChatGPTSession> session_;
    const Time::Clock& clock_;
    const HTTPClient http_;
    const ModelOverride modelOverride_;
    mutable Mutex lock_;
    std::optional<std::string> workingModel_ GUARDED_BY(lock_);
};

} // namespace velmo
