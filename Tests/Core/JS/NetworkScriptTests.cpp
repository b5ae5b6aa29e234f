/*
 * Runs scripts that use fetch and XMLHttpRequest in a NetworkHost and compares what the script
 * reports with what a loopback HTTP server received. A test that needs the server builds a Routes,
 * hands the result of calling it to LoopbackServer and keeps the Routes itself. Handlers and test
 * then share the same counters and flags through shared pointers. Routes that block wait for the
 * release flag or a time limit, so a test decides when a response can arrive. Tests of cancelled
 * or aborted requests settle the host before checking that nothing more was printed.
 */
#include "Support/LoopbackServer.h"
#include "Support/NetworkTesting.h"

#include <atomic>
#include <gtest/gtest.h>
#include <mutex>

namespace velmo {

using namespace std::chrono_literals;

namespace {

// What the server saw, in order.
struct Seen {
    // Guards the vector, because the server's worker threads append to it while the test thread
    // reads. Code that reads requests directly must take this lock too.
    std::mutex lock;
    std::vector<httplib::Request> requests;

    void record(const httplib::Request& request) {
        std::lock_guard guard(lock);
        requests.push_back(request);
    }
    // Returns a copy, so the caller holds no reference into a vector that a later request may
    // reallocate. With nothing recorded it returns a default request, since back() on an empty
    // vector is undefined.
    httplib::Request last() {
        std::lock_guard guard(lock);
        return requests.empty() ? httplib::Request() : requests.back();
    }
};

// All state sits behind shared pointers, so a copy of Routes still counts into the same objects.
// That is what lets the handlers work on copies while the test reads the results through its own
// instance.
struct Routes {
    std::shared_ptr<Seen> seen = std::make_shared<Seen>();
    std::shared_ptr<std::atomic<int>> active = std::make_shared<std::atomic<int>>(0);
    // The highest value active has reached; it never goes down, unlike active itself.
    std::shared_ptr<std::atomic<int>> most = std::make_shared<std::atomic<int>>(0);
    // Starts false and is set by the test, to let the waiting handlers answer.
    std::shared_ptr<std::atomic<bool>> release = std::make_shared<std::atomic<bool>>(false);
    // Counts the endless bodies that ended, by a failed write or by the server stopping. Compared
    // with streaming, it tells whether a transfer is still going on.
    std::shared_ptr<std::atomic<int>> closed = std::make_shared<std::atomic<int>>(0);
    std::shared_ptr<std::atomic<int>> streaming = std::make_shared<std::atomic<int>>(0);

