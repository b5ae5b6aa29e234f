// Secrets pass through the vault, its log lines and the preferences of the extension-secret move;
// none of them may end up in a file. Everything here writes into the test program's private home,
// which is then read back whole.

#include "Base/Environment.h"
#include "Platform/Sim/SimVaultStore.h"
#include "Settings/KeychainVault.h"
#include "Settings/KeychainVaultFlusher.h"

#include <gtest/gtest.h>

namespace velmo {

namespace {

namespace fs = std::filesystem;

TEST(SecretsStayOutOfFilesTest, NoSecretValueInAnyFileTheVaultWorkWrote) {
    const fs::path home = Environment::homeFolder();
    const std::vector<std::string> secrets{"zub-secret-4711", "velmo-secret-0815", "typed-secret-2024",
                                           "moved-secret-1234", "unencodable-secret-99"};
    VelmoLog log(home / "state" / "vault.log", 1 << 20, true);
    FileDefaults defaults(home / "config", "velmo");

    // Collection of old items, writes, a flush, a refused write, a refused flush and the move of
    // extension secrets.
    auto store = std::make_shared<Platform::SimVaultStore>();
    store->putItem("Zub", "ext.key", secrets[0]);
    store->putItem("Velmo", "chatgpt.tokens", secrets[1]);
    store->putItem("Zub", "other.key", secrets[3]);
    KeychainVault vault(store, log);
    ManualQueue queue;
    KeychainVaultFlusher flusher(vault, queue);
    ASSERT_TRUE(vault.write(secrets[2], "ext/typed/key"));
    flusher.requestFlush();
    queue.advance(std::chrono::seconds(1));
    ExtensionPackage package("other", "other", "/extensions/other");
    package.options.emplace_back("key", ExtensionOption::Kind::secret, "key");
    vault.migrateExtensionSecrets({package}, defaults, [&] { flusher.requestFlush(); });
    EXPECT_FALSE(vault.write(secrets[4] + "\xff", "broken"));
    store->setWritesFail(true);
    ASSERT_TRUE(vault.write("", "ext/typed/key"));
    EXPECT_FALSE(vault.flush());

    // A vault that failed refuses writes of secrets with a log line.
    auto refusing = std::make_shared<Platform::SimVaultStore>();
    refusing->failReading("Velmo", "vault");
    KeychainVault failed(refusing, log);
    EXPECT_FALSE(failed.write(secrets[0], "ext/a/key"));

    ASSERT_TRUE(fs::exists(home / "state" / "vault.log"));
    ASSERT_TRUE(fs::exists(home / "config" / "velmo.json"));
    int filesRead = 0;
    for (const auto& entry : fs::recursive_directory_iterator(home)) {
        if (!entry.is_regular_file()) continue;
        auto text = Files::readAll(entry.path());
        ASSERT_TRUE(text) << entry.path();
        ++filesRead;
        for (const auto& secret : secrets)
            EXPECT_EQ(text->find(secret), std::string::npos) << secret << " in " << entry.path();
    }
    EXPECT_GE(filesRead, 2);
}

} // namespace

} // namespace velmo
