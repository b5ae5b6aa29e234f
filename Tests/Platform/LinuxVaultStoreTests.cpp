// The vault's Linux store against a real Secret Service (a private one, see
// PrivateSecretService.h): what only the Linux store does. Creating, updating and deleting the
// vault item are held to the simulated store's in VaultStoreBackendsTests. Skipped, with the
// reason, only where the private bus or keyring daemon cannot start.

#include "Base/Environment.h"
#include "Base/Files.h"
#include "Platform/Linux/LinuxVaultStore.h"
#include "Platform/Linux/SecretItemSchema.h"
#include "Settings/KeychainVault.h"
#include "Support/LogFile.h"
#include "Support/PrivateSecretService.h"

#include <cstdlib>
#include <gtest/gtest.h>

namespace velmo {

namespace {

namespace fs = std::filesystem;
using Platform::KeychainCopy;
using Platform::LinuxVaultStore;
using Platform::secretItemSchema;

class LinuxVaultStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string whyNot;
        if (!PrivateSecretService::shared(whyNot)) GTEST_SKIP() << "No private Secret Service: " << whyNot;
        ASSERT_EQ(PrivateSecretService::clearItems(), "");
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

    // This test's files, inside the private home where the keyring keeps its own.
    fs::path own =
        Environment::homeFolder() / ::testing::UnitTest::GetInstance()->current_test_info()->name();
    VelmoLog log{own / "vault.log", 1 << 20, true};
    FileDefaults defaults{own / "config", "velmo"};
};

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

// What the settings window does with a typed secret: kept at once, and there after a restart.
TEST_F(LinuxVaultStoreTest, ASecretKeptNowIsReadBackAfterARestart) {
    const std::string secret = "typed-secret-in-keyring-75";
    {
        KeychainVault vault(std::make_shared<LinuxVaultStore>(defaults, log), log);
        EXPECT_TRUE(vault.usable());
        ASSERT_TRUE(vault.writeNow(secret, "ext/a/token"));
        EXPECT_FALSE(vault.hasPendingWrite());
    }
    KeychainVault restarted(std::make_shared<LinuxVaultStore>(defaults, log), log);
    EXPECT_EQ(restarted.read("ext/a/token"), secret);
    EXPECT_TRUE(lines().empty());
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
                   !vault.usable() && !store->writeVault("{}") && !store->accounts("Velmo") &&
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
