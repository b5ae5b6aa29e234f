#pragma once

// Where the keychain vault keeps its one item, and the per-secret items of earlier versions that it
// collects into that item once. A store knows nothing of the vault's contents: it reads and writes
// texts under a service and an account, and remembers whether the collection has been done.

#include <optional>
#include <string>
#include <vector>

namespace velmo {

namespace Platform {

// The answer of reading one item.
struct KeychainCopy {
    enum class Kind {
        found,    // the item exists and `text` holds its data
        notFound, // there is no such item
        error,    // the store refused or failed, or the item's data is not UTF-8 text
    };
    Kind kind = Kind::notFound;
    std::string text; // only for `found`

    static KeychainCopy found(std::string text) { return {Kind::found, std::move(text)}; }
    static KeychainCopy notFound() { return {Kind::notFound, {}}; }
    static KeychainCopy error() { return {Kind::error, {}}; }
    friend bool operator==(const KeychainCopy&, const KeychainCopy&) = default;
};

// The vault item's own service and account.
namespace VaultItem {
inline constexpr const char* service = "Velmo";
inline constexpr const char* account = "vault";
} // namespace VaultItem

// Implementations say their thread rule; the vault calls one only under its own lock.
class VaultStore {
public:
    virtual ~VaultStore() = default;

    // The vault item (VaultItem::service, VaultItem::account) as UTF-8 text.
    virtual KeychainCopy readVault() = 0;
    // Stores the text as the vault item, creating it when absent. True on success.
    virtual bool writeVault(const std::string& text) = 0;
    // The account names of every item of the service, in the store's order: empty when there are
    // none, nothing when the listing failed.
    virtual std::optional<std::vector<std::string>> accounts(const std::string& service) = 0;
    virtual KeychainCopy readItem(const std::string& service, const std::string& account) = 0;
    // Deletes one item; a failure is only logged by the store.
    virtual void deleteItem(const std::string& service, const std::string& account) = 0;
    // Whether the per-secret items have been collected into the vault item.
    virtual bool migrated() const = 0;
    virtual void setMigrated(bool migrated) = 0;
};

} // namespace Platform

} // namespace velmo
