/*
 * Covers three layers: the consent rules of the service, the token store on top of the keychain
 * vault, and a whole sign-in whose files and log are searched for secrets. In the consent tests a
 * stored "granted" answers at once. Otherwise the scripted prompt is asked and its answer is
 * written to the user defaults. The last test joins the real token store, session, transport and
 * loopback server, and needs the redirect, the exchange and the refresh in that order before it
 * searches.
 */
#include "Assistant/ChatGPTService.h"
#include "Base/Defaults.h"
#include "Base/Environment.h"
#include "Base/Files.h"
#include "Base/VelmoLog.h"
#include "Platform/Sim/SimVaultStore.h"
#include "Settings/KeychainVault.h"
#include "Support/AssistantTesting.h"
#include "Support/LogFile.h"
#include "Support/TemporaryFolder.h"

#include <arpa/inet.h>
#include <filesystem>
#include <future>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>

namespace velmo {

namespace {

using namespace std::chrono_literals;
using Answer = ChatGPTConsentPrompt::Answer;

// Both questions take their answers from one list, in the order in which they are asked, and are
// counted separately.
class ScriptedPrompt : public ChatGPTConsentPrompt {
public:
    Answer askChatGPTConsent() override {
        ++senseAsked;
        return next();
    }
    Answer askMakeConsent() override {
        ++makeAsked;
        return next();
    }
    Answer next() {
        // With the list used up the answer is deny, so a question the test did not plan for cannot
        // grant consent. The front is copied before it is erased.
        auto answer = answers.empty() ? Answer::deny : answers.front();
        if (!answers.empty()) answers.erase(answers.begin());
        return answer;
    }
    std::vector<Answer> answers;
    int senseAsked = 0;
    int makeAsked = 0;
};

class ChatGPTServiceTest : public ::testing::Test {
protected:
    // Signed in, so that the service can run and its questions are asked.
    ChatGPTServiceTest() {
        // Set in the constructor's body, when all members are initialized: the counter it changes
        // is declared after the service.
        service.onChange = [this] { ++changes; };
        store->tokens = ChatGPTTokens{"a", "r", "", "x"};
    }
    std::optional<std::string> text(const char* key) { return defaults.stringValue(key); }

