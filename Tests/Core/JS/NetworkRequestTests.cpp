/*
 * Tests the network layer from its plain rules up to whole transfers. The address, origin and
 * status phrase rules are checked from tables, the tracker's queue with tasks that only write to a
 * log, and real requests against HTTP servers on loopback addresses. A transfer takes a spec and
 * an absolute deadline through makeTask, starts with resume, and reports through the complete
 * callback, which the helpers turn into an optional outcome. The tracker is handed a factory
 * instead of a task, so a request that waits for a slot has no task yet. Server handlers run on
 * other threads, so what they share with a test is atomic or locked.
 */
#include "Base/HTTP.h"
#include "JS/Engine/HTTPStatusText.h"
#include "JS/Engine/NetworkRequest.h"
#include "JS/Engine/NetworkTracker.h"
#include "Locale/L10n.h"
#include "Support/LoopbackServer.h"

#include <future>
#include <gtest/gtest.h>
#include <mutex>

namespace velmo {

using namespace std::chrono_literals;

namespace {

// --- Rules --------------------------------------------------------------------------------------

TEST(NetworkRequestTest, AddressRule) {
    // HTTPS may go to public hosts, while plain HTTP needs a name without a dot, a name ending in
    // .local or .localhost, or an IP literal, even a public one such as 8.8.8.8. The ending
    // decides, so "example.local.evil.com" is refused although it contains ".local".
    const std::vector<std::pair<std::string, bool>> cases = {
        {"https://example.com/a", true},
        {"https://8.8.8.8", true},
        {"HTTPS://Example.COM", true},
        {"http://example.com/a", false},
        {"http://printer", true},
        {"http://printer:8080/x", true},
        {"http://box.local/", true},
        {"http://app.localhost:3000", true},
        {"http://127.0.0.1:8080", true},
        {"http://8.8.8.8", true},
        {"http://[::1]:80/", true},
        {"http://[2001:db8::1]", true},
        {"http://example.local.evil.com", false},
        {"ftp://example.com/file", false},
        {"file:///etc/passwd", false},
        {"mailto:someone@example.com", false},
        {"https://", false},
        {"not a url", false},
        {"", false},
    };
    for (const auto& [url, allowed] : cases) {
        SCOPED_TRACE(url);
        auto parsed = NetworkURL::parse(url);
        // A URL that does not parse counts as not allowed. The && also keeps the empty result from
        // being dereferenced.
        EXPECT_EQ(parsed && NetworkRequest::isAllowed(*parsed), allowed);
    }
}

// Credentials follow a redirect only to the same scheme, host and port.
TEST(NetworkRequestTest, SameOriginComparesSchemeHostAndPort) {
    struct Case {
        std::string from, to;
        bool same;
    };
    const std::vector<Case> cases = {
        {"https://api.example.com/a", "https://API.example.com:443/b", true},
        {"https://api.example.com/a", "http://api.example.com/a", false},
        {"http://127.0.0.1:8080/a", "http://127.0.0.1:8081/a", false},
        {"http://127.0.0.1:8080/a", "http://localhost:8080/a", false},
        {"http://[::1]:80/", "http://[::1]/x", true},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.from + " -> " + testCase.to);
        auto from = NetworkURL::parse(testCase.from);
        auto to = NetworkURL::parse(testCase.to);
        ASSERT_TRUE(from && to);
        EXPECT_EQ(from->sameOrigin(*to), testCase.same);
    }
}

TEST(NetworkRequestTest, StatusTextsComeFromTheStandardPhrases) {
    // Codes without a phrase of their own fall back to the name of their class: 299 gives
    // "Success" and 499 "Client Error". 99 and 600 lie just outside the five classes and give an
    // empty text.
    const std::vector<std::pair<long, std::string>> cases = {
        {200, "OK"},        {204, "No Content"},   {302, "Found"},
        {404, "Not Found"}, {418, "I'm a teapot"}, {503, "Service Unavailable"},
        {299, "Success"},   {499, "Client Error"}, {99, ""},
        {600, ""},
    };
    for (const auto& [status, phrase] : cases)
        EXPECT_EQ(HTTPStatusText::phrase(status), phrase) << status;
}

// --- Tracker ------------------------------------------------------------------------------------

// A task that only records what the tracker does with it.
struct RecordedTask : NetworkTask {
    std::string name;
    // Not owned. The log must live longer than the task, because the tracker may still call cancel
    // while it is being destroyed.
    std::vector<std::string>* log;
    void resume() override { log->push_back("resume " + name); }
    void cancel() override { log->push_back("cancel " + name); }
};

// Members are destroyed in reverse order, so log has to stay declared before tracker. The
// factories keep a pointer to the fixture, so it must not be copied or moved while requests are
// waiting.
struct TrackerFixture {
    std::vector<std::string> log; // outlives the tracker, which cancels what is left
    NetworkTracker tracker;

