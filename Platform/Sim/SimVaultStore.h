#pragma once

// An in-memory keychain for the vault's tests: items by service and account, scriptable failures,
// and a record of every write and deletion so a test can tell whether the keychain was touched.
// Safe from any thread; every field is guarded by lock_.

#include "Base/Mutex.h"
#include "Platform/VaultStore.h"

#include <map>
#include <set>
#include <utility>

namespace velmo {

namespace Platform {

class SimVaultStore : public VaultStore {
public:
    using Key = std::pair<std::string, std::string>; // service, account

    KeychainCopy readVault() override;
    bool writeVault(const std::string& text) override;
    std::optional<std::vector<std::string>> accounts(const std::string& service) override;
    KeychainCopy readItem(const std::string& service, const std::string& account) override;
    void deleteItem(const std::string& service, const std::string& account) override;
    bool migrated() const override;
    void setMigrated(bool migrated) override;

    // Puts an item in place without counting it as a write. Accounts list in the order their items
    // were first put.
    void putItem(const std::string& service, const std::string& account, std::string text);
    std::optional<std::string> item(const std::string& service, const std::string& account) const;
    std::optional<std::string> vaultText() const;

    // Reading this item answers `error` (a refused or unreadable item).
    void failReading(const std::string& service, const std::string& account);
    // Listing the service answers nothing.
    void failListing(const std::string& service);
    void setWritesFail(bool fail);

    int vaultWrites() const; // successful writes of the vault item
    int vaultReads() const;  // reads of the vault item, successful or not
    std::vector<Key> deletions() const;

private:
    mutable Mutex lock_;
    std::map<Key, std::string> items_ GUARDED_BY(lock_);
    std::vector<Key> order_ GUARDED_BY(lock_);
    std::set<Key> unreadable_ GUARDED_BY(lock_);
    std::set<std::string> unlistable_ GUARDED_BY(lock_);
    bool writesFail_ GUARDED_BY(lock_) = false;
    bool migrated_ GUARDED_BY(lock_) = false;
    int vaultWrites_ GUARDED_BY(lock_) = 0;
    int vaultReads_ GUARDED_BY(lock_) = 0;
    std::vector<Key> deletions_ GUARDED_BY(lock_);
};

} // namespace Platform

} // namespace velmo
