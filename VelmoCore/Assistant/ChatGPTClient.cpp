/*
 * Sends one question to the model service and returns its whole answer within a time limit. The
 * calling thread waits while a worker runs the question through three layers: with or without the
 * answer format, then model by model, then one request that may be repeated after a 401. The two
 * threads share the question's cancellation and a locked slot for the outcome, and the worker is
 * joined before `ask` returns. The model that last answered is remembered under lock_ and tried
 * earlier next time.
 */
#include "Assistant/ChatGPTClient.h"

#include "Assistant/ChatGPTEventReader.h"
#include "Base/Defaults.h"
#include "Base/Environment.h"
#include "Base/JSON.h"
#include "Base/Text.h"
#include "Base/URL.h"
#include "Base/UUID.h"

#include <algorithm>
#include <thread>

namespace velmo {

namespace {

// Upper limit of a single wait, and so roughly how late a passed deadline is noticed.
constexpr auto questionWaitStep = std::chrono::milliseconds(50);

} // namespace

// What stays the same across models and repeated sends. The worker reads it by reference from the
// stack of `ask`.
struct ChatGPTClient::Question {
    std::string instructions;
    std::string input;
    std::string effort;
    std::optional<JSONValue> schema; // the format's schema, when it is a JSON object
    std::string formatName;
    std::shared_ptr<HTTPCancellation> cancellation;
};

const std::vector<std::string>& ChatGPTClient::modelCandidates() {
    static const std::vector<std::string> names{"gpt-6-luna", "gpt-5.5", "gpt-5.4"};
    return names;
}

ChatGPTClient::ChatGPTClient(std::shared_ptr<ChatGPTSession> session, const Time::Clock& clock,
                             HTTPClient http, ModelOverride modelOverride, DefaultsStore* defaults)
    : session_(std::move(session)), clock_(clock), http_(std::move(http)),
      modelOverride_(modelOverride ? std::move(modelOverride) : ModelOverride([defaults] {
          // Runs again each time a model list is built, so a changed setting takes effect without
          // a new client. The environment wins over the stored default. A store passed in is kept
          // as a pointer and has to outlive the client.
          if (auto value = Environment::value(modelEnvironmentVariable)) return value;
          return (defaults ? *defaults : FileDefaults::standard()).stringValue(modelDefaultsKey);
      })) {}

std::string ChatGPTClient::endpoint() const {
    return session_->endpoints().responsesOrigin + "/backend-api/codex/responses";
}

std::optional<std::string> ChatGPTClient::workingModel() const {
    MutexLock held(lock_);
    return workingModel_;
}

// Order is preference and duplicates keep their first place: with candidates A, B, C, an override
// B and a working model C, the result is B, C, A. The override does not exclude the others; they
// remain as fallbacks.
std::vector<std::string> ChatGPTClient::modelList() const {
    std::vector<std::string> names;
    auto add = [&](const std::string& name) {
        if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
    };
    if (auto chosen = modelOverride_()) add(*chosen);
    if (auto working = workingModel()) add(*working);
    for (const auto& name : modelCandidates())
        add(name);
    return names;
}

Expected<ChatGPTReply, ChatGPTError> ChatGPTClient::ask(const std::string& instructions,
                                                        const std::string& input,
                                                        std::chrono::nanoseconds timeout,
                                                        const std::string& effort,
                                                        const std::optional<ChatGPTResponseFormat>& format) {
    // Checked before the worker starts and before credentials are fetched, so no access token goes
    // out to an endpoint this test refuses.
    if (!URLText::isSecureOrLoopback(endpoint())) return unexpected(ChatGPTError::network());
    Question question{instructions, input, effort, std::nullopt, {}, std::make_shared<HTTPCancellation>()};
    // A schema that is not a JSON object does not fail the question; it is asked without a format.
    if (format) {
        auto schema = JSON::read(format->schema);
        if (schema && schema->objectPayload()) {
            question.schema = std::move(*schema);
            question.formatName = format->name;
        }
    }
    auto deadline = Time::after(clock_.continuousNow(), timeout);

    // Lives on this stack frame and is written by the worker, which is one reason for the join on
    // the way out.
    struct Outcome {
        Mutex lock;
        ConditionVariable changed;
        std::optional<Answer> answer GUARDED_BY(lock);
    } outcome;
    std::thread worker([&] {
        auto answer = runQuestion(question);
        MutexLock held(outcome.lock);
        outcome.answer = std::move(answer);
        outcome.changed.notifyAll();
    });
    std::optional<Answer> answer;
    {
        MutexLock held(outcome.lock);
        for (;;) {
            // Looked at before the clock, so an answer that is already there counts even when the
            // deadline has just passed.
            if (outcome.answer) {
                answer = std::move(outcome.answer);
                break;
            }
            auto now = clock_.continuousNow();
            if (now >= deadline) break;
            // The deadline belongs to clock_ but the wait below uses the steady clock, so the wait
            // is cut into short steps and clock_ is asked again after each. With 120 ms left and
            // no answer, the steps are about 50, 50 and 20 ms.
            auto step = std::min<std::chrono::nanoseconds>(std::chrono::nanoseconds(deadline - now),
                                                           questionWaitStep);
            outcome.changed.waitUntil(outcome.lock, std::chrono::steady_clock::now() + step);
        }
    }
    // The limit came first: it decides, and the question is ended before returning.
    if (!answer) question.cancellation->cancel();
    // Needed in both outcomes, since the worker refers to local variables here. After a cancel it
    // waits for the worker to wind down, and an answer arriving in that time is dropped in favour
    // of the timeout.
    worker.join();
    if (!answer) return unexpected(ChatGPTError::timeout());
    return std::move(*answer);
}

ChatGPTClient::Answer ChatGPTClient::runQuestion(const Question& question) {
    if (!question.schema) return modelLoop(question, false);
    auto answer = modelLoop(question, true);
    // A 400 may be an objection to the format, so the whole model list is tried once more without
    // it. modelLoop reports its last refusal: models ending in 404, 400 lead here, those ending in
    // 400, 404 do not.
    if (!answer && answer.error() == ChatGPTError::http(400)) return modelLoop(question, false);
    return answer;
}

// Moves on to the next model only for the statuses 400, 403 and 404. Other errors, such as a lost
// connection, a sign-out or an unusable answer, end the loop at once.
ChatGPTClient::Answer ChatGPTClient::modelLoop(const Question& question, bool withFormat) {
    auto start = clock_.continuousNow();
    auto last = ChatGPTError::badResponse();
    for (const auto& model : modelList()) {
        // Keeps a cancelled question from starting a request with the next model.
        if (question.cancellation->isCancelled()) return unexpected(ChatGPTError::timeout());
        auto text = attempt(question, model, withFormat);
        if (text) {
            {
                // Held just for the assignment; modelList takes the same lock through
                // workingModel.
                MutexLock held(lock_);
                workingModel_ = model;
            }
            // Nanoseconds to milliseconds. The time covers the refused models of this pass as
            // well, but not an earlier pass with the format.
            auto ms = (clock_.continuousNow() - start) / 1'000'000;
            return ChatGPTReply{std::move(*text), model, ms};
        }
        auto error = text.error();
        if (error.kind == ChatGPTError::Kind::http &&
            (error.status == 400 || error.status == 403 || error.status == 404)) {
            last = error;
            continue;
        }
        return unexpected(error);
    }
    return unexpected(last);
}

// Built anew for each send, because the credentials may have changed after a 401; the session
// identifier is then a new one too.
HTTPRequest ChatGPTClient::request(const Question& question, const std::string& model, bool withFormat,
                                   const ChatGPTCredentials& credentials) const {
    JSONValue::Object content{{"type", "input_text"}, {"text", question.input}};
    JSONValue::Object message{{"type", "message"}, {"role", "user"}, {"content", JSONValue::Array{content}}};
    JSONValue::Object body{{"model", model},
                           {"instructions", question.instructions},
                           {"store", false},
                           {"stream", true},
                           {"input", JSONValue::Array{message}},
                           {"reasoning", JSONValue::Object{{"effort", question.effort}}}};
    if (withFormat && question.schema) {
        JSONValue::Object schemaFormat{{"type", "json_schema"},
                                       {"name", question.formatName},
                                       {"schema", *question.schema},
                                       {"strict", true}};
        // The format is the sole difference between the two passes of runQuestion.
        body.emplace("text", JSONValue::Object{{"format", schemaFormat}});
    }
    HTTPRequest request;
    request.url = endpoint();
    request.method = "POST";
    request.timeout = requestTimeout;
    request.headers = {{"authorization", "Bearer " + credentials.accessToken},
                       {"chatgpt-account-id", credentials.accountID},
                       {"OpenAI-Beta", "responses=experimental"},
                       {"originator", "codex_cli_rs"},
                       {"content-type", "application/json"},
                       {"accept", "text/event-stream"},
                       {"session_id", LibraryUUID::make()}};
    request.body = JSON::write(JSONValue(std::move(body)));
    return request;
}

// Sends at most twice. The second send happens only after a 401 for which the session supplied
// credentials again.
Expected<std::string, ChatGPTError> ChatGPTClient::attempt(const Question& question, const std::string& model,
                                                           bool withFormat) {
    auto credentials = session_->credentials();
    if (!credentials) return unexpected(credentials.error());
    for (bool firstSend = true;; firstSend = false) {
        // A fresh reader for each send, so nothing carries over from a refused one.
        ChatGPTEventReader reader;
        auto head = http_.stream(
            request(question, model, withFormat, *credentials),
            [](const TransferHead& head) { return head.status == 200; },
            [&reader](std::string_view bytes) {
                // False as soon as the reader has finished or failed, so no further bytes are
                // requested.
                return reader.feed(bytes) == ChatGPTEventReader::Progress::more;
            },
            question.cancellation);
        if (!head)
            return unexpected(head.error().kind == HTTPError::Kind::cancelled ? ChatGPTError::timeout()
                                                                              : ChatGPTError::network());
        if (head->status == 401) {
            // A second 401 means that new credentials did not help. Its error kind is not an HTTP
            // one, so modelLoop stops instead of trying other models.
            if (!firstSend) return unexpected(ChatGPTError::signedOut());
            // Hands over the refused token, so that the session can tell which one was turned
            // down.
            credentials = session_->credentials(credentials->accessToken);
            if (!credentials) return unexpected(credentials.error());
            continue;
        }
        if (head->status != 200) return unexpected(ChatGPTError::http(head->status));
        if (reader.finish() == ChatGPTEventReader::Progress::failed)
            return unexpected(ChatGPTError::badResponse());
        auto text = Text::trimmed(reader.text(), Text::Whitespace::whiteSpaceAndNewlines);
        // An answer of nothing but white space counts as a bad response and does not make its
        // model the working one.
        if (text.empty()) return unexpected(ChatGPTError::badResponse());
        return text;
    }
}

} // namespace velmo