    // Captures a copy of the whole struct, so the returned function does not depend on this
    // instance staying alive.
    LoopbackServer::Routes operator()() const {
        return [*this](httplib::Server& http, const LoopbackServer& self) {
            // The handlers run long after this function has returned, so they capture a copy of
            // this pointer. The server must outlive them.
            const LoopbackServer* server = &self;
            // Records before answering, so a script that has its response can rely on the request
            // being in seen. The reply gives the body's size: three posted bytes yield
            // {"method":"POST","length":3}, which is 28 bytes long.
            auto echo = [seen = seen](const httplib::Request& request, httplib::Response& response) {
                seen->record(request);
                response.set_header("X-Reply", "yes");
                response.set_content("{\"method\":\"" + request.method +
                                         "\",\"length\":" + std::to_string(request.body.size()) + "}",
                                     "application/json");
            };
            http.Get("/echo", echo);
            http.Post("/echo", echo);
            // Read piece by piece: the server's own body limit is below the largest request body.
            http.Put("/echo", [seen = seen](const httplib::Request& request, httplib::Response& response,
                                            const httplib::ContentReader& reader) {
                std::size_t length = 0;
                // Only the size is added up and the bytes are dropped; returning true asks for the
                // next piece.
                reader([&](const char*, std::size_t size) {
                    length += size;
                    return true;
                });
                seen->record(request);
                response.set_content("{\"method\":\"PUT\",\"length\":" + std::to_string(length) + "}",
                                     "application/json");
            });
            http.Get("/text", [](const httplib::Request&, httplib::Response& response) {
                response.set_content("plain words", "text/plain");
            });
            // A byte order mark, "é", a byte that is no UTF-8, NUL and "x"; then well-formed text.
            http.Get("/bytes", [](const httplib::Request&, httplib::Response& response) {
                // The length is given because the literal contains a NUL, at which the constructor
                // taking only a pointer would stop. The count is 3 for the mark, 2 for "é", then
                // one each for the bad byte, NUL and "x".
                response.set_content(std::string("\xEF\xBB\xBF\xC3\xA9\xFF\0x", 8), "text/plain");
            });
            http.Get("/words", [](const httplib::Request&, httplib::Response& response) {
                // "é" in two bytes and an emoji in four: 6 bytes that decode to three UTF-16
                // units, the emoji being a surrogate pair.
                response.set_content("\xC3\xA9\xF0\x9F\x98\x80", "text/plain");
            });
            http.Get("/fail", [](const httplib::Request&, httplib::Response& response) {
                response.status = 500;
                response.set_content("broken", "text/plain");
            });
            http.Get("/empty",
                     [](const httplib::Request&, httplib::Response& response) { response.status = 204; });
            http.Get("/two", [](const httplib::Request&, httplib::Response& response) {
                response.set_header("X-One", "1");
                response.set_content("", "text/plain");
            });
            // Held until released (or eight are in at once), counting how many are in together.
            http.Get("/slow", [server, active = active, most = most,
                               release = release](const httplib::Request&, httplib::Response& response) {
                // Takes the value the increment returned. Reading active again could include
                // requests that came in meanwhile.
                const int now = ++*active;
                int seen = most->load();
                // Raises most to now unless another thread has already gone higher. A failed
                // exchange reloads seen: if most is 3 and threads hold 4 and 5, and 5 is stored
                // first, the thread with 4 reads 5 and leaves the loop.
                while (now > seen && !most->compare_exchange_weak(seen, now)) {
                }
                // As most never falls, requests that come after the first eight pass straight
                // through. The time limit keeps a host that lets in fewer than eight from hanging
                // the test.
                server->waitUntil([&] { return release->load() || most->load() >= 8; }, 5s);
                // Active is still raised during this pause, so a ninth request let in too early
                // would be counted and push most past 8.
                std::this_thread::sleep_for(20ms);
                --*active;
                response.set_content("slow", "text/plain");
            });
            http.Get("/held",
                     [server, release = release](const httplib::Request&, httplib::Response& response) {
                         server->waitUntil([&] { return release->load(); }, 10s);
                         response.set_content("held", "text/plain");
                     });
            http.Get("/endless", [server, closed = closed, streaming = streaming](
                                     const httplib::Request&, httplib::Response& response) {
                // Counted before any of the body is sent, so a test that sees this above zero
                // knows the request has reached the server.
                ++*streaming;
                // The provider is called again and again for as long as it returns true, so the
                // body has no end of its own. The short sleep paces it.
                response.set_chunked_content_provider("application/octet-stream",
                                                      [server, closed](size_t, httplib::DataSink& sink) {
                                                          std::this_thread::sleep_for(2ms);
                                                          // A write fails once the client's connection is
                                                          // gone. The check for stopping ends the body when
                                                          // the client is still reading, which would otherwise
                                                          // keep the handler busy while the server shuts down.
                                                          if (server->stopping() || !sink.write(".", 1)) {
                                                              ++*closed;
                                                              return false;
                                                          }
                                                          return true;
                                                      });
            });
        };
    }
};

// Makes a JavaScript string literal without escaping anything, so the text must hold no single
// quote, backslash or line break.
std::string quoted(const std::string& text) {
    return "'" + text + "'";
}

// --- Refusals before anything is sent -----------------------------------------------------------

TEST(NetworkScriptTest, WithoutTheEntitlementNothingIsSent) {
    NetworkHost network(std::vector<std::string>{});
    const std::string message = "네트워크를 쓰려면 확장의 entitlements에 network가 있어야 합니다";
    // The constructor itself throws, and the script catches it, so the message comes back as a
    // value. The fetch below is not caught and fails the call with the same message.
    EXPECT_EQ(network.call("try { new XMLHttpRequest(); 'made' } catch (e) { e.message }"),
              JSCallResult::value(message));
    EXPECT_EQ(network.call("fetch('https://example.com')"), JSCallResult::error(message, false));
}

// Covers both ways of being outside an action: a call in another phase, and a host with no current
// run. Both give the same message, while send() before open() has its own.
TEST(NetworkScriptTest, OnlyARunningActionMaySend) {
    NetworkHost network;
    const std::string notInAction = "액션을 실행하는 동안에만 네트워크를 쓸 수 있습니다";
    EXPECT_EQ(network.call("fetch('https://example.com')", EnginePhase::populate),
              JSCallResult::error(notInAction, false));
    EXPECT_EQ(network.call("try { new XMLHttpRequest().send(); } catch (e) { e.message }"),
              JSCallResult::value("open()을 먼저 불러야 합니다"));
    // The run is cleared on the host's queue, where the host's state is changed throughout these
    // tests.
    network.onQueue([&] { network.host->setCurrentRun(nullptr); });
    EXPECT_EQ(network.call("fetch('https://example.com')"), JSCallResult::error(notInAction, false));
}

// Refused requests end in the error event, never in the network.
TEST(NetworkScriptTest, RefusedAddressesEndInTheErrorEvent) {
    NetworkHost network;
    // One address over plain http, two with other schemes, one text that is no URL, and one https
    // address without a host.
    const std::vector<std::string> urls = {"http://example.com/", "ftp://example.com/file",
                                           "file:///etc/passwd", "not a url", "https://"};
    for (const auto& url : urls) {
        SCOPED_TRACE(url);
        // The listeners are added after open(), so its change to state 1 is not in the list. Each
        // listener pushes before it checks for loadend, so the final event is part of the reported
        // text.
        auto result =
            network.call("new Promise(done => { var x = new XMLHttpRequest(); x.open('GET', " + quoted(url) +
                         "); var events = []; ['readystatechange', 'load', 'error', 'timeout', 'loadend']"
                         ".forEach(t => x.addEventListener(t, () => { events.push(t + x.readyState); "
                         "if (t === 'loadend') done(events.join(' ') + ' ' + x.status); })); x.send(); })");
        EXPECT_EQ(result, JSCallResult::value("readystatechange4 error4 loadend4 0"));
    }
}

// A method or header field that would change the request's framing is refused, not sent.
TEST(NetworkScriptTest, MethodsAndFieldsThatWouldBreakTheRequestAreRefused) {
    Routes routes;
    LoopbackServer server(routes());
    NetworkHost network;
    // Each pair is a method and the script to run between open() and send(). The doubled
    // backslashes leave \r\n for the script to read, so the script's string holds a real carriage
    // return and line feed. The cases put extra lines into the method, a line break into a field's
    // value and a space into a field's name.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"GET /other HTTP/1.1\\r\\nX-Injected: 1\\r\\n", ""},
        {"GET", "x.setRequestHeader('X-Bad', 'a\\r\\nX-Injected: 1');"},
        {"GET", "x.setRequestHeader('Bad Name', 'a');"},
    };
    for (const auto& [method, setup] : cases) {
        SCOPED_TRACE(method + setup);
        auto result =
            network.call("new Promise(done => { var x = new XMLHttpRequest(); x.open('" + method + "', " +
                         quoted(server.url("/echo")) + "); " + setup +
                         "x.onload = () => done('load'); x.onerror = () => done('error'); x.send(); })");
        // An exception from open() or setRequestHeader() would reject the promise and fail the
        // call, so this value also shows that neither throws here.
        EXPECT_EQ(result, JSCallResult::value("error"));
    }
    // Reads the vector directly, hence the lock. It must be empty, as an error event alone would
    // not prove that nothing reached the server.
    std::lock_guard guard(routes.seen->lock);
    EXPECT_TRUE(routes.seen->requests.empty());
}

// --- fetch ---------------------------------------------------------------------------------------

TEST(NetworkScriptTest, FetchSendsWhatTheScriptGaveAndReadsTheResponseEveryWay) {
    Routes routes;
    LoopbackServer server(routes());
    NetworkHost network;
    // The body is a view of the middle three bytes of a five-byte buffer. Sending the whole buffer
    // would give a length of 5 and both nines. The method is lower case and the header a number,
    // to check that they arrive as POST and "42".
    auto result =
        network.call("(async () => { var bytes = new Uint8Array([9, 1, 2, 3, 9]);"
                     "var r = await fetch(" +
                     quoted(server.url("/echo")) +
                     ", {method: 'post', "
                     "headers: {'X-Number': 42}, body: bytes.subarray(1, 4)});"
                     "var json = await r.json(); var text = await r.text();"
                     "var buffer = await r.arrayBuffer();"
                     "return [r.ok, r.status, r.statusText, r.url === " +
                     quoted(server.url("/echo")) +
                     ", r.headers.get('x-REPLY'), r.headers.has('nothing'), json.method, json.length,"
                     "text === JSON.stringify(json), buffer.byteLength, buffer === await r.arrayBuffer()]"
                     ".join(); })()");
    // Shows that the body can be read repeatedly: the text equals the JSON written out again, and
    // arrayBuffer() returns the same object twice. The 28 is the byte count of the echoed JSON.
    EXPECT_EQ(result, JSCallResult::value("true,200,OK,true,yes,false,POST,3,true,28,true"));
    auto request = routes.seen->last();
    EXPECT_EQ(request.body, std::string("\x01\x02\x03", 3));
    EXPECT_EQ(request.get_header_value("X-Number"), "42");
    EXPECT_EQ(request.get_header_value("User-Agent"), "Velmo/0.9.46");

    // A User-Agent from the script replaces the default one, whatever the case of its name.
    EXPECT_EQ(network.call("fetch(" + quoted(server.url("/echo")) +
                           ", {headers: {'user-agent': 'Mine/1'}}).then(r => r.status + '')"),
              JSCallResult::value("200"));
    EXPECT_EQ(routes.seen->last().get_header_value("User-Agent"), "Mine/1");
    EXPECT_EQ(routes.seen->last().method, "GET");

    // Takes a URL object in place of a text. A 500 resolves the promise with ok false; it does not
    // reject it.
    EXPECT_EQ(network.call("fetch(new URL(" + quoted(server.url("/fail")) +
                           ")).then(r => [r.ok, r.status, r.statusText].join())"),
              JSCallResult::value("false,500,Internal Server Error"));
    // An object with a url member is accepted as well. The body is no JSON, so the rejection comes
    // from json() and not from the request.
    EXPECT_EQ(network.call("fetch({url: " + quoted(server.url("/text")) + "}).then(r => r.json())"),
              JSCallResult::error("JSON Parse error: Unexpected identifier \"plain\"", false));
    EXPECT_EQ(network.call("fetch(" + quoted(server.url("/missing-route")) + ").then(r => r.status + '')"),
              JSCallResult::value("404"));
}

TEST(NetworkScriptTest, TheBodyTextIsTheBytesAsSentWhateverTheScriptDoesToItsBuffer) {
    Routes routes;
    LoopbackServer server(routes());
    NetworkHost network;
    // Writes each UTF-16 unit of t in hexadecimal, so marks, NULs and replacement characters can
    // be compared as plain text.
    const std::string codes =
        "Array.from({length: t.length}, (_, i) => t.charCodeAt(i).toString(16)).join(' ')";
    struct Case {
        std::string path;
        std::string script; // leaves the text in t
        std::string expected;
    };
    // The scripts overwrite the buffer they were given before the text is first read, and between
    // two reads. The text stays the same, so it does not depend on that buffer. The byte order
    // mark is kept as feff, and the invalid byte becomes fffd.
    const std::vector<Case> cases = {
        {"/bytes", "var t = await r.text();", "feff e9 fffd 0 78"},
        {"/bytes", "new Uint8Array(await r.arrayBuffer()).fill(65); var t = await r.text();",
         "feff e9 fffd 0 78"},
        {"/bytes",
         "var t = await r.text(); new Uint8Array(await r.arrayBuffer()).fill(65); t = await r.text();",
         "feff e9 fffd 0 78"},
        {"/words", "var t = await r.text();", "e9 d83d de00"},
    };
    for (const auto& [path, script, expected] : cases) {
        SCOPED_TRACE(path + " " + script);
        EXPECT_EQ(network.call("(async () => { var r = await fetch(" + quoted(server.url(path)) + "); " +
                               script + " return " + codes +
                               " + '|' + (await r.arrayBuffer()).byteLength; })()"),
                  JSCallResult::value(expected + "|" + (path == "/bytes" ? "8" : "6")));
        // XMLHttpRequest has to decode the same bytes to the same text as fetch.
        EXPECT_EQ(network.call("new Promise(done => { var x = new XMLHttpRequest(); x.open('GET', " +
                               quoted(server.url(path)) +
                               "); x.onload = () => { var t = x.responseText; done(" + codes +
                               "); }; x.send(); })"),
                  JSCallResult::value(expected));
    }
}

TEST(NetworkScriptTest, AFailedRequestRejectsFetchWithItsOwnTypeError) {
    NetworkHost network;
    // Port 1 of the loopback address has no server.
    EXPECT_EQ(network.call("fetch('http://127.0.0.1:1/').catch(e => e.constructor.name + ': ' + e.message)"),
              JSCallResult::value("TypeError: 네트워크 요청에 실패했습니다"));
}

TEST(NetworkScriptTest, EightRequestsRunAtOnceAgainstOneHost) {
    Routes routes;
    LoopbackServer server(routes());
    NetworkHost network;
    // With twelve requests for eight places, four have to wait. If fewer than eight ran together,
    // most would stay below 8 when the handlers' wait ran out. The last text shows that the
    // waiting ones are answered too.
    auto result =
        network.call("Promise.all(Array.from({length: 12}, () => fetch(" + quoted(server.url("/slow")) +
                     ").then(r => r.text()))).then(all => all.length + ' ' + all[11])");
    EXPECT_EQ(result, JSCallResult::value("12 slow"));
    EXPECT_EQ(routes.most->load(), 8);
}

TEST(NetworkScriptTest, ARequestBodyOfTheFullCapIsSent) {
    Routes routes;
    LoopbackServer server(routes());
    NetworkHost network;
    // The size is 8 × 1024 × 1024 bytes. PUT selects the route that reads piecewise, and the
    // length it returns shows that the whole body arrived.
    auto result = network.call("fetch(" + quoted(server.url("/echo")) +
                               ", {method: 'PUT', body: new Uint8Array(8388608)})"
                               ".then(async r => r.status + ' ' + await r.text())");
    EXPECT_EQ(result, JSCallResult::value("200 {\"method\":\"PUT\",\"length\":8388608}"));
}

// --- XMLHttpRequest ------------------------------------------------------------------------------

TEST(NetworkScriptTest, XMLHttpRequestPresentsTheResponseAsAskedFor) {
    Routes routes;
    LoopbackServer server(routes());
    NetworkHost network;
    // Loads a path and evaluates report, a JavaScript expression, at loadend. The listeners are
    // added before open(), so the first readystatechange comes from open() and the second from
    // completion. The expected texts lack loadend because the onloadend handler reports before the
    // loadend listener has pushed its name.
    auto load = [&](const std::string& path, const std::string& responseType, const std::string& report) {
        return network.call(
            "new Promise(done => { var x = new XMLHttpRequest(); var events = [];"
            "['readystatechange', 'load', 'error', 'loadend'].forEach(t => x.addEventListener(t, "
            "() => events.push(t)));"
            "x.onloadend = () => done(events.join(' ') + '|' + (" +
            report +
            "));"
            "x.open('GET', " +
            quoted(server.url(path)) + "); x.responseType = " + quoted(responseType) + "; x.send(); })");
    };
    // A body that is no JSON gives a null response, not an error, and the text stays readable.
    EXPECT_EQ(load("/text", "json", "x.response + ' ' + x.responseText + ' ' + x.status"),
              JSCallResult::value("readystatechange readystatechange load|null plain words 200"));
    EXPECT_EQ(load("/echo", "json", "x.response.method"),
              JSCallResult::value("readystatechange readystatechange load|GET"));
    EXPECT_EQ(load("/text", "arraybuffer", "x.response.byteLength + ' ' + typeof x.responseText"),
              JSCallResult::value("readystatechange readystatechange load|11 undefined"));
    // A request that sets _wantText gets the text beside the bytes.
    EXPECT_EQ(
        network.call("new Promise(done => { var x = new XMLHttpRequest(); x.open('GET', " +
                     quoted(server.url("/text")) +
                     "); x.responseType = 'arraybuffer'; x._wantText = true;"
                     "x.onload = () => done(x.response.byteLength + ' ' + x.responseText); x.send(); })"),
        JSCallResult::value("11 plain words"));
    // A response without a body still gives a buffer, of length zero, and not null.
    EXPECT_EQ(
        load("/empty", "arraybuffer", "(x.response instanceof ArrayBuffer) + ' ' + x.response.byteLength"),
        JSCallResult::value("readystatechange readystatechange load|true 0"));
    // Names come back in lower case but are looked up in any case. The lines are filtered and
    // sorted, so other headers and their order do not matter. Asking for 'constructor' must give
    // null, not a member that objects inherit.
    EXPECT_EQ(load("/two", "",
                   "JSON.stringify(x.getAllResponseHeaders().split('\\r\\n').filter(l => "
                   "l.startsWith('x-one') || l.startsWith('content-length')).sort())"
                   " + ' ' + x.getResponseHeader('X-ONE') + ' ' + x.getResponseHeader('nope')"
                   " + ' ' + x.getResponseHeader('constructor')"),
              JSCallResult::value(
                  "readystatechange readystatechange load|[\"content-length: 0\",\"x-one: 1\"] 1 null null"));
}

TEST(NetworkScriptTest, AbortFiresAtOnceAndTheRequestsCompletionNeverArrives) {
    Routes routes;
    LoopbackServer server(routes());
    NetworkHost network;
    // The first call keeps its request open while the body streams; the second aborts it.
    auto pending = std::make_shared<std::optional<JSCallResult>>();
    // The promise never settles, so this call and its run stay open. The request and its event
    // list are globals, which lets the second call reach them.
    network.host->asyncCalls().start(
        EnginePhase::action, 60s, false, nullptr,
        evaluating(
            "globalThis.x = new XMLHttpRequest(); globalThis.events = [];"
            "['readystatechange', 'load', 'error', 'abort', 'loadend'].forEach(t => x.addEventListener(t, "
            "() => { events.push(t + x.readyState); print(t); }));"
            "x.open('GET', " +
            quoted(server.url("/endless")) + "); x.send(); new Promise(() => {})"),
        [pending](JSCallResult result) { *pending = std::move(result); });
    // Without this wait the abort could come before the request reached the server; closed might
    // then never rise and the check below would fail.
    ASSERT_TRUE(network.pumpUntil([&] { return routes.streaming->load() > 0; }));
    // The second request was never opened, and aborting it must not throw.
    auto result = network.call("x.abort(); var quiet = new XMLHttpRequest(); quiet.abort();"
                               "events.join(' ') + ' ' + x.readyState");
    // The first entry comes from open(). The events of the abort see state 4, and only after them
    // does readyState go back to 0.
    EXPECT_EQ(result, JSCallResult::value("readystatechange1 readystatechange4 abort4 loadend4 0"));
    // The transfer stopped: the endless body's writes fail once the connection is gone.
    EXPECT_TRUE(server.waitUntil([&] { return routes.closed->load() >= 1; }));
    // Gives a late completion time to be delivered before the printed events are searched for a
    // load.
    network.settle();
    EXPECT_EQ(std::count(network.printed.texts->begin(), network.printed.texts->end(), "load"), 0);
}

TEST(NetworkScriptTest, AShortTimeOutFiresTheTimeoutEvent) {
    Routes routes;
    LoopbackServer server(routes());
    NetworkHost network;
    const auto started = std::chrono::steady_clock::now();
    auto result =
        network.call("new Promise(done => { var x = new XMLHttpRequest(); x.timeout = 40;"
                     "x.ontimeout = () => done('timeout ' + x.readyState); x.onload = () => done('load');"
                     "x.open('GET', " +
                     quoted(server.url("/held")) + "); x.send(); })");
    // Lets the held handler finish now, so that the server does not have to sit out its ten-second
    // wait.
    routes.release->store(true);
    EXPECT_EQ(result, JSCallResult::value("timeout 4"));
    // Well below the ten seconds the handler may hold the response, so it was the 40 ms time-out
    // that ended the request.
    EXPECT_LT(std::chrono::steady_clock::now() - started, 5s);
}

TEST(NetworkScriptTest, AnErrorThrownByAHandlerFailsTheAwaitingCall) {
    Routes routes;
    LoopbackServer server(routes());
    NetworkHost network;
    // The promise never settles by itself, so only the error thrown in onload can end this call.
    auto result = network.call("new Promise(() => { var x = new XMLHttpRequest();"
                               "x.onload = () => { throw new Error('handler broke'); };"
                               "x.open('GET', " +
                               quoted(server.url("/text")) + "); x.send(); })");
    EXPECT_EQ(result, JSCallResult::error("handler broke", false));
}

// --- Requests that outlive their run ------------------------------------------------------------

TEST(NetworkScriptTest, ARequestNotAwaitedIsCancelledWhenItsCallEnds) {
    Routes routes;
    LoopbackServer server(routes());
    NetworkHost network;
    // The script's value is the text after the fetch, not the promise, so the call completes while
    // the request is still under way.
    EXPECT_EQ(
        network.call("fetch(" + quoted(server.url("/endless")) + ").then(() => print('late')); 'started'"),
        JSCallResult::value("started"));
    network.settle(300ms);
    // Cancelled before or after it reached the server; a body that had begun stopped.
    EXPECT_TRUE(server.waitUntil([&] { return routes.closed->load() == routes.streaming->load(); }));
    EXPECT_TRUE(network.printed.texts->empty());
}

TEST(NetworkScriptTest, AnOutcomeArrivingAfterTheRunWasCancelledIsDropped) {
    Routes routes;
    LoopbackServer server(routes());
    NetworkHost network;
    auto slot = std::make_shared<std::optional<JSCallResult>>();
    network.host->asyncCalls().start(EnginePhase::action, 60s, false, nullptr,
                                     evaluating("fetch(" + quoted(server.url("/held")) +
                                                ").then(r => { print('delivered'); return r.text(); })"),
                                     [slot](JSCallResult result) { *slot = std::move(result); });
    // Runs the queued start, so the script has called fetch before the run is cancelled.
    network.queue->runAll();
    // The order matters: the server may answer only after the cancel, so any outcome finds a run
    // that is already cancelled.
    network.run->cancel();
    routes.release->store(true);
    network.settle(400ms);
    // The call's completion is not invoked either, so a cancelled run yields neither a value nor
    // an error.
    EXPECT_FALSE(slot->has_value());
    EXPECT_TRUE(network.printed.texts->empty());
}

} // namespace

} // namespace velmo
