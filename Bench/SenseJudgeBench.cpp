// The relay client's ask (body, HTTPS POST on a fresh connection, reply read and parsed, delivery
// to its main queue, here a serial queue) against a bare libcurl POST of the same bytes on a fresh
// handle, both against one loopback HTTPS relay; and stage zero on typical selections whose facts
// are already known.

#include "Base/Defaults.h"
#include "Base/Queue.h"
#include "Sense/Facts/SenseStageZero.h"
#include "Settings/VelmoInfo.h"
#include "Support/TLSLoopbackServer.h"
#include "VelmoLogic/Sense/SenseClient.h"

#include <benchmark/benchmark.h>
#include <curl/curl.h>

using namespace velmo;

namespace {

// The server, the client's relay setting and the bare URL share this one name. The connectTo entry
// only redirects the socket to the loopback server, so the TLS name check still runs against this
// host.
constexpr const char* relayHost = "relay.bench.test";

// Started on first use and then shared by both network benchmarks. The handler ignores the request
// and sends one fixed reply, so the server's share of the time is alike on both sides.
TLSLoopbackServer& relay() {
    static TLSLoopbackServer server(relayHost, [](httplib::Server& http) {
        http.Post("/v1/decide", [](const httplib::Request&, httplib::Response& response) {
            response.set_content(
                R"({"answers":{"act":{"probability":0.8},"action":{"choice":"do:calc","probabilities":{"do:calc":0.7}}}})",
                "application/json");
        });
    });
    return server;
}

// Both the client and the bare POST build from this state, which keeps their request bodies
// comparable.
SenseState benchState() {
    return SenseState::build("Lunch with Mina tomorrow at 12:30 near the station", SenseFacts{}, "Editor",
                             "org.x", true, "en", {"builtin.copy"});
}

void BM_SenseClientAsk(benchmark::State& state) {
    MemoryDefaults defaults;
    SerialQueue main;
    SenseClient client({defaults,
                        main,
                        Time::systemClock(),
                        std::make_shared<NetworkSession>(),
                        SenseRelay(relayHost),
                        {relay().connectTo()},
                        relay().certificateFile(),
                        std::chrono::seconds(10),
                        {}});
    const SenseState snapshot = benchState();
    const auto questions = SenseQuestions::single({}, {});
    for (auto _ : state) {
        // A new semaphore for each round. The callback holds it by reference, so the wait below
        // must finish before the scope ends; it also keeps a single request in flight.
        Semaphore done;
        client.ask(snapshot, questions, [&](std::optional<SenseAnswers> answers) {
            // A failed ask stops the whole run, because a quick failure would otherwise be
            // averaged in as a fast reply.
            if (!answers) std::abort();
            done.signal();
        });
        done.wait();
    }
}
BENCHMARK(BM_SenseClientAsk)->Unit(benchmark::kMillisecond)->MinTime(2);

// libcurl may deliver one reply in several pieces, so each piece is appended. Returning a number
// other than the bytes received would make the transfer fail.
std::size_t collect(char* data, std::size_t size, std::size_t count, void* out) {
    static_cast<std::string*>(out)->append(data, size * count);
    return size * count;
}

// The body is built once, outside the timing, so the loop measures the transfer and not the JSON
// work that the client's ask includes.
void BM_BareCurlPost(benchmark::State& state) {
    const std::string body = *SenseRequest::body("DEVICE", std::string(VelmoInfo::version), benchState(),
                                                 SenseQuestions::single({}, {}));
    const std::string url = std::string("https://") + relayHost + "/v1/decide";
    for (auto _ : state) {
        // A new handle has no kept connection, so each round pays for the TCP and TLS handshakes
        // again.
        CURL* easy = curl_easy_init();
        curl_slist* connectTo = curl_slist_append(nullptr, relay().connectTo().c_str());
        curl_slist* headers = curl_slist_append(nullptr, "Content-Type: application/json");
        std::string reply;
        curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
        curl_easy_setopt(easy, CURLOPT_CONNECT_TO, connectTo);
        curl_easy_setopt(easy, CURLOPT_CAINFO, relay().certificateFile().c_str());
        curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
        // libcurl keeps this pointer and does not copy the bytes, so body has to outlive the
        // transfer. The size goes in separately, as a long, the type the variadic call expects.
        curl_easy_setopt(easy, CURLOPT_POSTFIELDS, body.c_str());
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE, static_cast<long>(body.size()));
        curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, collect);
        curl_easy_setopt(easy, CURLOPT_WRITEDATA, &reply);
        if (curl_easy_perform(easy) != CURLE_OK) std::abort();
        benchmark::DoNotOptimize(reply);
        // The lists are still in use during the transfer and can be freed only after it has ended.
        curl_slist_free_all(headers);
        curl_slist_free_all(connectTo);
        curl_easy_cleanup(easy);
    }
}
BENCHMARK(BM_BareCurlPost)->Unit(benchmark::kMillisecond)->MinTime(2);

// The facts are filled in by hand to match their texts, so only the decision is timed. For
// example, #ff8000 gives 255, 128, 0 over the range 0 to 7, and 12 * 7.5 gives 90.
void BM_SenseStageZero(benchmark::State& state) {
    struct Selection {
        std::string text;
        SenseFacts facts;
    };
    std::vector<Selection> selections(4);
    selections[0].text = "5 mi";
    selections[0].facts.quantities.push_back({5, "mi", {0, 4}});
    selections[1].text = "#ff8000";
    selections[1].facts.colors.push_back({255, 128, 0, true, {0, 7}});
    selections[2].text = "Lunch with Mina tomorrow";
    selections[2].facts.chars = 24;
    selections[2].facts.words = 4;
    selections[3].text = "12 * 7.5";
    selections[3].facts.math = 90;
    const SenseOptions options{"en_US", "Asia/Seoul", std::chrono::system_clock::now(), nullptr};
    std::size_t i = 0;
    for (auto _ : state) {
        // Takes the four selections in turn, so the reported time is an average over a quantity, a
        // colour, plain words and a sum.
        const auto& selection = selections[i++ % selections.size()];
        benchmark::DoNotOptimize(SenseDecider::decide(selection.text, selection.facts, options));
    }
}
BENCHMARK(BM_SenseStageZero)->Unit(benchmark::kMicrosecond);

} // namespace
