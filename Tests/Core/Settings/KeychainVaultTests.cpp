/*
 * Exercises the vault that keeps all secrets as JSON text in one keychain item, using a simulated
 * store that counts accesses and fails on demand. The first use loads that item or, if it is
 * missing and no collection is marked as done, gathers the older separate items into it. From then
 * on reads and writes work on memory, and a flush stores the changes. A failed load lasts as long
 * as the vault object, so a new run is played by making a new vault over the same store. The last
 * tests rename extension secrets from the form a.key to ext/a/key and record in the defaults which
 * extensions are done.
 */
#include "Platform/Sim/SimVaultStore.h"
#include "Settings/KeychainVault.h"
#include "Settings/OptionResolver.h"
#include "Support/LogFile.h"
#include "Support/TemporaryFolder.h"

#include <atomic>
#include <gtest/gtest.h>
#include <thread>

namespace velmo {

namespace {

using Platform::SimVaultStore;
using State = KeychainVault::State;

// The store belongs to the fixture and outlives the vaults made over it, so a test can arrange the
// keychain beforehand and inspect it afterwards. Arrange it before the vault's first use, because
// the item is loaded only once.
class KeychainVaultTest : public ::testing::Test {
protected:
    std::vector<std::string> lines() const { return logLines(folder.path() / "test.log"); }
    // The vault over the fixture's store; made fresh for each run of the program.
    std::unique_ptr<KeychainVault> makeVault() { return std::make_unique<KeychainVault>(store, log); }

