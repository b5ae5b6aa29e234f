#pragma once

// Every secret of the program lives in one keychain item, the vault: a JSON object from account
// name to secret. The vault is read once per run, on first use; reads are answered from memory,
// and changes are written back as a whole by `flush` (debounced by KeychainVaultFlusher). The first
// time the vault item is missing, the per-secret items of earlier versions (services "Zub" and
// "Velmo") are collected into it and deleted.
//
// Once the keychain could not be read or its item not understood, the vault is `failed` for the
// rest of the run: reads give nothing, writes are refused and logged, and nothing is ever written
// over an item it did not understand. There is no other place a secret could go instead.
//
// The items are UTF-8 texts only, the one thing the vault item can hold: a secret or an account
// that is not is refused where it would come in, so one bad entry never keeps the others from
// being written.
//
// Safe from any thread: state_, items_, dirty_ and every call into the store are guarded by lock_.
// Under the lock the vault calls only the store and the log, and neither calls back.

#include "Base/Defaults.h"
#include "Base/Mutex.h"
#include "Base/ProcessWide.h"
#include "Base/VelmoLog.h"
#include "Extension/ExtensionPackage.h"
#include "Platform/VaultStore.h"
#include "Settings/SecretAccounts.h"

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace velmo {

using KeychainCopy = Platform::KeychainCopy;

class KeychainVault {
public:
    static constexpr const char* service = Platform::VaultItem::service;
    static constexpr const char* vaultAccount = Platform::VaultItem::account;
    // The service of the per-secret items of the product's earlier name.
    static constexpr const char* legacyService = "Zub";
    // The extensions whose secrets have been moved to the current account names (a list of
    // identifiers in the user defaults).
    static constexpr const char* extensionSecretsMovedKey = "velmo.keychain.extensionSecretsMigratedIDs";

    enum class State {
        unloaded, // nothing read yet
        ready,    // read or created; reads and writes work
        failed,   // could not be read or understood; nothing touches the keychain again this run
    };
    using Items = std::map<std::string, std::string>;

    struct MoveResult {
        bool ok = false;
        std::size_t moved = 0;
        friend bool operator==(const MoveResult&, const MoveResult&) = default;
    };

    explicit KeychainVault(std::shared_ptr<Platform::VaultStore> store, VelmoLog& log = VelmoLog::shared());
    KeychainVault(const KeychainVault&) = delete;
    KeychainVault& operator=(const KeychainVault&) = delete;

    // The item's text: one compact JSON object, keys in ascending order, "/" written as "\/".
    // Nothing when an account or a secret is not UTF-8 text, which no JSON text can hold as it is.
    static std::optional<std::string> encode(const Items& items);
    // Nothing for anything but a JSON object whose values are all texts.
    static std::optional<Items> decode(std::string_view text);

    // Loads now when nothing was read yet.
    void preload() EXCLUDES(lock_);
    // The secret, or nothing when absent or when the vault is not ready.
    std::optional<std::string> read(const std::string& account) EXCLUDES(lock_);
    // `found`, `notFound` when ready without the account, `error` when not ready.
    KeychainCopy lookup(const std::string& account) EXCLUDES(lock_);
    // Stores the value, or removes the account for an empty value. True when the vault is ready
    // (also when nothing changed); only then should the caller request a flush. A value or an
    // account that is not UTF-8 text is refused: false, and nothing changes.
    bool write(const std::string& value, const std::string& account) EXCLUDES(lock_);
    // Removes every account whose name begins with `prefix` (all secrets of one extension, also
    // those its configuration no longer names). True when the vault is ready; only then should
    // the caller request a flush. An empty prefix removes nothing.
    bool removeAccounts(std::string_view prefix) EXCLUDES(lock_);
    // Writes the items to the keychain when they changed. False when not ready (a vault that was
    // never loaded included: a flush does not load), when the items cannot be encoded or when the
    // keychain refuses; the changes then stay pending for the next flush.
    bool flush() EXCLUDES(lock_);
    // What a user's Return in a secret field does: `write`, then `flush` at once, so that the
    // answer says whether the keychain now holds the change. False when either refused; a refused
    // flush leaves the change pending, as `flush` does.
    bool writeNow(const std::string& value, const std::string& account) EXCLUDES(lock_);
    // Loads when nothing was read yet; whether the vault can keep secrets this run (false when no
    // keyring answered or it refused).
    bool usable() EXCLUDES(lock_);
    bool hasPendingWrite() const EXCLUDES(lock_);
    // Renames accounts in order, skipping a move whose source is empty, whose target already holds
    // a value or is not UTF-8 text. Not ok (nothing moved) when the vault is not ready.
    MoveResult move(const std::vector<SecretAccounts::Move>& moves) EXCLUDES(lock_);
    State state() const EXCLUDES(lock_);

    // Accounts that belong to the program and are never moved: "chatgpt.tokens" and "vault".
    static const std::set<std::string>& reservedAccounts();

    // Moves the secrets of each listed extension from the older account names to the current ones,
    // once per extension identifier: an extension not yet done gets its move the first time it is
    // listed while the vault is usable, and is then recorded under extensionSecretsMovedKey in
    // `defaults`. The plan is made over the whole list, so an old name that two listed pairs claim
    // is never moved. Calls `requestFlush` when something moved.
    void migrateExtensionSecrets(const std::vector<ExtensionPackage>& packages, DefaultsStore& defaults,
                                 const std::function<void()>& requestFlush) EXCLUDES(lock_);
    // The stored secrets of the package's secret options, by option identifier; options without
    // a secret (or every option, when the vault is not usable) are absent.
    std::map<std::string, std::string> secretOptionValues(const ExtensionPackage& package) EXCLUDES(lock_);

    // The program's vault, made on first use over the store in `sharedStore()` at that moment.
    // Without one it runs over a store that cannot be reached, and so stays `failed`.
    static KeychainVault& shared();
    // The store of the program's vault; nothing by default. The application puts its store in
    // place at start, before anything uses `shared()`, for as long as it runs.
    static ProcessWide<std::shared_ptr<Platform::VaultStore>>& sharedStore();
    // Asks the program's flusher for a write of the shared vault 0.3 s after the last request.
    static void requestFlush();
    // At termination: drops the pending debounced flush (waiting for one that is running) and
    // writes the shared vault now, on the calling thread. Gives the flush's answer.
    static bool flushAtTermination();

private:
    void loadIfNeeded() REQUIRES(lock_);
    void collectLegacyItems() REQUIRES(lock_);
    void log(std::string_view message);

    const std::shared_ptr<Platform::VaultStore> store_;
    VelmoLog& log_;
    mutable Mutex lock_;
    State state_ GUARDED_BY(lock_) = State::unloaded;
    Items items_ GUARDED_BY(lock_);
    bool dirty_ GUARDED_BY(lock_) = false;
};

} // namespace velmo
