/*
 * Runs scripts that use axios against a real HTTP server on the loopback interface and checks both
 * sides: the request as the server received it and the value or error that the script ended with.
 * AxiosServer stores the last request from the server's own threads, and the tests read copies of
 * it under the same lock. A test must let runBody return before it looks at the request, since
 * each recorded request overwrites the one before. The route "/held" leaves a request unanswered
 * long enough for time-outs and cancellation to come first.
 */
#include "Support/LoopbackServer.h"
#include "Support/NetworkTesting.h"

#include <atomic>
#include <gtest/gtest.h>
#include <mutex>

namespace velmo {

using namespace std::chrono_literals;

namespace {

// A network host with `axios` required into every script it runs.
struct AxiosHost : NetworkHost {
    // Runs `body` (statements that may await, with `axios` in scope) and gives what it returns.
    std::optional<JSCallResult> runBody(const std::string& body) {
        // await needs an async function around it, and its return value becomes the result of the
        // call. The variable axios is local to that function, so each body starts with a require
        // of its own and leaves no names behind for the next.
        return call("(async () => { var axios = require('axios'); " + body + " })()");
    }
};

// What the server saw of the last request.
struct LastRequest {
    // Guards request, which a handler writes on a server thread while the test reads it on its
    // own.
    std::mutex lock;
    httplib::Request request;
};

// The order of the members matters: last and release come before server because the server's setup
// copies both pointers while it is being constructed.
struct AxiosServer {
    std::shared_ptr<LastRequest> last = std::make_shared<LastRequest>();
    std::shared_ptr<std::atomic<bool>> release = std::make_shared<std::atomic<bool>>(false);
    LoopbackServer server{
        [last = last, release = release](httplib::Server& http, const LoopbackServer& self) {
            // The handler runs after this setup call has returned, so it captures a pointer by
            // value. The server it points at has to outlive the requests it serves.
            const LoopbackServer* loopback = &self;
            // Keeps the whole request and answers with a small JSON object, which lets one route
            // show the query, the headers and the body.
            auto record = [last](const httplib::Request& request, httplib::Response& response) {
                std::lock_guard guard(last->lock);
                last->request = request;
                response.set_content("{\"ok\":true}", "application/json");
            };
            http.Get("/record", record);
            http.Post("/record", record);
            http.Get("/api/path", record);
            auto fixed = [](int status, std::string body) {
                // Status and body are captured by value because the handler is called long after
                // fixed has returned.
                return [status, body](const httplib::Request&, httplib::Response& response) {
                    response.status = status;
                    response.set_content(body, "text/plain");
                };
            };
            http.Get("/null", fixed(200, "null"));
            http.Get("/words", fixed(200, "not json"));
            http.Get("/json", fixed(200, "{\"a\":1}"));
            http.Get("/404", fixed(404, "missing"));
            http.Get("/503", fixed(503, "busy"));
            // Waits for the release flag, for 10 seconds at most, so that a test that never sets
            // it can't hold the server forever.
            http.Get("/held", [loopback, release](const httplib::Request&, httplib::Response& response) {
                loopback->waitUntil([&] { return release->load(); }, 10s);
                response.set_content("late", "text/plain");
            });
        }};

    // A destructor's body runs before the members are destroyed, so the flag is set before the
    // server shuts down. Without it, a handler still waiting in "/held" could delay the end of the
    // test by up to 10 seconds.
    ~AxiosServer() { release->store(true); }