    // Returns the tracker's id for the request. A "make" entry shows that the factory ran and a
    // "resume" entry that the task was started, so a test can tell a waiting request from a
    // running one. The name is captured by value because the factory may run long after this call
    // has returned.
    std::uint64_t add(const std::string& host, const std::string& name) {
        auto request = NetworkRequest::make({});
        return tracker.add(host, request, [this, name] {
            log.push_back("make " + name);
            auto task = std::make_shared<RecordedTask>();
            task->name = name;
            task->log = &log;
            return task;
        });
    }
    bool did(const std::string& entry) const { return std::find(log.begin(), log.end(), entry) != log.end(); }
};

TEST(NetworkTrackerTest, EightRunPerHostAndTheNextStartsInOrder) {
    TrackerFixture fixture;
    std::vector<std::uint64_t> ids;
    for (int i = 1; i <= 10; ++i)
        ids.push_back(fixture.add("a.example", "a" + std::to_string(i)));
    // Ids start at 1, which leaves 0 as an id that matches no request.
    EXPECT_EQ(ids.front(), 1u);
    EXPECT_EQ(fixture.tracker.runningCount(), 8u);
    EXPECT_TRUE(fixture.did("resume a8"));
    // A waiting request is not even built: its factory runs when a slot comes free.
    EXPECT_FALSE(fixture.did("make a9"));

    // Another host is not held up by the busy one.
    fixture.add("b.example", "b1");
    EXPECT_TRUE(fixture.did("resume b1"));

    // This ends a4, and the free slot goes to the request that has waited longest, a9. The next
    // remove ends a1 and lets a10 in.
    fixture.tracker.remove(ids[3]);
    EXPECT_TRUE(fixture.did("resume a9"));
    EXPECT_FALSE(fixture.did("make a10"));
    fixture.tracker.remove(ids[0]);
    EXPECT_TRUE(fixture.did("resume a10"));
    // Ten requests for the first host and one for the second were added and two removed: 10 + 1 -
    // 2 = 9.
    EXPECT_EQ(fixture.tracker.count(), 9u);
}

TEST(NetworkTrackerTest, CancellingAWaitingRequestMeansItNeverStarts) {
    TrackerFixture fixture;
    std::vector<std::uint64_t> ids;
    for (int i = 1; i <= 9; ++i)
        ids.push_back(fixture.add("a.example", "a" + std::to_string(i)));
    // a9 is the ninth and still waits. The ids 0 and 999 belong to no request and must be ignored.
    // a9 has to go before a1 is cancelled, or the slot that a1 gives up could start it.
    fixture.tracker.cancel({ids[8], 0, 999});
    fixture.tracker.cancel({ids[0]});
    EXPECT_TRUE(fixture.did("cancel a1"));
    EXPECT_FALSE(fixture.did("make a9"));
    // Nine were added and two cancelled. The count covers waiting requests as well as running
    // ones, so both cancellations lower it.
    EXPECT_EQ(fixture.tracker.count(), 7u);
    fixture.tracker.cancelAll();
    EXPECT_EQ(fixture.tracker.count(), 0u);
}

TEST(NetworkTrackerTest, ARequestCancelledWhileItsTaskIsMadeIsNeverResumed) {
    std::vector<std::string> log;
    NetworkTracker tracker;
    auto request = NetworkRequest::make({});
    tracker.add("a.example", request, [&] {
        // The factory runs inside add, before the caller has an id, so the test relies on the
        // first id being 1. The tracker is entered again here from its own call, so it must not
        // hold a plain mutex while it runs a factory.
        tracker.cancel({1});
        auto task = std::make_shared<RecordedTask>();
        task->name = "late";
        task->log = &log;
        return task;
    });
    // The whole log is compared, so a resume before or after the cancel would fail the test too.
    // The task made too late still has to be cancelled, not just dropped.
    EXPECT_EQ(log, std::vector<std::string>{"cancel late"});
}

// --- Transfers against the loopback server -------------------------------------------------------

// One request carried out on a session of its own; its outcome, or nothing when it never came.
struct Transfer {
    std::shared_ptr<NetworkSession> session = std::make_shared<NetworkSession>();

