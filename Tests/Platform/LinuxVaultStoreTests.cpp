// The vault's Linux store against a real Secret Service: a private D-Bus session bus of its own
// that starts the desktop keyring daemon on demand, with an unlocked login keyring in the test's
// private home. Skipped, with the reason, only where that bus or daemon cannot start.

#include "Base/Environment.h"
#include "Base/Files.h"
#include "Platform/Linux/LinuxVaultStore.h"
#include "Platform/Linux/SecretItemSchema.h"
#include "Settings/KeychainVault.h"
#include "Support/LogFile.h"

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace velmo {

namespace {

namespace fs = std::filesystem;
using Platform::KeychainCopy;
using Platform::LinuxVaultStore;
using Platform::secretItemSchema;

// The password of the test's login keyring; it unlocks the keyring without asking anyone. Plain
// letters and hyphens, since it goes into a command line.
constexpr const char* keyringPassword = "velmo-test-keyring";

// Runs a program with the given environment; its standard output goes to `output` when given,
// everything else to /dev/null. Nothing when it cannot be started.
std::optional<pid_t> spawn(const std::vector<std::string>& arguments,
                           const std::vector<std::string>& environment, int output = -1) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    if (output >= 0) {
        posix_spawn_file_actions_adddup2(&actions, output, 1);
    } else {
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    }
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::vector<char*> argv;
    for (const auto& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (const auto& variable : environment)
        envp.push_back(const_cast<char*>(variable.c_str()));
    envp.push_back(nullptr);
    pid_t pid = 0;
    int failed = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (failed) return std::nullopt;
    return pid;
}

// A session bus whose only service is the keyring daemon, started on the first request for the
// Secret Service. Everything the daemons keep lives below `home`.
class PrivateSecretService {
public:
    // The service, or the reason it cannot run here.
    static std::unique_ptr<PrivateSecretService> start(const fs::path& home, std::string& whyNot) {
        std::unique_ptr<PrivateSecretService> service(new PrivateSecretService(home));
        whyNot = service->launch();
        if (!whyNot.empty()) return nullptr;
        return service;
    }

    ~PrivateSecretService() {
        if (busPid_ > 0) {
            // The keyring daemon leaves when its bus goes away.
            ::kill(busPid_, SIGTERM);
            int status = 0;
            ::waitpid(busPid_, &status, 0);
        }
    }

    const std::string& address() const { return address_; }
    const fs::path& home() const { return home_; }

private:
    explicit PrivateSecretService(fs::path home) : home_(std::move(home)) {}

    std::vector<std::string> environment() const {
        std::string path = Environment::value("PATH").value_or("/usr/bin:/bin");
        std::vector<std::string> variables{"PATH=" + path,
                                           "HOME=" + home_.string(),
                                           "XDG_DATA_HOME=" + (home_ / "share").string(),
                                           "XDG_CONFIG_HOME=" + (home_ / "config").string(),
                                           "XDG_CACHE_HOME=" + (home_ / "cache").string(),
                                           "XDG_RUNTIME_DIR=" + (home_ / "run").string()};
        if (!address_.empty()) variables.push_back("DBUS_SESSION_BUS_ADDRESS=" + address_);
        return variables;
    }

    std::string launch() {
        std::error_code error;
        for (const char* folder : {"share", "config", "cache", "run", "services"})
            fs::create_directories(home_ / folder, error);
        fs::permissions(home_ / "run", fs::perms::owner_all, error);
        std::ofstream(home_ / "bus.conf")
            << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
               " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
               "<busconfig>\n  <type>session</type>\n"
               "  <listen>unix:path="
            << (home_ / "bus").string() << "</listen>\n  <servicedir>" << (home_ / "services").string()
            << "</servicedir>\n"
               "  <policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
               "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy>\n"
               "</busconfig>\n";
        std::ofstream(home_ / "services" / "org.freedesktop.secrets.service")
            << "[D-BUS Service]\nName=org.freedesktop.secrets\nExec=/bin/sh -c \"printf " << keyringPassword
            << " | exec gnome-keyring-daemon --foreground --unlock --components=secrets 2>"
            << (home_ / "keyring.err").string() << "\"\n";

        int pipeEnds[2];
        if (::pipe(pipeEnds) != 0) return "no pipe for the bus address";
        auto bus = spawn({"dbus-daemon", "--config-file=" + (home_ / "bus.conf").string(), "--nofork",
                          "--print-address=1"},
                         environment(), pipeEnds[1]);
        ::close(pipeEnds[1]);
        if (!bus) {
            ::close(pipeEnds[0]);
            return "dbus-daemon cannot be started (Debian package dbus)";
        }
        busPid_ = *bus;
        address_ = readLine(pipeEnds[0]);
        ::close(pipeEnds[0]);
        if (address_.empty()) return "dbus-daemon gave no address";

        // Starting the service by name waits until the daemon owns it, or fails.
        auto starter = spawn({"dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.DBus",
                              "/org/freedesktop/DBus", "org.freedesktop.DBus.StartServiceByName",
                              "string:org.freedesktop.secrets", "uint32:0"},
                             environment());
        int status = 0;
        if (!starter || ::waitpid(*starter, &status, 0) != *starter || !WIFEXITED(status) ||
            WEXITSTATUS(status) != 0) {
            return "gnome-keyring-daemon cannot be started on the private bus (Debian package gnome-keyring)";
        }
        return {};
    }

    // The first line the descriptor gives within ten seconds, without its line end.
    static std::string readLine(int descriptor) {
        std::string line;
        for (;;) {
            pollfd ready{descriptor, POLLIN, 0};
            if (::poll(&ready, 1, 10000) <= 0) return {};
            char c = 0;
            if (::read(descriptor, &c, 1) != 1) return {};
            if (c == '\n') return line;
            line += c;
        }
    }

    fs::path home_;
    pid_t busPid_ = 0;
    std::string address_;
};

class LinuxVaultStoreTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        service_ = PrivateSecretService::start(Environment::homeFolder() / "keyring", whyNot_).release();
        // Only the store's own connection uses this bus: it is made on first use, after this.
        if (service_) ::setenv("DBUS_SESSION_BUS_ADDRESS", service_->address().c_str(), 1);
    }
    static void TearDownTestSuite() {
        delete service_;
        service_ = nullptr;
    }
    void SetUp() override {
        if (!service_) GTEST_SKIP() << "No private Secret Service: " << whyNot_;
        // The tests of one program share the keyring: each starts without items of its own.
        for (const char* itemService : {"Velmo", "Zub"}) {
            GError* error = nullptr;
            secret_password_clear_sync(&secretItemSchema(), nullptr, &error, "service", itemService, nullptr);
            ASSERT_EQ(error, nullptr) << error->message;
        }
    }

    // Puts an item the way an earlier version stored each secret on its own.
    static void putItem(const std::string& service, const std::string& account, const std::string& bytes) {
        SecretValue* value = secret_value_new(bytes.data(), static_cast<gssize>(bytes.size()), "text/plain");
        GError* error = nullptr;
        bool stored = secret_password_store_binary_sync(&secretItemSchema(), SECRET_COLLECTION_DEFAULT,
                                                        "old item", value, nullptr, &error, "service",
                                                        service.c_str(), "account", account.c_str(), nullptr);
        secret_value_unref(value);
        ASSERT_TRUE(stored) << (error ? error->message : "");
        if (error) g_error_free(error);
    }

    std::vector<std::string> lines() const { return logLines(own / "vault.log"); }

    static inline PrivateSecretService* service_ = nullptr;
    static inline std::string whyNot_;
    // This test's files, inside the private home where the keyring keeps its own.
    fs::path own =
        Environment::homeFolder() / ::testing::UnitTest::GetInstance()->current_test_info()->name();
    VelmoLog log{own / "vault.log", 1 << 20, true};
    FileDefaults defaults{own / "config", "velmo"};
};