    // The quotes are part of the result, so it can be put straight into script source as a string
    // literal.
    std::string url(const std::string& path) const { return "'" + server.url(path) + "'"; }
    httplib::Request request() {
        // The copy is made under the lock, and the caller can then read it freely while new
        // requests arrive.
        std::lock_guard guard(last->lock);
        return last->request;
    }
    std::string target() { return request().target; }
};

TEST(AxiosTest, RequestsCarryTheQueryBodyAndHeadersTheRulesMake) {
    AxiosServer server;
    AxiosHost axios;
    // axios.default has to be the same object as axios, for code written as
    // "require('axios').default".
    EXPECT_EQ(axios.runBody("var r = await axios.get(" + server.url("/record") +
                            ", {params: {a: [1, 2], b: null, c: 'x y'}, headers: {'X-Plain': 7}});"
                            "return [r.status, r.statusText, r.data.ok, r.headers['content-type'], "
                            "axios.default === axios].join();"),
              JSCallResult::value("200,OK,true,application/json,true"));
    // The array becomes one "a[]" field for each item, with the brackets percent-encoded; the null
    // parameter is left out, and the space in 'x y' is written as a plus sign.
    EXPECT_EQ(server.target(), "/record?a%5B%5D=1&a%5B%5D=2&c=x+y");
    EXPECT_EQ(server.request().get_header_value("Accept"), "application/json, text/plain, */*");
    EXPECT_EQ(server.request().get_header_value("X-Plain"), "7");
    EXPECT_TRUE(server.request().body.empty());

    // A request's own Accept replaces the common one; null removes a field the instance gave.
    EXPECT_EQ(
        axios.runBody("var client = axios.create({headers: {'X-Team': 'a', post: {'X-Post-Only': '1'}}});"
                      "await client.post(" +
                      server.url("/record") +
                      ", {n: 1}, {headers: {accept: 'text/plain', 'X-Team': null}}); return 'sent';"),
        JSCallResult::value("sent"));
    // One copy serves all the checks below, so they speak about the same request.
    auto posted = server.request();
    EXPECT_EQ(posted.get_header_value("Accept"), "text/plain");
    EXPECT_FALSE(posted.has_header("X-Team"));
    // Headers placed under "post" in the instance's settings are added to POST requests as
    // ordinary fields.
    EXPECT_EQ(posted.get_header_value("X-Post-Only"), "1");
    // The body was given as an object, so it is sent as JSON and labelled so without the script
    // asking for it.
    EXPECT_EQ(posted.get_header_value("Content-Type"), "application/json");
    EXPECT_EQ(posted.body, "{\"n\":1}");

    EXPECT_EQ(axios.runBody("await axios.post(" + server.url("/record") +
                            ", 'a=1', {auth: {username: 'user', password: 'pass'}}); return 'sent';"),
              JSCallResult::value("sent"));
    // A string body is sent as it is and gets the form type, unlike the object above.
    EXPECT_EQ(server.request().get_header_value("Content-Type"), "application/x-www-form-urlencoded");
    // The value is the Base64 form of the name and the password joined by a colon, "user:pass".
    EXPECT_EQ(server.request().get_header_value("Authorization"), "Basic dXNlcjpwYXNz");
    EXPECT_EQ(server.request().body, "a=1");

    EXPECT_EQ(axios.runBody("await axios.get(" + server.url("/record") +
                            ", {data: {ignored: true}}); return 'sent';"),
              JSCallResult::value("sent"));
    // A GET request drops its data, and the Content-Type goes with it, since there is no body to
    // describe.
    EXPECT_TRUE(server.request().body.empty());
    EXPECT_FALSE(server.request().has_header("Content-Type"));
}

TEST(AxiosTest, ResponseBodiesAreReadAsJSONWhenTheyAreJSON) {
    AxiosServer server;
    AxiosHost axios;
    // These routes all answer as text/plain, so the content decides: "null" becomes the value
    // null, while "not json" stays a string instead of failing. With responseType 'text' even
    // valid JSON remains a string, and the arraybuffer has the 7 bytes of {"a":1}.
    EXPECT_EQ(axios.runBody("var a = await axios.get(" + server.url("/null") + "); var b = await axios.get(" +
                            server.url("/words") + "); var c = await axios.get(" + server.url("/json") +
                            ", {responseType: 'text'}); var d = await axios.get(" + server.url("/json") +
                            ", {responseType: 'arraybuffer'});"
                            "return JSON.stringify([a.data, b.data, c.data, d.data.byteLength]);"),
              JSCallResult::value("[null,\"not json\",\"{\\\"a\\\":1}\",7]"));
}

TEST(AxiosTest, FailuresRejectWithTheirErrors) {
    AxiosServer server;
    AxiosHost axios;
    // Gives six fields of the error in one string. join writes an undefined field as nothing, so
    // two bars in a row mean a missing code or status. A request that succeeds gives "resolved",
    // which no expected error can match by accident.
    auto failure = [&](const std::string& request) {
        return axios.runBody(
            "try { await " + request +
            "; return 'resolved'; } catch (e) {"
            "return [e.name, e.message, e.code, e.status, axios.isAxiosError(e), axios.isCancel(e)]"
            ".join('|'); }");
    };
    // A 4xx status gets the code ERR_BAD_REQUEST and a 5xx status ERR_BAD_RESPONSE.
    EXPECT_EQ(
        failure("axios.get(" + server.url("/404") + ")"),
        JSCallResult::value("AxiosError|Request failed with status code 404|ERR_BAD_REQUEST|404|true|false"));
    EXPECT_EQ(failure("axios.get(" + server.url("/503") + ")"),
              JSCallResult::value(
                  "AxiosError|Request failed with status code 503|ERR_BAD_RESPONSE|503|true|false"));
    // The script's own validateStatus takes the place of the usual rule, so this 404 counts as a
    // success.
    EXPECT_EQ(failure("axios.get(" + server.url("/404") + ", {validateStatus: s => s === 404})"),
              JSCallResult::value("resolved"));
    // A request that gets no response has no status, so the field between the code and the first
    // "true" is empty.
    EXPECT_EQ(failure("axios.get('http://127.0.0.1:1/')"),
              JSCallResult::value("AxiosError|Network Error|ERR_NETWORK||true|false"));
    EXPECT_EQ(failure("axios.get('http://example.com/')"),
              JSCallResult::value("AxiosError|Network Error|ERR_NETWORK||true|false"));
    // The server would hold this request for seconds, so the 40 ms run out first.
    EXPECT_EQ(failure("axios.get(" + server.url("/held") + ", {timeout: 40})"),
              JSCallResult::value("AxiosError|timeout of 40ms exceeded|ECONNABORTED||true|false"));
    // An option that isn't supported is refused with an ordinary Error, which isAxiosError doesn't
    // recognise, instead of being ignored. The expected text is the literal Korean message and has
    // to change along with it.
    EXPECT_EQ(failure("axios.get(" + server.url("/json") + ", {proxy: {host: 'x'}})"),
              JSCallResult::value("Error|지원하지 않는 기능: axios proxy|||false|false"));
    EXPECT_EQ(failure("axios.get(" + server.url("/json") + ", {responseType: 'blob'})"),
              JSCallResult::value("Error|지원하지 않는 기능: axios responseType blob|||false|false"));
    // Here the token is cancelled before the request starts, and the given reason becomes the
    // message.
    EXPECT_EQ(failure("(() => { var s = axios.CancelToken.source(); s.cancel('stop'); return axios.get(" +
                      server.url("/json") + ", {cancelToken: s.token}); })()"),
              JSCallResult::value("CanceledError|stop|ERR_CANCELED||true|true"));
    // Here the request is already under way when the timer cancels it. Without a reason the
    // message is "canceled". In both cases the error counts as an axios error and as a
    // cancellation.
    EXPECT_EQ(failure("(() => { var s = axios.CancelToken.source(); var p = axios.get(" +
                      server.url("/held") +
                      ", {cancelToken: s.token}); setTimeout(() => s.cancel(), 0); return p; })()"),
              JSCallResult::value("CanceledError|canceled|ERR_CANCELED||true|true"));
    EXPECT_EQ(axios.runBody("return JSON.stringify(new axios.AxiosError('m', 'C').toJSON());"),
              JSCallResult::value("{\"message\":\"m\",\"name\":\"AxiosError\",\"code\":\"C\"}"));
}

// Without a time-out of its own a request gets the runtime's longest; the error names that.
TEST(AxiosTest, TheTimeOutErrorNamesTheTimeOutTheRequestHad) {
    AxiosServer server;
    AxiosHost axios;
    // The awaiting call has a tenth of a second left, which bounds the request whatever it asked.
    auto slot = std::make_shared<std::optional<JSCallResult>>();
    // Started directly instead of through runBody, because the call needs its own limit of 100 ms.
    // The callback and the loop below share slot, which stays empty until the call has ended.
    axios.host->asyncCalls().start(
        EnginePhase::action, 100ms, false, nullptr,
        evaluating("require('axios').get(" + server.url("/held") + ").catch(e => e.message)"),
        [slot](JSCallResult result) { *slot = std::move(result); });
    const auto end = std::chrono::steady_clock::now() + 20s;
    // If the result never comes, the loop ends after 20 seconds with slot still empty, and the
    // comparison below fails instead of the test hanging.
    while (!slot->has_value() && std::chrono::steady_clock::now() < end) {
        // The queue has to be run by hand so that the script can continue; the short sleep leaves
        // time for the network to deliver something.
        axios.queue->runAll();
        std::this_thread::sleep_for(1ms);
    }
    // About 100 ms have passed, yet the message says 30000 ms, the time-out that the request
    // itself carried.
    EXPECT_EQ(*slot, JSCallResult::value("timeout of 30000ms exceeded"));
}

TEST(AxiosTest, InterceptorsRunInTheirOrderAndCanBeEjected) {
    AxiosServer server;
    AxiosHost axios;
    // Request interceptors run from the last added to the first, response interceptors in the
    // order they were added, hence "BA12". The ejected one leaves no trace in the order. The
    // second response interceptor returns r.data, so get gives the body itself and data.ok can be
    // read directly. The closing 0 shows that an instance's interceptors are not added to the
    // shared axios object.
    EXPECT_EQ(axios.runBody(
                  "var order = []; var client = axios.create();"
                  "client.interceptors.request.use(c => { order.push('A'); return c; });"
                  "client.interceptors.request.use(c => { order.push('B'); c.headers.set('X-Step', 'b');"
                  "return c; });"
                  "var gone = client.interceptors.request.use(c => { order.push('gone'); return c; });"
                  "client.interceptors.request.eject(gone);"
                  "client.interceptors.response.use(r => { order.push('1'); return r; });"
                  "client.interceptors.response.use(r => { order.push('2'); return r.data; });"
                  "var data = await client.get(" +
                  server.url("/record") +
                  ");"
                  "var seen = []; client.interceptors.response.forEach(h => seen.push(typeof h.fulfilled));"
                  "return order.join('') + ' ' + data.ok + ' ' + seen.length + ' ' +"
                  "axios.interceptors.request.handlers.length;"),
              JSCallResult::value("BA12 true 2 0"));
    // The header set inside an interceptor really reaches the server, so interceptors run before
    // the request is sent.
    EXPECT_EQ(server.request().get_header_value("X-Step"), "b");
    // What the error handler returns becomes the result of the request, so the 404 ends as an
    // ordinary value and await doesn't throw.
    EXPECT_EQ(axios.runBody(
                  "var client = axios.create(); client.interceptors.response.use(null, e => 'recovered ' +"
                  "e.response.status); return await client.get(" +
                  server.url("/404") + ");"),
              JSCallResult::value("recovered 404"));
}

TEST(AxiosTest, URLsJoinTheBaseAndAppendTheParameters) {
    AxiosServer server;
    AxiosHost axios;
    // getUri only builds the address and sends nothing. The base and the path meet with exactly
    // one slash, whether both, one or neither brings it. An absolute address ignores the base, and
    // parameters follow an existing query with "&", as in "?y=1&z=3". A baseURL given with the
    // request takes the place of the instance's.
    EXPECT_EQ(
        axios.runBody(
            "var api = axios.create({baseURL: 'https://api.example.com/v1/'});"
            "return [api.getUri({url: '/users'}), api.getUri({url: 'users', params: {q: 'a b', n: 2}}),"
            "api.getUri({url: 'https://other.example/x?y=1', params: {z: 3}}),"
            "api.getUri({baseURL: 'https://b.example', url: 'p'}), axios.getUri({url: '/only'}),"
            "api.getUri({url: 'u', params: new URLSearchParams('k=v')})].join(' ');"),
        JSCallResult::value("https://api.example.com/v1/users https://api.example.com/v1/users?q=a+b&n=2 "
                            "https://other.example/x?y=1&z=3 https://b.example/p /only "
                            "https://api.example.com/v1/u?k=v"));
    EXPECT_EQ(axios.runBody("var api = axios.create({baseURL: " + server.url("/api/") +
                            "}); await api.get('/path'); return 'sent';"),
              JSCallResult::value("sent"));
    // A request that is really sent follows the same joining rule: "/api/" and "/path" become
    // "/api/path", without a double slash.
    EXPECT_EQ(server.target(), "/api/path");
}

} // namespace

} // namespace velmo