    std::optional<NetworkOutcome> run(NetworkRequest::Spec spec, std::chrono::nanoseconds limit = 10s,
                                      NetworkRequest::Options options = {}) {
        // The callback shares ownership of the promise, so an outcome that arrives after run has
        // given up still has somewhere to go. A promise takes one value, and a second set_value
        // would throw, so complete may be called once at most.
        auto promise = std::make_shared<std::promise<NetworkOutcome>>();
        auto future = promise->get_future();
        // Replaces any complete callback the caller put in the options.
        options.complete = [promise](NetworkOutcome outcome) { promise->set_value(std::move(outcome)); };
        auto request = NetworkRequest::make(std::move(options));
        // The limit becomes a fixed point in time here, before resume, so it covers the whole
        // exchange and not each hop or read.
        request->makeTask(session, std::move(spec), std::chrono::steady_clock::now() + limit)->resume();
        // A lost callback ends in an empty result, which the tests assert on, instead of blocking
        // the run for good.
        if (future.wait_for(20s) != std::future_status::ready) return std::nullopt;
        return future.get();
    }

    std::optional<NetworkOutcome> get(const std::string& url, std::chrono::nanoseconds limit = 10s,
                                      std::chrono::nanoseconds idle = 10s) {
        NetworkRequest::Spec spec;
        // The URL must parse, because the result is dereferenced unchecked.
        spec.url = *NetworkURL::parse(url);
        spec.idleTimeout = idle;
        return run(std::move(spec), limit);
    }
};

// Text stored under a name in the outcome's meta. A missing entry and one of another type both
// give an empty string, so a wrong outcome fails a comparison instead of crashing the test.
std::string metaText(const NetworkOutcome& outcome, const std::string& name) {
    auto found = outcome.meta.find(name);
    if (found == outcome.meta.end() || !found->second.stringPayload()) return {};
    return *found->second.stringPayload();
}

// Gives -1 when the number is missing, a value that no HTTP status can have.
double metaNumber(const NetworkOutcome& outcome, const std::string& name) {
    auto found = outcome.meta.find(name);
    return found != outcome.meta.end() && found->second.numberPayload() ? *found->second.numberPayload() : -1;
}

bool timedOut(const NetworkOutcome& outcome) {
    auto found = outcome.meta.find("timeout");
    return found != outcome.meta.end() && found->second.boolPayload() && *found->second.boolPayload();
}

// Header names are looked up exactly as given, so callers pass them in lower case, the form in
// which the outcome stores them.
std::string header(const NetworkOutcome& outcome, const std::string& name) {
    auto found = outcome.meta.find("headers");
    if (found == outcome.meta.end() || !found->second.member(name)) return {};
    return *found->second.member(name)->stringPayload();
}

// What the server saw of the requests it answered on "/echo".
struct Seen {
    // Handlers append on server threads while the test reads and clears, so both sides take this
    // lock. The three vectors grow together: the same index in each belongs to the same request.
    std::mutex lock;
    std::vector<httplib::Headers> headers;
    std::vector<std::string> methods;
    std::vector<std::string> bodies;