    MemoryDefaults defaults;
    std::shared_ptr<MemoryTokenStore> store = std::make_shared<MemoryTokenStore>();
    std::shared_ptr<ScriptedPrompt> prompt = std::make_shared<ScriptedPrompt>();
    // Store, prompt and defaults are shared with the fixture, so a test can change them behind the
    // service's back and read what it wrote. They are declared first because this initializer uses
    // them.
    ChatGPTService service{ChatGPTService::Dependencies{
        store,
        std::make_shared<ScriptedTransport>(std::vector<ScriptedTransport::Reply>{tokenReply(500, "")}),
        prompt, &defaults, nullptr, testEndpoints(), HTTPClient()}};
    int changes = 0;
};

TEST_F(ChatGPTServiceTest, SenseConsent) {
    struct Case {
        std::optional<std::string> stored;
        Answer answer;
        bool result;
        int prompts;
        std::optional<std::string> storedAfter;
        // An empty value means that the switch was not written at all, which differs from a stored
        // false.
        std::optional<bool> switchAfter;
    };
    // A stored grant returns true without a prompt, although the scripted answer would be deny. A
    // stored denial does not settle the matter: the question comes again, and allow turns it into
    // a grant. Dismissing counts as denying and is stored as "denied". A denial also writes the
    // switch as off, while a grant leaves it unwritten.
    const Case cases[] = {
        {"granted", Answer::deny, true, 0, "granted", std::nullopt},
        {std::nullopt, Answer::allow, true, 1, "granted", std::nullopt},
        {"denied", Answer::deny, false, 1, "denied", false},
        {"denied", Answer::dismissed, false, 1, "denied", false},
        {"denied", Answer::allow, true, 1, "granted", std::nullopt},
    };
    for (const auto& c : cases) {
        (void)defaults.remove(ChatGPTService::senseEnabledKey);
        // One service and one set of defaults serve all the cases, so stored values, counters and
        // scripted answers are set anew each time.
        if (c.stored)
            (void)defaults.set(ChatGPTService::senseConsentKey, *c.stored);
        else
            (void)defaults.remove(ChatGPTService::senseConsentKey);
        prompt->senseAsked = 0;
        prompt->answers = {c.answer};
        changes = 0;
        EXPECT_EQ(service.askSenseConsent(), c.result);
        EXPECT_EQ(prompt->senseAsked, c.prompts);
        // A change is reported once for each prompt, whatever the answer, and not at all when
        // consent was already stored.
        EXPECT_EQ(changes, c.prompts);
        EXPECT_EQ(text(ChatGPTService::senseConsentKey), c.storedAfter);
        EXPECT_EQ(defaults.boolValue(ChatGPTService::senseEnabledKey), c.switchAfter);
    }
}

TEST_F(ChatGPTServiceTest, SenseSwitch) {
    (void)defaults.set(ChatGPTService::senseConsentKey, "granted");
    EXPECT_TRUE(service.setSenseEnabled(true));
    EXPECT_EQ(defaults.boolValue(ChatGPTService::senseEnabledKey), true);
    // Returns the resulting state of the switch, not whether the call succeeded.
    EXPECT_FALSE(service.setSenseEnabled(false));
    EXPECT_EQ(defaults.boolValue(ChatGPTService::senseEnabledKey), false);
    // Switching off does not withdraw the consent, so switching on again needs no prompt.
    EXPECT_EQ(text(ChatGPTService::senseConsentKey), "granted");
    (void)defaults.remove(ChatGPTService::senseConsentKey);
    // Switching off asks nothing even without consent. The count of one below therefore comes from
    // the attempt to switch on.
    EXPECT_FALSE(service.setSenseEnabled(false));
    prompt->answers = {Answer::dismissed};
    EXPECT_FALSE(service.setSenseEnabled(true));
    EXPECT_EQ(prompt->senseAsked, 1);
    EXPECT_EQ(defaults.boolValue(ChatGPTService::senseEnabledKey), false);
}

TEST_F(ChatGPTServiceTest, MakeConsentAsksUntilGranted) {
    prompt->answers = {Answer::deny, Answer::allow};
    EXPECT_FALSE(service.askMakeConsent());
    EXPECT_EQ(text(ChatGPTService::makeConsentKey), "denied");
    EXPECT_TRUE(service.askMakeConsent());
    // Answered from the stored grant: the prompt has been asked twice after three calls.
    EXPECT_TRUE(service.askMakeConsent());
    EXPECT_EQ(prompt->makeAsked, 2);
    EXPECT_EQ(text(ChatGPTService::makeConsentKey), "granted");
    // Unlike the other consent, this one does not call onChange.
    EXPECT_EQ(changes, 0);
}

TEST_F(ChatGPTServiceTest, ASignedOutServiceAsksNoConsentAndStoresNothing) {
    store->tokens.reset();
    // Both scripted answers would grant, so a question asked by mistake would show in the results
    // as well as in the counts.
    prompt->answers = {Answer::allow, Answer::allow};
    EXPECT_FALSE(service.canRun());
    EXPECT_FALSE(service.askSenseConsent());
    EXPECT_FALSE(service.askMakeConsent());
    EXPECT_FALSE(service.setSenseEnabled(true));
    EXPECT_EQ(prompt->senseAsked + prompt->makeAsked, 0);
    EXPECT_EQ(text(ChatGPTService::senseConsentKey), std::nullopt);
    EXPECT_EQ(text(ChatGPTService::makeConsentKey), std::nullopt);
    EXPECT_EQ(defaults.boolValue(ChatGPTService::senseEnabledKey), std::nullopt);
    EXPECT_EQ(changes, 0);
}

TEST_F(ChatGPTServiceTest, CancelLoginSignsOutAndEndsAWait) {
    store->tokens = ChatGPTTokens{"a", "r", "", "x"};
    store->expiredFlag = store->noticeFlag = true;
    // No server is running at this point. The call still clears the tokens and both flags, and
    // reports one change.
    service.cancelLogin();
    EXPECT_EQ(changes, 1);
    EXPECT_FALSE(store->tokens);
    EXPECT_FALSE(store->expiredFlag || store->noticeFlag);

    service.currentServer = std::make_shared<ChatGPTLoopbackServer>(0, "S");
    ASSERT_TRUE(service.currentServer->start());
    // The lambda holds its own shared pointer, so the server stays alive during the wait even if
    // the service lets go of it.
    auto wait = std::async(std::launch::async,
                           [server = service.currentServer] { return server->waitForCallback(600s); });
    // May run before or after the wait has begun, and the wait has to end as invalid in both
    // cases.
    service.cancelLogin();
    EXPECT_EQ(wait.get(), ChatGPTAuth::Callback::invalid());
}

class ChatGPTKeychainStoreTest : public ::testing::Test {
protected:
    TemporaryFolder folder{"velmo-assistant-"};
    // The log lives inside the temporary folder, which therefore has to be declared first.
    VelmoLog log{folder.path() / "test.log", 1 << 20, true};
    MemoryDefaults defaults;
    std::shared_ptr<Platform::SimVaultStore> vaultStore = std::make_shared<Platform::SimVaultStore>();
    int flushes = 0;
};

TEST_F(ChatGPTKeychainStoreTest, KeepsTokensInTheVault) {
    KeychainVault vault(vaultStore, log);
    ChatGPTKeychainStore store(vault, defaults, log, [this] { ++flushes; });
    ChatGPTTokens tokens{"a", "r", "i", "x"};
    EXPECT_EQ(store.load(), std::nullopt);
    store.save(tokens);
    EXPECT_EQ(store.load(), tokens);
    // The tokens are kept as one JSON text under a single key.
    EXPECT_EQ(vault.read("chatgpt.tokens"), tokens.json());
    store.clear();
    EXPECT_EQ(store.load(), std::nullopt);
    // One flush for the save and one for the clear. Loading causes none.
    EXPECT_EQ(flushes, 2);
    // Written past the store, straight into the vault: JSON that can be parsed but lacks the other
    // token fields. Loading it gives no tokens rather than incomplete ones.
    vault.write(R"({"accessToken":"a"})", "chatgpt.tokens");
    EXPECT_EQ(store.load(), std::nullopt);
    store.setExpired(true);
    // The expired mark goes to the user defaults, not into the vault with the tokens.
    EXPECT_EQ(defaults.boolValue("velmo.chatgpt.expired"), true);
    EXPECT_TRUE(logLines(folder.path() / "test.log").empty());
}

TEST_F(ChatGPTKeychainStoreTest, AnUnreadableVaultLogsOneLineAndStoresNothing) {
    // Set before the vault is built, so that it meets the failure from its first read.
    vaultStore->failReading(KeychainVault::service, KeychainVault::vaultAccount);
    KeychainVault vault(vaultStore, log);
    ChatGPTKeychainStore store(vault, defaults, log, [this] { ++flushes; });
    EXPECT_EQ(store.load(), std::nullopt);
    store.save({"a", "r", "i", "x"});
    // The vault notes its own refusal; the store adds its one line.
    std::vector<std::string> ours;
    for (const auto& line : logLines(folder.path() / "test.log"))
        if (line.rfind("[chatgpt]", 0) == 0) ours.push_back(line);
    // The Korean text says that saving to the keychain failed. It is the single line although
    // load() failed to find tokens before, so loading adds none of its own.
    EXPECT_EQ(ours, std::vector<std::string>{"[chatgpt] ChatGPT 키체인 저장 실패"});
    EXPECT_EQ(store.load(), std::nullopt);
    // A save that failed has nothing to write out, so the flush callback is not called.
    EXPECT_EQ(flushes, 0);
}

// A whole sign-in and a refresh against a loopback token endpoint, with the real stores of the
// program under the private home: afterwards no file of the home and no log line holds a token,
// the code, the verifier or the state.
TEST(ChatGPTSecretsTest, NoSecretReachesAFileOrTheLog) {
    auto home = Environment::homeFolder();
    auto id = idToken("user@example.test", "acct-secret-scan");
    const std::string access1 = accessToken(std::nullopt, "ACCESS-ONE-7f3a");
    const std::string access2 = accessToken(std::nullopt, "ACCESS-TWO-91bc");
    const std::string refresh1 = "REFRESH-ONE-5d2e";
    const std::string refresh2 = "REFRESH-TWO-c4a8";
    const std::string code = "CODE-SECRET-0b6f";
    std::vector<std::string> bodies;
    // The handler runs on the server's thread, so the recorded bodies need a lock. They and the
    // token texts are declared before the server, which is destroyed first and so cannot use them
    // after their end.
    Mutex bodiesLock;
    LoopbackServer tokenServer([&](httplib::Server& http, const LoopbackServer&) {
        http.Post("/oauth/token", [&](const httplib::Request& request, httplib::Response& response) {
            MutexLock held(bodiesLock);
            bodies.push_back(request.body);
            // The code exchange names "authorization_code" in its form body and the refresh does
            // not. That tells which pair of tokens to send back.
            bool exchange = request.body.find("authorization_code") != std::string::npos;
            JSONValue::Object reply{{"access_token", exchange ? access1 : access2},
                                    {"refresh_token", exchange ? refresh1 : refresh2},
                                    {"id_token", id}};
            response.set_content(JSON::write(JSONValue(reply)), "application/json");
        });
    });

    VelmoLog log(Environment::xdgFolder("XDG_STATE_HOME", ".local/state") / "Velmo" / "zub.log", 1 << 20,
                 true);
    FileDefaults defaults(Environment::xdgFolder("XDG_CONFIG_HOME", ".config") / "velmo", "velmo");
    auto vaultStore = std::make_shared<Platform::SimVaultStore>();
    KeychainVault vault(vaultStore, log);
    // The callback flushes the vault after a change, so the search below covers what such a flush
    // may have written.
    auto store = std::make_shared<ChatGPTKeychainStore>(vault, defaults, log, [&] { vault.flush(); });
    auto endpoints = testEndpoints(tokenServer.url(""));
    ChatGPTSession session(
        store, std::make_shared<ChatGPTNetworkTransport>(HTTPClient(std::make_shared<NetworkSession>())),
        [] { return Time::SystemTime{}; }, endpoints);
    log.write("sign-in starts", "chatgpt");

    auto pkce = ChatGPTAuth::PKCE::generate();
    auto state = ChatGPTAuth::randomState();
    ChatGPTLoopbackServer server(0, state);
    auto port = server.start().value();
    {
        int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        auto request = "GET /auth/callback?code=" + code + "&state=" + state + " HTTP/1.1\r\n\r\n";
        ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
        char buffer[4096];
        // Reads until the server closes, by which time it has dealt with the redirect. The wait
        // below then finds the callback ready.
        while (::recv(fd, buffer, sizeof buffer, 0) > 0) {
        }
        ::close(fd);
    }
    auto callback = server.waitForCallback(60s);
    ASSERT_EQ(callback, ChatGPTAuth::Callback::code(code));
    // Takes the port of the loopback server along with the code and the verifier belonging to this
    // sign-in.
    ASSERT_TRUE(session.exchange(callback.value, pkce.verifier, port));
    // A refused token: renewed through the refresh request.
    ASSERT_EQ(session.credentials(access1).value().accessToken, access2);
    EXPECT_EQ(session.state(), ChatGPTLoginState::signedIn("user@example.test"));
    ASSERT_EQ(bodies.size(), 2u);
    // Shows that the verifier and the refresh token really were in use. A search for values that
    // were never sent would prove nothing.
    EXPECT_NE(bodies[0].find(pkce.verifier), std::string::npos);
    EXPECT_NE(bodies[1].find(refresh1), std::string::npos);
    log.write("sign-in done", "chatgpt");

    std::size_t files = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(home)) {
        if (!entry.is_regular_file()) continue;
        ++files;
        auto content = Files::readAll(entry.path()).value_or("");
        for (const auto& secret : {access1, access2, refresh1, refresh2, code, pkce.verifier, state, id})
            EXPECT_EQ(content.find(secret), std::string::npos) << entry.path() << " holds a secret";
    }
    // Without this a search of an empty or wrong folder would pass.
    EXPECT_GE(files, 2u); // the log and the user defaults at least
    // The two lines are the ones this test wrote, so the sign-in and the refresh logged nothing
    // themselves.
    EXPECT_EQ(logLines(log.url()).size(), 2u);
}

} // namespace

} // namespace velmo