    // The log file lies in this folder, so the folder must be declared before the log.
    TemporaryFolder folder{"velmo-vault-"};
    VelmoLog log{folder.path() / "test.log", 1 << 20, true};
    std::shared_ptr<SimVaultStore> store = std::make_shared<SimVaultStore>();
};

TEST(KeychainVaultCodingTest, EncodeIsCompactSortedWithEscapedSlashes) {
    KeychainVault::Items items{{"ext/a\\/b/c\\\\d", "s1"}, {"chatgpt.tokens", "{\"t\":1}"}, {"b", "é"}};
    EXPECT_EQ(KeychainVault::encode(items),
              R"({"b":"é","chatgpt.tokens":"{\"t\":1}","ext\/a\\\/b\/c\\\\d":"s1"})");
    EXPECT_EQ(KeychainVault::encode({}), "{}");
    // Broken bytes cannot be written as they are: the encoding fails instead of altering them.
    EXPECT_EQ(KeychainVault::encode({{"a", "x\xff"}}), std::nullopt);
    // Accounts are checked as well as values: \xc3 opens a two-byte UTF-8 character whose second
    // byte never comes.
    EXPECT_EQ(KeychainVault::encode({{"a\xc3", "x"}}), std::nullopt);
}

TEST(KeychainVaultCodingTest, DecodeAcceptsOnlyObjectsOfTexts) {
    struct Case {
        const char* text;
        // No value means the text is refused, while an empty map is a valid vault: "{}" decodes to
        // the latter, the empty text to the former.
        std::optional<KeychainVault::Items> items;
    };
    const Case cases[] = {
        {R"({"a":"1","ext\/x\/y":"2"})", KeychainVault::Items{{"a", "1"}, {"ext/x/y", "2"}}},
        {"{}", KeychainVault::Items{}},
        {"not json", std::nullopt},
        {R"(["a"])", std::nullopt},
        {R"({"a":1})", std::nullopt},
        {R"({"a":null})", std::nullopt},
        {R"({"a":{"b":"c"}})", std::nullopt},
        {R"("text")", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(KeychainVault::decode(c.text), c.items) << c.text;
}

TEST_F(KeychainVaultTest, ReadsTheVaultItemOnceAndMarksTheCollectionDone) {
    store->putItem("Velmo", "vault", R"({"a":"1"})");
    auto vault = makeVault();
    // Making the vault does not touch the keychain; the read below triggers the loading.
    EXPECT_EQ(vault->state(), State::unloaded);
    EXPECT_EQ(vault->read("a"), "1");
    EXPECT_EQ(vault->lookup("a"), KeychainCopy::found("1"));
    // A lookup tells a missing account from a vault that could not be read (error), where read
    // answers nothing in both cases.
    EXPECT_EQ(vault->lookup("b"), KeychainCopy::notFound());
    EXPECT_EQ(vault->state(), State::ready);
    // Finding the vault item is enough to set the mark, even though no old item was collected.
    EXPECT_TRUE(store->migrated());
    EXPECT_EQ(store->vaultReads(), 1);
    EXPECT_TRUE(lines().empty());
}

TEST_F(KeychainVaultTest, ThreadsArrivingTogetherReadTheKeychainOnce) {
    store->putItem("Velmo", "vault", R"({"a":"1"})");
    auto vault = makeVault();
    std::vector<std::thread> threads;
    std::atomic<int> found{0};
    // All eight threads may arrive while the vault is still unloaded. One of them has to do the
    // loading and the others have to wait for its result, or some would find nothing or the read
    // count would exceed 1.
    for (int i = 0; i < 8; ++i) {
        threads.emplace_back([&] {
            if (vault->read("a") == "1") ++found;
        });
    }
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(found, 8);
    EXPECT_EQ(store->vaultReads(), 1);
}

TEST_F(KeychainVaultTest, UnreadableOrNotUnderstoodVaultFailsForTheRun) {
    struct Case {
        const char* name;
        std::optional<std::string> text; // nothing: the keychain refuses
        const char* line;
    };
    const Case cases[] = {
        {"refused", std::nullopt,
         "[keychain] 금고 읽기 실패(거부 또는 오류) — 이번 실행에는 다시 묻지 않습니다"},
        {"not JSON", "secret-ish text", "[keychain] 금고 내용을 해석하지 못했습니다 — 덮어쓰지 않습니다"},
        {"array", R"(["a"])", "[keychain] 금고 내용을 해석하지 못했습니다 — 덮어쓰지 않습니다"},
        {"number value", R"({"a":1})", "[keychain] 금고 내용을 해석하지 못했습니다 — 덮어쓰지 않습니다"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own folder, log and store, so the exact comparison of log lines at
        // the end sees only what this case wrote.
        TemporaryFolder caseFolder{"velmo-vault-case-"};
        VelmoLog caseLog{caseFolder.path() / "test.log", 1 << 20, true};
        auto caseStore = std::make_shared<SimVaultStore>();
        if (c.text) {
            caseStore->putItem("Velmo", "vault", *c.text);
        } else {
            caseStore->failReading("Velmo", "vault");
        }
        KeychainVault vault(caseStore, caseLog);
        vault.preload();
        EXPECT_EQ(vault.state(), State::failed);
        EXPECT_EQ(vault.read("a"), std::nullopt);
        EXPECT_EQ(vault.lookup("a"), KeychainCopy::error());
        // Of the calls on the failed vault only this write adds a log line. The expected log holds
        // the load failure and one refusal, with nothing from read, lookup, move, flush or the
        // second preload.
        EXPECT_FALSE(vault.write("new", "a"));
        EXPECT_EQ(vault.move({{"a", "b"}}), KeychainVault::MoveResult{});
        EXPECT_FALSE(vault.flush());
        vault.preload();
        // Asked once, never written over, and every refused write said so.
        EXPECT_EQ(caseStore->vaultReads(), 1);
        EXPECT_EQ(caseStore->vaultWrites(), 0);
        // For the refused case both sides are empty, as no item was ever put in; for the others
        // the text that could not be understood must still be there unchanged.
        EXPECT_EQ(caseStore->vaultText(), c.text);
        EXPECT_FALSE(caseStore->migrated());
        EXPECT_EQ(
            logLines(caseFolder.path() / "test.log"),
            (std::vector<std::string>{c.line, "[keychain] 금고를 읽지 못한 상태라 키체인에 쓰지 않습니다"}));
    }
}

TEST_F(KeychainVaultTest, MissingVaultWithoutOldItemsStartsEmptyAndTheFirstFlushCreatesIt) {
    auto vault = makeVault();
    vault->preload();
    EXPECT_EQ(vault->state(), State::ready);
    EXPECT_TRUE(store->migrated());
    // An empty collection sets the mark but creates no item; that waits for the first flush with
    // something to store.
    EXPECT_EQ(store->vaultWrites(), 0);
    EXPECT_TRUE(vault->flush()); // nothing dirty: the keychain is not touched
    EXPECT_EQ(store->vaultWrites(), 0);
    EXPECT_TRUE(vault->write("t", "chatgpt.tokens"));
    EXPECT_TRUE(vault->hasPendingWrite());
    EXPECT_TRUE(vault->flush());
    EXPECT_FALSE(vault->hasPendingWrite());
    EXPECT_EQ(store->vaultText(), R"({"chatgpt.tokens":"t"})");
}

TEST_F(KeychainVaultTest, MissingVaultAfterTheCollectionDoesNotCollectAgain) {
    // With the mark set, a missing item means an empty vault. The old item put in below must then
    // be neither read into the vault nor deleted.
    store->setMigrated(true);
    store->putItem("Zub", "ext.a", "old");
    auto vault = makeVault();
    EXPECT_EQ(vault->read("ext.a"), std::nullopt);
    EXPECT_EQ(vault->state(), State::ready);
    EXPECT_EQ(store->item("Zub", "ext.a"), "old");
    EXPECT_TRUE(store->deletions().empty());
}

TEST_F(KeychainVaultTest, CollectsOldItemsWithTheNewerServiceWinning) {
    // The account "shared" exists under both services with different values, so three keychain
    // items end up as two vault entries.
    store->putItem("Zub", "shared", "from Zub");
    store->putItem("Zub", "only.zub", "z");
    store->putItem("Velmo", "shared", "from Velmo");
    auto vault = makeVault();
    vault->preload();
    EXPECT_EQ(vault->state(), State::ready);
    EXPECT_EQ(vault->read("shared"), "from Velmo");
    // The collection stores the vault by itself during loading. That is why the text is there
    // without a flush and nothing is pending.
    EXPECT_EQ(store->vaultText(), R"({"only.zub":"z","shared":"from Velmo"})");
    EXPECT_FALSE(vault->hasPendingWrite());
    EXPECT_TRUE(store->migrated());
    // The item whose value lost is deleted too, and the log line counts the three items taken, not
    // the two entries kept.
    EXPECT_EQ(store->deletions(),
              (std::vector<SimVaultStore::Key>{{"Zub", "shared"}, {"Zub", "only.zub"}, {"Velmo", "shared"}}));
    EXPECT_EQ(lines(), std::vector<std::string>{"[keychain] 키체인 3개 항목을 금고 하나로 옮겼습니다"});
}

TEST_F(KeychainVaultTest, TheVaultAccountIsNeverCollectedAsASecret) {
    // A store that lists the vault item's account while answering the item as missing: were the
    // account read as an old item, its refusal would fail the whole collection.
    struct ListedButMissingVault : SimVaultStore {
        // Only the answer for the vault item is replaced; listing still goes through the base
        // store and so includes the account "vault".
        Platform::KeychainCopy readVault() override { return Platform::KeychainCopy::notFound(); }
    };
    auto listed = std::make_shared<ListedButMissingVault>();
    listed->putItem("Velmo", "vault", R"({"not":"a secret"})");
    listed->failReading("Velmo", "vault");
    listed->putItem("Velmo", "tokens", "t");
    KeychainVault vault(listed, log);
    vault.preload();
    EXPECT_EQ(vault.state(), State::ready);
    EXPECT_EQ(vault.read("tokens"), "t");
    // The account is skipped rather than taken over: it is neither an entry in the new vault nor
    // among the deletions below.
    EXPECT_EQ(vault.read("vault"), std::nullopt);
    EXPECT_EQ(listed->deletions(), (std::vector<SimVaultStore::Key>{{"Velmo", "tokens"}}));
    EXPECT_EQ(lines(), std::vector<std::string>{"[keychain] 키체인 1개 항목을 금고 하나로 옮겼습니다"});
}

TEST_F(KeychainVaultTest, FailedCollectionMovesNothing) {
    enum class Fault { unreadableItem, itemIsNoText, listingFails };
    struct Case {
        const char* name;
        Fault fault;
        const char* line;
    };
    const Case cases[] = {
        {"one item unreadable", Fault::unreadableItem,
         "[keychain] 키체인 항목 일부를 읽지 못해 이번에는 옮기지 않습니다"},
        // Bytes that are no text could never be written into the vault item.
        {"one item is no text", Fault::itemIsNoText,
         "[keychain] 키체인 항목 일부를 읽지 못해 이번에는 옮기지 않습니다"},
        {"listing fails", Fault::listingFails,
         "[keychain] 키체인 항목 열거 실패 — 이번 실행에는 쓰지 않습니다"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TemporaryFolder caseFolder{"velmo-vault-case-"};
        VelmoLog caseLog{caseFolder.path() / "test.log", 1 << 20, true};
        auto caseStore = std::make_shared<SimVaultStore>();
        // The byte \xff never occurs in UTF-8, so this item can be read but not encoded as JSON
        // text.
        caseStore->putItem("Zub", "a", c.fault == Fault::itemIsNoText ? "x\xff" : "1");
        caseStore->putItem("Velmo", "b", "2");
        if (c.fault == Fault::unreadableItem) caseStore->failReading("Zub", "a");
        // Listing fails for one service only, while the other still answers. That is enough to
        // call off the collection, since a partial one would leave secrets out.
        if (c.fault == Fault::listingFails) caseStore->failListing("Velmo");
        KeychainVault vault(caseStore, caseLog);
        // No preload comes first, so this write starts the loading itself and is then refused,
        // which accounts for the two log lines expected below.
        EXPECT_FALSE(vault.write("3", "c"));
        EXPECT_EQ(vault.state(), State::failed);
        EXPECT_EQ(caseStore->vaultWrites(), 0);
        EXPECT_TRUE(caseStore->deletions().empty());
        // With the mark unset and the old items untouched, a vault made later over this store
        // would attempt the collection again.
        EXPECT_FALSE(caseStore->migrated());
        EXPECT_EQ(
            logLines(caseFolder.path() / "test.log"),
            (std::vector<std::string>{c.line, "[keychain] 금고를 읽지 못한 상태라 키체인에 쓰지 않습니다"}));
    }
}

TEST_F(KeychainVaultTest, CollectedItemsThatCannotBeStoredStayInTheKeychain) {
    store->putItem("Zub", "a", "1");
    store->setWritesFail(true);
    auto vault = makeVault();
    vault->preload();
    // The vault is usable although its item could not be stored: the collected secrets are served
    // from memory. Deleting the old items before a successful write would lose them, so they must
    // stay.
    EXPECT_EQ(vault->state(), State::ready);
    EXPECT_EQ(vault->read("a"), "1");
    // The failed store of a collection is not left for a later flush; the unset mark lets a new
    // vault collect once more.
    EXPECT_FALSE(vault->hasPendingWrite());
    EXPECT_FALSE(store->migrated());
    EXPECT_EQ(store->item("Zub", "a"), "1");
    EXPECT_TRUE(store->deletions().empty());
    EXPECT_EQ(lines(), std::vector<std::string>{"[keychain] 금고 저장 실패"});
}

TEST_F(KeychainVaultTest, WritesMarkTheVaultDirtyOnlyWhenSomethingChanged) {
    store->putItem("Velmo", "vault", R"({"a":"1"})");
    auto vault = makeVault();
    // All steps run on one vault without a flush between them, so dirtyAfter is the state after
    // every step so far. The two steps that change nothing must come first, because once the vault
    // is dirty it stays so until it is stored.
    struct Step {
        const char* value;
        const char* account;
        bool dirtyAfter;
    };
    const Step steps[] = {
        {"", "absent", false}, // removing what is not there
        {"1", "a", false},     // the same value again
        {"2", "a", true},      // a changed value
        {"", "a", true},       // removed
    };
    for (const auto& step : steps) {
        // An empty value removes the account, so an empty secret cannot be kept.
        EXPECT_TRUE(vault->write(step.value, step.account));
        EXPECT_EQ(vault->hasPendingWrite(), step.dirtyAfter) << step.account << "=" << step.value;
    }
    EXPECT_EQ(vault->read("a"), std::nullopt);
    EXPECT_TRUE(vault->flush());
    // Removing the last account leaves an item holding an empty object; the item itself is not
    // deleted.
    EXPECT_EQ(store->vaultText(), "{}");
    EXPECT_TRUE(vault->write("3", "b"));
    EXPECT_TRUE(vault->flush());
    EXPECT_TRUE(vault->write("3", "b")); // unchanged after a flush: nothing pending
    EXPECT_FALSE(vault->hasPendingWrite());
}

TEST_F(KeychainVaultTest, RemovingByPrefixTakesEveryAccountOfOneExtensionOnly) {
    // The third account decodes to ext/a\/b/key: it belongs to the extension a/b, whose own slash
    // is escaped with a backslash. The prefix ext/a/ does not match it, because a backslash
    // follows the a, nor does it match ext/ab/key, where a b follows.
    store->putItem(
        "Velmo", "vault",
        R"({"ext\/a\/key":"1","ext\/a\/other":"2","ext\/a\\\/b\/key":"3","ext\/ab\/key":"4","z":"5"})");
    auto vault = makeVault();
    EXPECT_TRUE(vault->removeAccounts("ext/a/"));
    EXPECT_TRUE(vault->hasPendingWrite());
    EXPECT_EQ(vault->read("ext/a/key"), std::nullopt);
    EXPECT_EQ(vault->read("ext/a/other"), std::nullopt);
    // Neighbours that only share the beginning of the identifier stay.
    EXPECT_EQ(vault->read("ext/a\\/b/key"), "3");
    EXPECT_EQ(vault->read("ext/ab/key"), "4");
    EXPECT_EQ(vault->read("z"), "5");
    EXPECT_TRUE(vault->flush());
    // A prefix that matches nothing still counts as success but leaves nothing to flush.
    EXPECT_TRUE(vault->removeAccounts("ext/none/"));
    EXPECT_FALSE(vault->hasPendingWrite());
}

TEST_F(KeychainVaultTest, FlushNeverLoadsAndKeepsFailedChangesPending) {
    store->putItem("Velmo", "vault", "{}");
    auto vault = makeVault();
    // A flush before loading answers false without reading the keychain and without a log line;
    // the only line expected at the end comes from the refused store.
    EXPECT_FALSE(vault->flush());
    EXPECT_EQ(store->vaultReads(), 0);

    // This write loads the vault first, then changes it in memory.
    EXPECT_TRUE(vault->write("1", "a"));
    store->setWritesFail(true);
    EXPECT_FALSE(vault->flush());
    // The change stays pending after the failure, so the next flush can store it without the
    // caller writing it again.
    EXPECT_TRUE(vault->hasPendingWrite());
    store->setWritesFail(false);
    EXPECT_TRUE(vault->flush());
    EXPECT_EQ(store->vaultText(), R"({"a":"1"})");
    EXPECT_EQ(lines(), std::vector<std::string>{"[keychain] 금고 저장 실패"});
}

// A secret typed by the user counts as kept only once the keychain holds it: a vault whose keychain
// refuses the write must not answer as if it had stored it.
TEST_F(KeychainVaultTest, WriteNowAnswersWhetherTheKeychainHoldsTheSecret) {
    {
        SCOPED_TRACE("keychain takes it");
        auto vault = makeVault();
        // On a new vault this question triggers the loading, so the answer reflects whether the
        // keychain could be read.
        EXPECT_TRUE(vault->usable());
        EXPECT_TRUE(vault->writeNow("key-1", "ext/a/key"));
        EXPECT_EQ(store->vaultText(), R"({"ext\/a\/key":"key-1"})");
    }
    {
        SCOPED_TRACE("keychain refuses the write");
        store->setWritesFail(true);
        auto vault = makeVault();
        EXPECT_TRUE(vault->usable());
        EXPECT_FALSE(vault->writeNow("key-2", "ext/a/key"));
        // Although the answer was no, the secret remains in memory as a pending change, and a
        // later flush could still store it.
        EXPECT_TRUE(vault->hasPendingWrite());
        // Writes work again before the vault goes out of scope, so the final check also shows that
        // destroying a vault does not store its pending changes.
        store->setWritesFail(false);
    }
    {
        SCOPED_TRACE("keychain cannot be read");
        store->failReading("Velmo", "vault");
        auto vault = makeVault();
        EXPECT_FALSE(vault->usable());
        EXPECT_FALSE(vault->writeNow("key-3", "ext/a/key"));
    }
    EXPECT_EQ(store->vaultText(), R"({"ext\/a\/key":"key-1"})");
}

TEST_F(KeychainVaultTest, SecretsThatAreNoTextAreRefusedAndHoldNothingBack) {
    store->putItem("Velmo", "vault", R"({"a":"1","b":"2"})");
    auto vault = makeVault();
    // The vault item can only hold text: such a value or account is refused at once, and the
    // caller, told so, requests no flush.
    EXPECT_FALSE(vault->write("x\xff", "c"));
    EXPECT_FALSE(vault->write("3", "c\xc3"));
    // An unusable target leaves the secret under its old account, as the read of "a" confirms.
    // Unlike the two writes above, this adds no log line, hence two lines and not three.
    EXPECT_EQ(vault->move({{"a", "d\xff"}}), (KeychainVault::MoveResult{true, 0}));
    EXPECT_FALSE(vault->hasPendingWrite());
    EXPECT_EQ(vault->read("c"), std::nullopt);
    EXPECT_EQ(vault->read("a"), "1");
    // The log says what happened, never the value.
    EXPECT_EQ(lines(), std::vector<std::string>(
                           2, "[keychain] UTF-8 텍스트가 아닌 비밀 값이나 계정은 금고에 넣지 않습니다"));

    // Secrets written afterwards reach the keychain with the first flush.
    EXPECT_TRUE(vault->write("3", "c"));
    EXPECT_TRUE(vault->flush());
    EXPECT_EQ(store->vaultText(), R"({"a":"1","b":"2","c":"3"})");
}

TEST_F(KeychainVaultTest, MoveRenamesOnlyIntoEmptyAccounts) {
    store->putItem("Velmo", "vault", R"({"old1":"s1","old2":"s2","taken":"mine","same":"s"})");
    auto vault = makeVault();
    auto result = vault->move({
        {"old1", "new1"},  // moved
        {"old2", "taken"}, // target holds a value: neither changes
        {"absent", "x"},   // nothing to move
        {"same", "same"},  // the same account
    });
    // The second number counts the accounts renamed, here one of the four pairs.
    EXPECT_EQ(result, (KeychainVault::MoveResult{true, 1}));
    EXPECT_TRUE(vault->hasPendingWrite());
    EXPECT_TRUE(vault->flush());
    EXPECT_EQ(store->vaultText(), R"({"new1":"s1","old2":"s2","same":"s","taken":"mine"})");

    // A move that finds nothing still succeeds, with a count of 0, and does not make the vault
    // dirty.
    auto unchanged = vault->move({{"absent", "y"}});
    EXPECT_EQ(unchanged, (KeychainVault::MoveResult{true, 0}));
    EXPECT_FALSE(vault->hasPendingWrite());
}

// --- Extension secrets ----------------------------------------------------------------------------

ExtensionPackage packageWithSecrets(const std::string& identifier, const std::vector<std::string>& secrets) {
    // Every package also gets a password and a plain text option, so the tests can show that only
    // options of kind secret are moved or read.
    ExtensionPackage package(identifier, identifier, "/extensions/" + identifier);
    for (const auto& name : secrets)
        package.options.emplace_back(name, ExtensionOption::Kind::secret, name);
    package.options.emplace_back("pw", ExtensionOption::Kind::password, "pw");
    package.options.emplace_back("text", ExtensionOption::Kind::string, "text");
    return package;
}

// The vault pointer stays empty until a test has filled the store and assigned it; calling migrate
// before that would dereference null.
class ExtensionSecretsTest : public KeychainVaultTest {
protected:
    void migrate(const std::vector<ExtensionPackage>& packages) {
        // The callback only counts the requests and flushes nothing, so the renamed accounts are
        // seen through the vault and not in the store.
        vault->migrateExtensionSecrets(packages, defaults, [this] { ++flushRequests; });
    }
    // A missing key is turned into an empty list here. A test that must tell the two apart has to
    // ask the defaults directly.
    std::vector<std::string> done() const {
        return defaults.stringList(KeychainVault::extensionSecretsMovedKey)
            .value_or(std::vector<std::string>{});
    }

    MemoryDefaults defaults;
    int flushRequests = 0;
    // Declared in the derived fixture, the vault is destroyed before the log and the store of the
    // base.
    std::unique_ptr<KeychainVault> vault;
};

TEST_F(ExtensionSecretsTest, EachExtensionGetsItsMoveTheFirstTimeItIsApplied) {
    store->putItem("Velmo", "vault", R"({"a.key":"A","b.key":"B","b.pw":"P"})");
    vault = makeVault();
    migrate({packageWithSecrets("a", {"key"})});
    EXPECT_EQ(vault->read("ext/a/key"), "A");
    EXPECT_EQ(vault->read("b.key"), "B"); // b was not loaded: its secret waits for it
    EXPECT_EQ(done(), std::vector<std::string>{"a"});
    EXPECT_EQ(flushRequests, 1);

    // b arrives in a later list, beside a, which is not tried again.
    vault->write("again", "a.key");
    // The "A" moved earlier is not at risk: a is already recorded as done, so the new value under
    // a.key is left alone.
    migrate({packageWithSecrets("a", {"key"}), packageWithSecrets("b", {"key"})});
    EXPECT_EQ(vault->read("ext/b/key"), "B");
    EXPECT_EQ(vault->read("a.key"), "again");
    EXPECT_EQ(vault->read("b.pw"), "P"); // password options hold no secret
    EXPECT_EQ(done(), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(flushRequests, 2);
    EXPECT_EQ(lines(),
              (std::vector<std::string>{"[keychain] 확장 secret 키체인 계정 1개를 새 이름으로 옮겼습니다",
                                        "[keychain] 확장 secret 키체인 계정 1개를 새 이름으로 옮겼습니다"}));

    // Nothing new in the list: nothing is asked of the vault or the defaults.
    migrate({packageWithSecrets("b", {"key"})});
    EXPECT_EQ(flushRequests, 2);
}

TEST_F(ExtensionSecretsTest, NothingToMoveIsRecordedQuietly) {
    store->putItem("Velmo", "vault", "{}");
    vault = makeVault();
    migrate({packageWithSecrets("a", {"key"})});
    // The extension is recorded even when it had no old secret, so later lists skip it. With
    // nothing changed in the vault, no flush is requested.
    EXPECT_EQ(done(), std::vector<std::string>{"a"});
    EXPECT_EQ(flushRequests, 0);
    EXPECT_TRUE(lines().empty());
}

TEST_F(ExtensionSecretsTest, AnUnusableVaultLeavesEveryExtensionToBeTriedAgain) {
    store->failReading("Velmo", "vault");
    vault = makeVault();
    migrate({packageWithSecrets("a", {"key"})});
    // The key must be absent: recording an extension while the vault is unusable would keep its
    // secrets under the old names for good.
    EXPECT_EQ(defaults.value(KeychainVault::extensionSecretsMovedKey), std::nullopt);
    EXPECT_EQ(flushRequests, 0);
}

TEST_F(ExtensionSecretsTest, OldNamesTwoListedPairsClaimStayPut) {
    // Extension a.b with option c and extension a with option b.c share the old name a.b.c; a.b is
    // done already, yet its claim still keeps the name from going to a.
    store->putItem("Velmo", "vault", R"({"a.b.c":"whose?"})");
    vault = makeVault();
    ASSERT_TRUE(defaults.set(KeychainVault::extensionSecretsMovedKey, JSONValue(JSONValue::Array{"a.b"})));
    migrate({packageWithSecrets("a.b", {"c"}), packageWithSecrets("a", {"b.c"})});
    EXPECT_EQ(vault->read("a.b.c"), "whose?");
    EXPECT_EQ(vault->read("ext/a/b.c"), std::nullopt);
    // Extension a counts as done although its name was contested and nothing moved. The list comes
    // out sorted, with a ahead of the a.b that was recorded first.
    EXPECT_EQ(done(), (std::vector<std::string>{"a", "a.b"}));
}

TEST_F(ExtensionSecretsTest, SecretOptionValuesReadTheCurrentAccounts) {
    store->putItem("Velmo", "vault", R"({"ext\/a\\\/b\/key":"K","ext\/a\\\/b\/pw":"P"})");
    vault = makeVault();
    auto package = packageWithSecrets("a/b", {"key", "missing"});
    // An option without a stored secret is left out instead of appearing with an empty text, and
    // the password option is ignored even though its account holds "P". The keys of the map are
    // option names, not accounts.
    EXPECT_EQ(vault->secretOptionValues(package), (std::map<std::string, std::string>{{"key", "K"}}));

    auto failedStore = std::make_shared<SimVaultStore>();
    failedStore->failReading("Velmo", "vault");
    KeychainVault failed(failedStore, log);
    // An unreadable vault gives the same empty map as an extension without stored secrets, so the
    // map alone does not tell the two apart.
    EXPECT_TRUE(failed.secretOptionValues(package).empty());
}

} // namespace

} // namespace velmo