    void record(const httplib::Request& request) {
        std::lock_guard guard(lock);
        headers.push_back(request.headers);
        methods.push_back(request.method);
        bodies.push_back(request.body);
    }
};

TEST(NetworkTransferTest, ASuccessCarriesStatusPhraseURLLowerCasedHeadersAndTheBody) {
    LoopbackServer server([](httplib::Server& http, const LoopbackServer&) {
        http.Get("/missing", [](const httplib::Request&, httplib::Response& response) {
            // A 404 is still a completed exchange: it arrives as status, text and headers, not as
            // an error.
            response.status = 404;
            response.set_header("X-Mixed-Case", "yes");
            response.set_content("nothing here \xff", "application/octet-stream");
        });
    });
    Transfer transfer;
    NetworkRequest::Spec spec;
    spec.url = *NetworkURL::parse(server.url("/missing"));
    NetworkRequest::Options options;
    // Asks for the raw bytes in addition to the decoded text.
    options.wantBody = true;
    auto outcome = transfer.run(spec, 10s, options);
    ASSERT_TRUE(outcome);
    EXPECT_EQ(metaNumber(*outcome, "status"), 404);
    EXPECT_EQ(metaText(*outcome, "statusText"), "Not Found");
    EXPECT_EQ(metaText(*outcome, "url"), server.url("/missing"));
    EXPECT_EQ(header(*outcome, "x-mixed-case"), "yes");
    // The byte FF is not valid UTF-8, so the text has the replacement character U+FFFD (EF BF BD)
    // in its place, while the body keeps the byte unchanged.
    EXPECT_EQ(outcome->text, "nothing here \xEF\xBF\xBD");
    EXPECT_EQ(outcome->body, "nothing here \xff");
}

TEST(NetworkTransferTest, RedirectsAreFollowedByOurRulesAndCredentialsStayWithTheirOrigin) {
    auto seen = std::make_shared<Seen>();
    LoopbackServer other([seen](httplib::Server& http, const LoopbackServer&) {
        http.Get("/echo", [seen](const httplib::Request& request, httplib::Response& response) {
            seen->record(request);
            response.set_content("other", "text/plain");
        });
    });
    // Holds a complete URL, not just a port number.
    const std::string otherPort = other.url("/echo");
    // Filled once the server's port is known: the same port on another loopback address.
    auto otherHost = std::make_shared<std::string>();
    LoopbackServer server([seen, otherPort, otherHost](httplib::Server& http, const LoopbackServer&) {
        http.Get("/echo", [seen](const httplib::Request& request, httplib::Response& response) {
            seen->record(request);
            response.set_content("echo", "text/plain");
        });
        http.Post("/echo", [seen](const httplib::Request& request, httplib::Response& response) {
            seen->record(request);
            response.set_content("posted", "text/plain");
        });
        // Builds a handler that answers with the given status and Location. The redirect routes do
        // not record anything, so only the hop that reaches "/echo" shows up in seen.
        auto redirect = [](std::string location, int status = 302) {
            return [location, status](const httplib::Request&, httplib::Response& response) {
                response.status = status;
                response.set_header("Location", location);
                response.set_content("moving", "text/plain");
            };
        };
        // A relative Location is resolved against the current URL: "echo" seen from "/relative"
        // becomes "/echo" on the same server.
        http.Get("/relative", redirect("echo"));
        http.Get("/otherPort", redirect(otherPort));
        // Reads the address when the request comes in, because it is not known yet when the routes
        // are set up.
        http.Get("/otherHost", [otherHost](const httplib::Request&, httplib::Response& response) {
            response.status = 302;
            response.set_header("Location", *otherHost);
        });
        // Plain HTTP to a public name breaks the address rule, so the transfer ends with an error
        // instead of following this hop.
        http.Get("/public", redirect("http://example.com/echo"));
        http.Get("/loop", redirect("/loop"));
        // 303 turns the POST into a GET without a body. The 307 below repeats the method and the
        // body.
        http.Post("/seeOther", redirect("/echo", 303));
        http.Post("/keep", redirect("/echo", 307));
    });
    LoopbackServer sameHostAndPort(
        [seen](httplib::Server& http, const LoopbackServer&) {
            http.Get("/echo", [seen](const httplib::Request& request, httplib::Response& response) {
                seen->record(request);
                response.set_content("other host", "text/plain");
            });
        },
        false, "127.0.0.2", server.port());
    *otherHost = sameHostAndPort.url("/echo");

    struct Case {
        std::string path;
        std::string method;
        std::string expectedText; // or the error
        bool credentialsKept;
        std::string expectedMethod;
        std::string expectedBody; // what the last hop sent
    };
    // An empty expectedMethod marks a case that ends in an error. Its text is then compared with
    // the error, and the remaining columns are not used.
    const std::vector<Case> cases = {
        {"/relative", "GET", "echo", true, "GET", ""},
        {"/otherPort", "GET", "other", false, "GET", ""},
        {"/otherHost", "GET", "other host", false, "GET", ""},
        {"/public", "GET", L10n::t("error.net.redirectBlocked"), false, "", ""},
        {"/loop", "GET", L10n::t("error.net.tooManyRedirects"), false, "", ""},
        {"/seeOther", "POST", "echo", true, "GET", ""},
        {"/keep", "POST", "posted", true, "POST", "form body"},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.path);
        {
            // The block ends the lock before the transfer starts. Held any longer, it would block
            // the handlers in record and the request could not be answered.
            std::lock_guard guard(seen->lock);
            seen->headers.clear();
            seen->methods.clear();
            seen->bodies.clear();
        }
        Transfer transfer;
        NetworkRequest::Spec spec;
        spec.url = *NetworkURL::parse(server.url(testCase.path));
        spec.method = testCase.method;
        // The first three are credentials and must stay with their origin. X-Plain is an ordinary
        // header and shows that the others are removed selectively.
        spec.headers = {{"Authorization", "Bearer secret"},
                        {"Cookie", "a=1"},
                        {"Proxy-Authorization", "Basic x"},
                        {"X-Plain", "kept"},
                        {"Content-Type", "text/plain"}};
        if (testCase.method == "POST") spec.body = std::make_shared<const std::string>("form body");
        auto outcome = transfer.run(spec);
        ASSERT_TRUE(outcome);
        if (testCase.expectedMethod.empty()) {
            EXPECT_EQ(metaText(*outcome, "error"), testCase.expectedText);
            continue;
        }
        EXPECT_EQ(outcome->text, testCase.expectedText) << metaText(*outcome, "error");
        std::lock_guard guard(seen->lock);
        // This has to stop the test on failure, because the front() calls below are undefined on
        // an empty vector.
        ASSERT_EQ(seen->headers.size(), 1u);
        const auto& fields = seen->headers.front();
        EXPECT_EQ(fields.count("Authorization"), testCase.credentialsKept ? 1u : 0u);
        EXPECT_EQ(fields.count("Cookie"), testCase.credentialsKept ? 1u : 0u);
        EXPECT_EQ(fields.count("Proxy-Authorization"), testCase.credentialsKept ? 1u : 0u);
        EXPECT_EQ(fields.count("X-Plain"), 1u);
        EXPECT_EQ(seen->methods.front(), testCase.expectedMethod);
        EXPECT_EQ(seen->bodies.front(), testCase.expectedBody);
    }
}

