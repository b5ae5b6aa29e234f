#include "Base/Environment.h"
#include "Base/HTTP.h"
#include "Base/HTTPClient.h"
#include "Base/HTTPEngine.h"

#include <dlfcn.h>
#include <future>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>

namespace velmo {
namespace {

using namespace std::chrono_literals;

std::filesystem::path moduleBesideTheTests() {
    return Environment::executablePath()->parent_path() / HTTPModule::fileName;
}

// The module the program ships is found by the path the program takes, and reads URLs as the
// request rules need them: against a base, with the scheme's default port, other schemes only
// when asked for.
TEST(HTTPEngineTests, SharedModuleReadsURLs) {
    const auto& engine = HTTPEngine::shared();
    ASSERT_TRUE(engine) << engine.error().message;
    struct Case {
        std::string base, reference;
        bool anyScheme;
        std::optional<std::string> url, port;
    };
    const std::vector<Case> cases = {
        {"", "HTTPS://Example.com/a", false, "https://Example.com/a", "443"},
        {"http://example.com:8080/a/b", "../c?d", false, "http://example.com:8080/c?d", "8080"},
        {"", "velmo://install?shortcode=abc", false, std::nullopt, std::nullopt},
        {"", "velmo://install?shortcode=abc", true, "velmo://install/?shortcode=abc", ""},
        {"", std::string("http://a.example/\0b", 19), true, std::nullopt, std::nullopt},
        {"", "not a url", true, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.base + " " + c.reference);
        const auto read = engine->readURL(c.base, c.reference, c.anyScheme);
        ASSERT_EQ(read.has_value(), c.url.has_value());
        if (!read) continue;
        EXPECT_EQ(read->url, *c.url);
        EXPECT_EQ(read->port, *c.port);
    }
}

// A module that is missing, a library that is not the module and a module of another interface
// are errors naming the file, never the end of the program.
TEST(HTTPEngineTests, UnloadableModuleIsAnError) {
    const auto missing = HTTPEngine::load("/nonexistent/velmo-http.so");
    ASSERT_FALSE(missing);
    EXPECT_NE(missing.error().message.find("/nonexistent/velmo-http.so"), std::string::npos);

    const auto other = HTTPEngine::load("libm.so.6");
    ASSERT_FALSE(other);
    EXPECT_NE(other.error().message.find(HTTPModule::entryName), std::string::npos);

    void* module = ::dlopen(moduleBesideTheTests().c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(module, nullptr) << ::dlerror();
    const auto entry = reinterpret_cast<VelmoHTTPEntry>(::dlsym(module, HTTPModule::entryName));
    ASSERT_NE(entry, nullptr);
    EXPECT_NE(entry(HTTPModule::version), nullptr);
    EXPECT_EQ(entry(HTTPModule::version + 1), nullptr);
}

// Records how each transfer ended and on which thread.
struct EndRecorder : TransferDelegate {
    std::promise<std::pair<TransferEnd, std::thread::id>> ended;
    bool didReceiveHead(const TransferHead&) override { return true; }
    bool didReceiveData(std::string_view) override { return true; }
    void didComplete(const TransferEnd& end) override { ended.set_value({end, std::this_thread::get_id()}); }
};

// Without the module every request fails, the first and those after it, as a transport failure
// that gives the loader's reason, ended on the session's worker like any other.
TEST(HTTPEngineTests, WithoutTheModuleEveryRequestFailsWithTheReason) {
    const std::string path = "/nonexistent/velmo-http.so";
    auto session = std::make_shared<NetworkSession>(HTTPEngine::load(path));
    for (int round = 0; round < 2; ++round) {
        auto recorder = std::make_shared<EndRecorder>();
        auto ended = recorder->ended.get_future();
        TransferSpec spec;
        spec.url = "http://127.0.0.1:9/";
        session->start(spec, recorder);
        ASSERT_EQ(ended.wait_for(10s), std::future_status::ready);
        const auto [end, thread] = ended.get();
        EXPECT_EQ(end.kind, TransferEnd::Kind::failed);
        EXPECT_NE(end.message.find(path), std::string::npos) << end.message;
        EXPECT_NE(thread, std::this_thread::get_id());
    }
    session->cancel(12345);

    const HTTPClient client(session);
    HTTPRequest request;
    request.url = "http://127.0.0.1:9/";
    const auto reply = client.fetch(request);
    ASSERT_FALSE(reply);
    EXPECT_EQ(reply.error().kind, HTTPError::Kind::network);
    EXPECT_NE(reply.error().message.find(path), std::string::npos) << reply.error().message;
}

} // namespace
} // namespace velmo