TEST_F(LinuxVaultStoreTest, WritesCreateThenUpdateTheOneVaultItem) {
    LinuxVaultStore store(defaults, log);
    EXPECT_EQ(store.readVault(), KeychainCopy::notFound());
    EXPECT_EQ(store.accounts("Velmo"), std::vector<std::string>{});
    ASSERT_TRUE(store.writeVault(R"({"a":"1"})"));
    EXPECT_EQ(store.readVault(), KeychainCopy::found(R"({"a":"1"})"));
    ASSERT_TRUE(store.writeVault(R"({"a":"2","ext\/x\/y":"é"})"));
    EXPECT_EQ(store.readVault(), KeychainCopy::found(R"({"a":"2","ext\/x\/y":"é"})"));
    EXPECT_EQ(store.accounts("Velmo"), std::vector<std::string>{"vault"});
    EXPECT_EQ(store.readItem("Zub", "vault"), KeychainCopy::notFound());
}

TEST_F(LinuxVaultStoreTest, ItemsThatAreNoTextAreErrorsAndDeletionIsQuietForMissingItems) {
    LinuxVaultStore store(defaults, log);
    putItem("Zub", "binary", "\xff\xfe");
    EXPECT_EQ(store.readItem("Zub", "binary"), KeychainCopy::error());
    store.deleteItem("Zub", "binary");
    store.deleteItem("Zub", "never-there");
    EXPECT_EQ(store.accounts("Zub"), std::vector<std::string>{});
    EXPECT_TRUE(lines().empty());
}

TEST_F(LinuxVaultStoreTest, TheMigratedFlagLivesInTheUserDefaults) {
    LinuxVaultStore store(defaults, log);
    EXPECT_FALSE(store.migrated());
    store.setMigrated(true);
    EXPECT_TRUE(store.migrated());
    EXPECT_EQ(defaults.value("velmo.keychain.vaultMigrated"), JSONValue(true));
}

