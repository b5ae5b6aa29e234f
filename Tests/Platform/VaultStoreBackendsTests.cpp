// The simulated vault store held to the Secret Service one: creating, updating and deleting the
// vault item give the same answers on both. The Linux store runs against the test program's
// private Secret Service.

#include "Base/Defaults.h"
#include "Base/Environment.h"
#include "Base/VelmoLog.h"
#include "Platform/Linux/LinuxVaultStore.h"
#include "Platform/Sim/SimVaultStore.h"
#include "Support/BackendTest.h"
#include "Support/PrivateSecretService.h"

namespace velmo {

namespace {

using Platform::KeychainCopy;
namespace VaultItem = Platform::VaultItem;

struct SimVaultBackend {
    static constexpr const char* name = "Sim";
    static std::unique_ptr<SimVaultBackend> start(std::string&) {
        return std::make_unique<SimVaultBackend>();
    }
    Platform::VaultStore& store() { return sim; }

    Platform::SimVaultStore sim;
};

// Has to be built while a test is running: current_test_info() is null otherwise, and the running
// test's name picks the folder for the log and the defaults.
struct LinuxVaultBackend {
    static constexpr const char* name = "Linux";
    static std::unique_ptr<LinuxVaultBackend> start(std::string& whyNot) {
        // On failure the reason left in whyNot is kept behind the prefix, and null is returned in
        // place of a backend.
        if (!PrivateSecretService::shared(whyNot)) {
            whyNot = "No private Secret Service: " + whyNot;
            return nullptr;
        }
        // The service outlives a single test, so an item left by an earlier one would break the
        // checks that start from an empty store. A failed clearing marks the test as failed but
        // does not stop it.
        if (auto error = PrivateSecretService::clearItems(); !error.empty()) ADD_FAILURE() << error;
        return std::make_unique<LinuxVaultBackend>();
    }
    Platform::VaultStore& store() { return real; }

    // This test's files, inside the private home where the keyring keeps its own.
    std::filesystem::path own = Environment::homeFolder() / "VaultStoreBackends" /
                                ::testing::UnitTest::GetInstance()->current_test_info()->name();
    VelmoLog log{own / "vault.log", 1 << 20, true};
    FileDefaults defaults{own / "config", "velmo"};
    // Declared last because members are built in order: it takes defaults and log, which in turn
    // need own, and it is destroyed before them.
    Platform::LinuxVaultStore real{defaults, log};
};

template <typename Backend> struct VaultStoreBackends : BackendTest<Backend> {};
using Backends = ::testing::Types<SimVaultBackend, LinuxVaultBackend>;
TYPED_TEST_SUITE(VaultStoreBackends, Backends, BackendName);

TYPED_TEST(VaultStoreBackends, WritesCreateThenUpdateTheOneVaultItem) {
    auto& store = this->backend->store();
    EXPECT_EQ(store.readVault(), KeychainCopy::notFound());
    EXPECT_EQ(store.accounts("Velmo"), std::vector<std::string>{});
    ASSERT_TRUE(store.writeVault(R"({"a":"1"})"));
    EXPECT_EQ(store.readVault(), KeychainCopy::found(R"({"a":"1"})"));
    // The raw string keeps the backslashes, and the next check compares the whole text, so a store
    // that parsed the JSON and wrote it out with plain slashes would fail here.
    ASSERT_TRUE(store.writeVault(R"({"a":"2","ext\/x\/y":"é"})"));
    EXPECT_EQ(store.readVault(), KeychainCopy::found(R"({"a":"2","ext\/x\/y":"é"})"));
    // Still a single account after two writes: the second replaced the item's content and added no
    // other item.
    EXPECT_EQ(store.accounts("Velmo"), std::vector<std::string>{"vault"});
    // The account name matches but the service does not, so a lookup by account alone would
    // wrongly find the vault.
    EXPECT_EQ(store.readItem("Zub", "vault"), KeychainCopy::notFound());
}

TYPED_TEST(VaultStoreBackends, DeletedVaultItemIsGoneUntilTheNextWrite) {
    auto& store = this->backend->store();
    ASSERT_TRUE(store.writeVault(R"({"a":"1"})"));
    store.deleteItem(VaultItem::service, VaultItem::account);
    EXPECT_EQ(store.readVault(), KeychainCopy::notFound());
    // Asking by service and account as well as through readVault() shows that both ways agree that
    // the item is gone.
    EXPECT_EQ(store.readItem(VaultItem::service, VaultItem::account), KeychainCopy::notFound());
    EXPECT_EQ(store.accounts("Velmo"), std::vector<std::string>{});
    store.deleteItem(VaultItem::service, VaultItem::account); // nothing left: quiet
    ASSERT_TRUE(store.writeVault(R"({"b":"2"})"));
    EXPECT_EQ(store.readVault(), KeychainCopy::found(R"({"b":"2"})"));
}

} // namespace

} // namespace velmo