TEST(NetworkTransferTest, TheResponseCapCountsAnnouncedStreamedAndDecodedBytes) {
    // 16 MiB is 16777216 bytes. A body of exactly this size is still accepted and one byte more is
    // refused.
    constexpr std::size_t cap = 16 * 1024 * 1024;
    LoopbackServer server([](httplib::Server& http, const LoopbackServer&) {
        auto fixed = [](std::size_t size) {
            return [size](const httplib::Request&, httplib::Response& response) {
                response.set_content(std::string(size, 'x'), "application/octet-stream");
            };
        };
        http.Get("/exact", fixed(cap));
        http.Get("/announced", fixed(cap + 1));
        // Chunked: no length is announced, so the bytes are counted as they come.
        http.Get("/streamed", [](const httplib::Request&, httplib::Response& response) {
            auto sent = std::make_shared<std::size_t>(0);
            response.set_chunked_content_provider("application/octet-stream",
                                                  [sent](size_t, httplib::DataSink& sink) {
                                                      // Each piece is one byte over 1 MiB, so 16 pieces
                                                      // make 16777232 bytes, 16 over the cap. That is
                                                      // still below the stop mark of cap + 64, so a 17th
                                                      // piece follows before the body would end by itself.
                                                      const std::string piece(1024 * 1024 + 1, 'y');
                                                      if (*sent >= cap + 64) {
                                                          sink.done();
                                                          return true;
                                                      }
                                                      *sent += piece.size();
                                                      return sink.write(piece.data(), piece.size());
                                                  });
        });
        // Text compresses well: a few kilobytes on the wire become more than the cap when decoded.
        http.Get("/bomb", [](const httplib::Request&, httplib::Response& response) {
            response.set_content(std::string(cap + 1, 'z'), "text/plain");
        });
        http.Get("/compressed", [](const httplib::Request&, httplib::Response& response) {
            std::string text;
            for (int i = 0; i < 20000; ++i)
                text += "line " + std::to_string(i) + "\n";
            response.set_content(text, "text/plain");
        });
    });
    const std::string tooLarge = L10n::f("error.net.responseTooLargeBytes", {std::int64_t{cap}});
    Transfer transfer;
    auto exact = transfer.get(server.url("/exact"));
    ASSERT_TRUE(exact);
    // A missing text counts as size 0, so the comparison fails without touching an empty optional.
    EXPECT_EQ(exact->text ? exact->text->size() : 0u, cap);
    for (const std::string path : {"/announced", "/streamed", "/bomb"}) {
        SCOPED_TRACE(path);
        // The server compresses 16 MiB for the bomb, slow under the sanitizers on a busy machine:
        // generous limits keep this about the cap, not the clock.
        auto outcome = transfer.get(server.url(path), 120s, 120s);
        ASSERT_TRUE(outcome);
        EXPECT_EQ(metaText(*outcome, "error"), tooLarge);
        EXPECT_FALSE(timedOut(*outcome));
        // A response over the cap gives no text at all, not the part that had arrived by then.
        EXPECT_FALSE(outcome->text);
    }
    auto compressed = transfer.get(server.url("/compressed"));
    ASSERT_TRUE(compressed);
    // Proves that the body really was compressed on the way. Without this, the checks below would
    // also pass for a plain response and say nothing about decoding.
    EXPECT_FALSE(header(*compressed, "content-encoding").empty());
    ASSERT_TRUE(compressed->text);
    EXPECT_EQ(compressed->text->substr(0, 14), "line 0\nline 1\n");
    // Each line has 6 fixed characters plus its digits: 20000 * 6 = 120000, and the digits add 10
    // + 180 + 2700 + 36000 + 50000 = 88890.
    EXPECT_EQ(compressed->text->size(), 208890u);
}