TEST_F(LinuxVaultStoreTest, TheVaultCollectsOldItemsAndNoSecretIsLeftInClearText) {
    const std::string zubSecret = "zub-secret-in-keyring-31";
    const std::string velmoSecret = "velmo-secret-in-keyring-42";
    const std::string newSecret = "new-secret-in-keyring-53";
    putItem("Zub", "shared", zubSecret);
    putItem("Velmo", "shared", velmoSecret);
    putItem("Zub", "only.zub", zubSecret);
    auto store = std::make_shared<LinuxVaultStore>(defaults, log);
    {
        KeychainVault vault(store, log);
        EXPECT_EQ(vault.read("shared"), velmoSecret);
        EXPECT_EQ(vault.state(), KeychainVault::State::ready);
        ASSERT_TRUE(vault.write(newSecret, "ext/a/key"));
        ASSERT_TRUE(vault.flush());
    }
    EXPECT_EQ(store->accounts("Zub"), std::vector<std::string>{});
    EXPECT_EQ(store->accounts("Velmo"), std::vector<std::string>{"vault"});
    EXPECT_TRUE(store->migrated());
    EXPECT_EQ(lines(), std::vector<std::string>{"[keychain] 키체인 3개 항목을 금고 하나로 옮겼습니다"});

    // A later run reads what this one wrote.
    KeychainVault later(store, log);
    EXPECT_EQ(later.read("ext/a/key"), newSecret);
    EXPECT_EQ(later.read("only.zub"), zubSecret);

    // The keyring keeps the secrets encrypted; nothing in the test's home holds one in the clear.
    int keyringFiles = 0;
    for (const auto& entry : fs::recursive_directory_iterator(Environment::homeFolder())) {
        if (!entry.is_regular_file()) continue;
        if (entry.path().parent_path().filename() == "keyrings") ++keyringFiles;
        auto text = Files::readAll(entry.path());
        if (!text) continue;
        for (const auto& secret : {zubSecret, velmoSecret, newSecret})
            EXPECT_EQ(text->find(secret), std::string::npos) << secret << " in " << entry.path();
    }
    EXPECT_GE(keyringFiles, 1);
}

// A secret that is not text never reaches the keyring, and does not keep the next one from it.
TEST_F(LinuxVaultStoreTest, ASecretThatIsNoTextIsRefusedAndTheNextOneIsStored) {
    const std::string goodSecret = "good-secret-in-keyring-64";
    auto store = std::make_shared<LinuxVaultStore>(defaults, log);
    {
        KeychainVault vault(store, log);
        EXPECT_FALSE(vault.write("bad-\xff\xfe-secret", "ext/a/bad"));
        ASSERT_TRUE(vault.write(goodSecret, "ext/a/good"));
        ASSERT_TRUE(vault.flush());
        EXPECT_FALSE(vault.hasPendingWrite());
    }
    KeychainVault fresh(store, log);
    EXPECT_EQ(fresh.read("ext/a/good"), goodSecret);
    EXPECT_EQ(fresh.read("ext/a/bad"), std::nullopt);
    EXPECT_EQ(lines(), std::vector<std::string>{
                           "[keychain] UTF-8 텍스트가 아닌 비밀 값이나 계정은 금고에 넣지 않습니다"});
}

// What the vault and its store do when the session bus does not exist: true when everything is
// refused and the refusals are logged.
bool refusesWithoutASecretService() {
    auto home = Environment::homeFolder();
    ::setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + (home / "no-bus").string()).c_str(), 1);
    MemoryDefaults memory;
    VelmoLog childLog(home / "unreachable.log", 1 << 20, true);
    auto store = std::make_shared<LinuxVaultStore>(memory, childLog);
    KeychainVault vault(store, childLog);
    bool refused = !vault.write("secret", "a") && vault.state() == KeychainVault::State::failed &&
                   !store->writeVault("{}") && !store->accounts("Velmo") &&
                   store->readItem("Zub", "a") == KeychainCopy::error();
    std::vector<std::string> expected{
        "[keychain] 금고 읽기 실패(거부 또는 오류) — 이번 실행에는 다시 묻지 않습니다",
        "[keychain] 금고를 읽지 못한 상태라 키체인에 쓰지 않습니다"};
    return refused && logLines(home / "unreachable.log") == expected;
}

// Without a reachable Secret Service the vault fails for the run and keeps nothing anywhere. Runs
// in a child process of its own, whose first D-Bus connection goes to a bus that does not exist.
TEST(LinuxVaultStoreUnreachableTest, TheVaultFailsWithoutASecretService) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::_Exit(refusesWithoutASecretService() ? 0 : 1), ::testing::ExitedWithCode(0), "");
}

} // namespace

} // namespace velmo
