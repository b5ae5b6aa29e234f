// The assistant client against a bare libcurl read, in the same run and against the same loopback
// server: one answer of 1 MiB streamed as server-sent events through `ask` (session credentials,
// request body, the event reader, the join of the deltas) beside a plain libcurl POST that only
// counts the bytes of the same stream. And the callback server: from a raw socket's request to the
// callback delivered to the waiting caller.

#include "Assistant/ChatGPTClient.h"
#include "Assistant/ChatGPTLoopbackServer.h"
#include "Support/AssistantTesting.h"

#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace velmo;

namespace {

// Measures two unrelated paths over loopback sockets. The ask benchmark and the bare curl
// benchmark read the same stream from the server that answers() builds, and both report bytes
// against answerBytes, so their rates compare directly. The callback benchmark starts a fresh
// ChatGPTLoopbackServer per iteration and sends it one request over a raw socket.
constexpr std::size_t answerBytes = 1024 * 1024;

AnswerServer& answers() {
    // Built on the first call and kept for the rest of the process. Both callers reach it before
    // their timed loop, so building the events is not measured.
    static AnswerServer* shared = [] {
        auto server = new AnswerServer();
        std::string events;
        const std::string piece(1024, 'x');
        // Pieces of 1,024 characters give 1,024 delta events. answerBytes must stay a multiple of
        // the piece size, or the last piece overshoots and the exact length check in the ask
        // benchmark fails.
        for (std::size_t sent = 0; sent < answerBytes; sent += piece.size())
            events += AnswerServer::delta(piece);
        events += "data: {\"type\":\"response.completed\"}\n\n";
        server->setEvents(std::move(events));
        return server;
    }();
    return *shared;
}

void BM_AskOneMiBAnswer(benchmark::State& state) {
    auto store = std::make_shared<MemoryTokenStore>();
    store->tokens = ChatGPTTokens{accessToken(std::nullopt), "r", "", "acct"};
    // The session gets a scripted transport and a clock fixed at one value, while the client below
    // gets a real NetworkSession for the answer.
    auto session = std::make_shared<ChatGPTSession>(
        store,
        std::make_shared<ScriptedTransport>(std::vector<ScriptedTransport::Reply>{tokenReply(500, "")}),
        [] { return Time::SystemTime{}; }, testEndpoints(answers().origin()));
    ChatGPTClient client(session, Time::systemClock(), HTTPClient(std::make_shared<NetworkSession>()),
                         [] { return std::optional<std::string>(); });
    for (auto _ : state) {
        auto reply = client.ask("instructions", "input", std::chrono::seconds(60), "low");
        if (!reply || reply->text.size() != answerBytes) state.SkipWithError("no answer");
        benchmark::DoNotOptimize(reply);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * answerBytes));
}
BENCHMARK(BM_AskOneMiBAnswer)->Unit(benchmark::kMillisecond);

// libcurl aborts the transfer if the returned number differs from the bytes it passed, so the full
// size is returned although nothing is stored.
std::size_t countBytes(char*, std::size_t size, std::size_t count, void* total) {
    *static_cast<std::size_t*>(total) += size * count;
    return size * count;
}

void BM_BareCurlReadOfTheSameStream(benchmark::State& state) {
    auto url = answers().origin() + "/backend-api/codex/responses";
    const std::string body = R"({"model":"gpt-6-luna","stream":true})";
    for (auto _ : state) {
        std::size_t total = 0;
        // A new handle starts with an empty connection cache, so each read includes a TCP connect.
        CURL* easy = curl_easy_init();
        curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
        // libcurl keeps this pointer without copying the text, so body must outlive the transfer.
        // Setting it also makes the request a POST.
        curl_easy_setopt(easy, CURLOPT_POSTFIELDS, body.c_str());
        curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, countBytes);
        curl_easy_setopt(easy, CURLOPT_WRITEDATA, &total);
        // total counts the raw stream with its event framing, which is larger than the text inside
        // it, hence a lower bound.
        if (curl_easy_perform(easy) != CURLE_OK || total < answerBytes) state.SkipWithError("no stream");
        curl_easy_cleanup(easy);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * answerBytes));
}
BENCHMARK(BM_BareCurlReadOfTheSameStream)->Unit(benchmark::kMillisecond);

void BM_CallbackToDeliveredResult(benchmark::State& state) {
    const std::string request = "GET /auth/callback?code=abc&state=S HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    for (auto _ : state) {
        state.PauseTiming();
        ChatGPTLoopbackServer server(0, "S", Time::systemClock(),
                                     [](std::string_view) { return std::string("ok"); });
        auto port = server.start();
        int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port ? *port : 0);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // The connect, the send and the wait are timed from here; starting the server and opening
        // the socket are not.
        state.ResumeTiming();
        if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
            state.SkipWithError("connect");
        ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
        auto callback = server.waitForCallback(std::chrono::seconds(10));
        state.PauseTiming();
        if (callback.kind != ChatGPTAuth::Callback::Kind::code) state.SkipWithError("no callback");
        ::close(fd);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_CallbackToDeliveredResult)->Unit(benchmark::kMicrosecond);

} // namespace