// A server that sends a head and a first piece and then nothing until it stops, and one that
// never ends its body; `closed` counts the endless bodies whose client went away.
LoopbackServer::Routes stallingRoutes(std::shared_ptr<std::atomic<int>> closed,
                                      std::shared_ptr<std::atomic<int>> streaming) {
    return [closed, streaming](httplib::Server& http, const LoopbackServer& self) {
        const LoopbackServer* server = &self;
        http.Get("/stall", [server](const httplib::Request&, httplib::Response& response) {
            response.set_chunked_content_provider("application/octet-stream",
                                                  [server](size_t offset, httplib::DataSink& sink) {
                                                      // The first call has offset 0 and sends 5 bytes. The
                                                      // next one comes with offset 5 and stays silent
                                                      // until the server stops or 20 seconds pass, and
                                                      // false then breaks the response off.
                                                      if (offset == 0) return sink.write("first", 5);
                                                      server->waitUntil([] { return false; }, 20s);
                                                      return false;
                                                  });
        });
        http.Get(
            "/endless", [server, closed, streaming](const httplib::Request&, httplib::Response& response) {
                response.set_chunked_content_provider(
                    "application/octet-stream", [server, closed, streaming](size_t, httplib::DataSink& sink) {
                        // Counts calls, not connections: one body raises it about every 2 ms. A
                        // value above 0 means that a body is under way.
                        ++*streaming;
                        std::this_thread::sleep_for(2ms);
                        // Writing fails once the client has closed the connection. A stopping
                        // server ends the body and raises closed as well, so the counter speaks
                        // for the client only while the server is running.
                        if (server->stopping() || !sink.write(".", 1)) {
                            ++*closed;
                            return false;
                        }
                        return true;
                    });
            });
    };
}

