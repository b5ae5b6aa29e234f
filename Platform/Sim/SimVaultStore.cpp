/*
 * Keeps item texts in a map and their keys in a separate list, because the map sorts by key while
 * listings follow insertion. Methods that add or delete an item update both under one hold of the
 * lock, so the two stay in step. The vault item is an ordinary item under a fixed key, so putItem,
 * failReading and deleteItem work on it as well.
 */
#include "Platform/Sim/SimVaultStore.h"

#include <algorithm>

namespace velmo {

namespace Platform {

KeychainCopy SimVaultStore::readVault() {
    {
        // The guard's scope ends before readItem, which takes lock_ itself.
        MutexLock guard(lock_);
        ++vaultReads_;
    }
    return readItem(VaultItem::service, VaultItem::account);
}

bool SimVaultStore::writeVault(const std::string& text) {
    MutexLock guard(lock_);
    // A refused write leaves the old text in place and is not counted.
    if (writesFail_) return false;
    Key key{VaultItem::service, VaultItem::account};
    // Only a new key is appended: overwriting keeps the item's place, and no key is listed twice.
    if (!items_.count(key)) order_.push_back(key);
    items_[key] = text;
    ++vaultWrites_;
    return true;
}

std::optional<std::vector<std::string>> SimVaultStore::accounts(const std::string& service) {
    MutexLock guard(lock_);
    // A failed listing is told apart from a service without items, which gives an empty list.
    if (unlistable_.count(service)) return std::nullopt;
    std::vector<std::string> names;
    for (const auto& key : order_) {
        if (key.first == service) names.push_back(key.second);
    }
    return names;
}

KeychainCopy SimVaultStore::readItem(const std::string& service, const std::string& account) {
    MutexLock guard(lock_);
    Key key{service, account};
    // Checked before the lookup, so a key marked unreadable answers error even when no such item
    // exists.
    if (unreadable_.count(key)) return KeychainCopy::error();
    auto found = items_.find(key);
    if (found == items_.end()) return KeychainCopy::notFound();
    return KeychainCopy::found(found->second);
}

void SimVaultStore::deleteItem(const std::string& service, const std::string& account) {
    MutexLock guard(lock_);
    Key key{service, account};
    // Recorded before looking for the item, so deleting an absent one, or the same one twice,
    // still shows in the record.
    deletions_.push_back(key);
    items_.erase(key);
    // Dropping the key here means an item put again later is listed last.
    order_.erase(std::remove(order_.begin(), order_.end(), key), order_.end());
}

bool SimVaultStore::migrated() const {
    MutexLock guard(lock_);
    return migrated_;
}

void SimVaultStore::setMigrated(bool migrated) {
    MutexLock guard(lock_);
    migrated_ = migrated;
}

void SimVaultStore::putItem(const std::string& service, const std::string& account, std::string text) {
    MutexLock guard(lock_);
    Key key{service, account};
    if (!items_.count(key)) order_.push_back(key);
    items_[key] = std::move(text);
}

// Ignores unreadable_, so a test can still see the stored text of an item whose reading is set to
// fail.
std::optional<std::string> SimVaultStore::item(const std::string& service, const std::string& account) const {
    MutexLock guard(lock_);
    auto found = items_.find(Key{service, account});
    if (found == items_.end()) return std::nullopt;
    return found->second;
}

std::optional<std::string> SimVaultStore::vaultText() const {
    return item(VaultItem::service, VaultItem::account);
}

void SimVaultStore::failReading(const std::string& service, const std::string& account) {
    MutexLock guard(lock_);
    unreadable_.insert(Key{service, account});
}

void SimVaultStore::failListing(const std::string& service) {
    MutexLock guard(lock_);
    unlistable_.insert(service);
}

void SimVaultStore::setWritesFail(bool fail) {
    MutexLock guard(lock_);
    writesFail_ = fail;
}

int SimVaultStore::vaultWrites() const {
    MutexLock guard(lock_);
    return vaultWrites_;
}

int SimVaultStore::vaultReads() const {
    MutexLock guard(lock_);
    return vaultReads_;
}

std::vector<SimVaultStore::Key> SimVaultStore::deletions() const {
    MutexLock guard(lock_);
    return deletions_;
}

} // namespace Platform

} // namespace velmo