TEST(NetworkTransferTest, TheIdleTimeOutAndTheDeadlineAreSeparateLimits) {
    auto closed = std::make_shared<std::atomic<int>>(0);
    LoopbackServer server(stallingRoutes(closed, std::make_shared<std::atomic<int>>(0)));
    Transfer transfer;

    // Bytes keep coming, so only the deadline can end it.
    const auto started = std::chrono::steady_clock::now();
    // A byte arrives about every 2 ms, far within the 5 second idle limit, so that limit keeps
    // starting anew while the 150 ms deadline does not move.
    auto endless = transfer.get(server.url("/endless"), 150ms, 5s);
    ASSERT_TRUE(endless);
    EXPECT_EQ(metaText(*endless, "error"), "request timed out");
    EXPECT_TRUE(timedOut(*endless));
    // Both limits report the same error text, so the elapsed time tells them apart: less than 4
    // seconds cannot be the 5 second idle limit.
    EXPECT_LT(std::chrono::steady_clock::now() - started, 4s);

    // Silence after the head: the idle limit ends it long before the deadline.
    const auto silent = std::chrono::steady_clock::now();
    // The limits are the other way round: 60 ms of silence against a 20 second deadline. Ending
    // within 10 seconds rules the deadline out.
    auto stalled = transfer.get(server.url("/stall"), 20s, 60ms);
    ASSERT_TRUE(stalled);
    EXPECT_EQ(metaText(*stalled, "error"), "request timed out");
    EXPECT_TRUE(timedOut(*stalled));
    EXPECT_LT(std::chrono::steady_clock::now() - silent, 10s);
    // The deadline stopped the endless body's transfer.
    EXPECT_TRUE(server.waitUntil([&] { return closed->load() >= 1; }));
}

TEST(NetworkTransferTest, ACancelledRequestStopsItsTransferAndNeverCompletes) {
    auto closed = std::make_shared<std::atomic<int>>(0);
    auto streaming = std::make_shared<std::atomic<int>>(0);
    LoopbackServer server(stallingRoutes(closed, streaming));
    auto session = std::make_shared<NetworkSession>();
    NetworkTracker tracker;
    // Shared with the callback, so a completion that came after the test had returned would still
    // write to live memory.
    auto completed = std::make_shared<std::atomic<bool>>(false);
    NetworkRequest::Options options;
    options.complete = [completed](NetworkOutcome) { *completed = true; };
    auto request = NetworkRequest::make(std::move(options));
    NetworkRequest::Spec spec;
    spec.url = *NetworkURL::parse(server.url("/endless"));
    // The host has a free slot, so the factory runs within this call and may capture the locals by
    // reference.
    const auto id = tracker.add("127.0.0.1", request, [&] {
        return request->makeTask(session, spec, std::chrono::steady_clock::now() + 20s);
    });
    // Cancelled while the body streams.
    ASSERT_TRUE(server.waitUntil([&] { return streaming->load() > 0; }));
    tracker.cancel({id});
    // The server notices the closed connection at one of its next writes, so this waits for it. It
    // shows that the transfer itself stopped and not just its callback.
    EXPECT_TRUE(server.waitUntil([&] { return closed->load() >= 1; }));
    // Leaves time for a stray completion to arrive before the flag is checked.
    std::this_thread::sleep_for(20ms);
    EXPECT_FALSE(*completed);
    // No release callback is set here, so it is cancel itself that takes the request out of the
    // tracker.
    EXPECT_EQ(tracker.count(), 0u);
}

TEST(NetworkTransferTest, EightTransfersRunAtOnceAgainstOneHost) {
    auto active = std::make_shared<std::atomic<int>>(0);
    auto most = std::make_shared<std::atomic<int>>(0);
    LoopbackServer server([active, most](httplib::Server& http, const LoopbackServer& self) {
        http.Get("/slow", [&self, active, most](const httplib::Request&, httplib::Response& response) {
            const int now = ++*active;
            int seen = most->load();
            // Raises the maximum without a lock. A failed exchange loads the current value into
            // seen: with now = 5 and another thread storing 6, seen becomes 6 and the loop ends
            // without lowering it.
            while (now > seen && !most->compare_exchange_weak(seen, now)) {
            }
            // Held until eight are in, so that a ninth would show.
            self.waitUntil([&] { return most->load() >= 8; }, 5s);
            // Keeps the first eight inside a little longer, so that a ninth request that was let
            // through has time to be counted beside them.
            std::this_thread::sleep_for(30ms);
            // Lowered before the response goes out. The client can free the slot only after that,
            // so a successor is never counted together with the request it replaces.
            --*active;
            response.set_content("ok", "text/plain");
        });
    });
    auto session = std::make_shared<NetworkSession>();
    NetworkTracker tracker;
    std::atomic<int> done{0};
    std::vector<std::shared_ptr<NetworkRequest>> requests;
    for (int i = 0; i < 12; ++i) {
        NetworkRequest::Options options;
        options.complete = [&done](NetworkOutcome outcome) {
            // Failed requests are not counted, so reaching 12 means that all of them succeeded.
            if (outcome.text == "ok") ++done;
        };
        // Gives the slot back, which starts the next waiting request. Without it the first eight
        // would keep their slots and the other four would never run.
        options.release = [&tracker](std::uint64_t slot) { tracker.remove(slot); };
        auto request = NetworkRequest::make(std::move(options));
        NetworkRequest::Spec spec;
        spec.url = *NetworkURL::parse(server.url("/slow"));
        // Captured by value, because four of the twelve factories run later, when the locals of
        // their loop pass are gone.
        tracker.add("127.0.0.1", request, [request, session, spec] {
            return request->makeTask(session, spec, std::chrono::steady_clock::now() + 20s);
        });
        requests.push_back(request);
    }
    EXPECT_TRUE(server.waitUntil([&] { return done.load() == 12; }, 20s));
    // Checks both directions: more than 8 would break the limit per host, and fewer would mean
    // that the transfers were held back somewhere else.
    EXPECT_EQ(most->load(), 8);
}

} // namespace

} // namespace velmo
