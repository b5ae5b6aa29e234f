#include "Platform/Linux/LinuxVaultStore.h"

#include "Base/Text.h"
#include "Platform/Linux/SecretItemSchema.h"

#include <memory>

namespace velmo {

namespace Platform {

namespace {

constexpr std::string_view logSource = "keychain";

struct HashTableRelease {
    void operator()(GHashTable* table) const { g_hash_table_unref(table); }
};
struct ErrorRelease {
    void operator()(GError* error) const { g_error_free(error); }
};
struct ValueRelease {
    void operator()(SecretValue* value) const { secret_value_unref(value); }
};
struct ItemListRelease {
    void operator()(GList* list) const { g_list_free_full(list, g_object_unref); }
};
using Attributes = std::unique_ptr<GHashTable, HashTableRelease>;
using Error = std::unique_ptr<GError, ErrorRelease>;
using Value = std::unique_ptr<SecretValue, ValueRelease>;
using ItemList = std::unique_ptr<GList, ItemListRelease>;

Attributes attributesOf(const std::string& service) {
    return Attributes(secret_attributes_build(&secretItemSchema(), "service", service.c_str(), nullptr));
}

Attributes attributesOf(const std::string& service, const std::string& account) {
    return Attributes(secret_attributes_build(&secretItemSchema(), "service", service.c_str(), "account",
                                              account.c_str(), nullptr));
}

// The first item of a service and account, unlocked when the service can unlock it (it may ask the
// user); nothing when there is none. False when the search failed.
bool findItem(const std::string& service, const std::string& account, bool loadSecret, ItemList& found) {
    auto attributes = attributesOf(service, account);
    int flags = SECRET_SEARCH_UNLOCK | (loadSecret ? SECRET_SEARCH_LOAD_SECRETS : 0);
    GError* rawError = nullptr;
    found.reset(secret_service_search_sync(nullptr, &secretItemSchema(), attributes.get(),
                                           static_cast<SecretSearchFlags>(flags), nullptr, &rawError));
    Error error(rawError);
    return !error;
}

Value textValue(const std::string& text) {
    return Value(secret_value_new(text.data(), static_cast<gssize>(text.size()), "text/plain"));
}

} // namespace

LinuxVaultStore::LinuxVaultStore(DefaultsStore& defaults, VelmoLog& log) : defaults_(defaults), log_(log) {}

KeychainCopy LinuxVaultStore::readVault() {
    return readItem(VaultItem::service, VaultItem::account);
}

KeychainCopy LinuxVaultStore::readItem(const std::string& service, const std::string& account) {
    ItemList items;
    if (!findItem(service, account, true, items)) return KeychainCopy::error();
    if (!items) return KeychainCopy::notFound();
    auto* item = static_cast<SecretItem*>(items->data);
    // Still locked: the user refused to unlock it, which is a refusal, not an absence.
    if (secret_item_get_locked(item)) return KeychainCopy::error();
    Value value(secret_item_get_secret(item));
    if (!value) return KeychainCopy::error();
    gsize length = 0;
    const gchar* bytes = secret_value_get(value.get(), &length);
    if (!bytes) return KeychainCopy::error();
    std::string text(bytes, length);
    if (!Text::isValidUTF8(text)) return KeychainCopy::error();
    return KeychainCopy::found(std::move(text));
}

bool LinuxVaultStore::writeVault(const std::string& text) {
    ItemList items;
    if (!findItem(VaultItem::service, VaultItem::account, false, items)) return false;
    auto value = textValue(text);
    GError* rawError = nullptr;
    bool stored = false;
    if (items) {
        auto* item = static_cast<SecretItem*>(items->data);
        if (secret_item_get_locked(item)) return false;
        stored = secret_item_set_secret_sync(item, value.get(), nullptr, &rawError);
    } else {
        // The label is what keyring managers show; the service name says whose item it is.
        auto attributes = attributesOf(VaultItem::service, VaultItem::account);
        stored = secret_service_store_sync(nullptr, &secretItemSchema(), attributes.get(),
                                           SECRET_COLLECTION_DEFAULT, VaultItem::service, value.get(),
                                           nullptr, &rawError);
    }
    Error error(rawError);
    return stored && !error;
}

std::optional<std::vector<std::string>> LinuxVaultStore::accounts(const std::string& service) {
    auto attributes = attributesOf(service);
    GError* rawError = nullptr;
    // Attributes are readable without unlocking, so listing never asks the user.
    ItemList items(secret_service_search_sync(nullptr, &secretItemSchema(), attributes.get(),
                                              SECRET_SEARCH_ALL, nullptr, &rawError));
    Error error(rawError);
    if (error) return std::nullopt;
    std::vector<std::string> names;
    for (GList* entry = items.get(); entry; entry = entry->next) {
        Attributes itemAttributes(secret_item_get_attributes(static_cast<SecretItem*>(entry->data)));
        if (!itemAttributes) continue;
        if (auto* account = static_cast<const char*>(g_hash_table_lookup(itemAttributes.get(), "account"))) {
            names.emplace_back(account);
        }
    }
    return names;
}

void LinuxVaultStore::deleteItem(const std::string& service, const std::string& account) {
    auto attributes = attributesOf(service, account);
    GError* rawError = nullptr;
    // False without an error: there was nothing to delete, which is fine.
    secret_service_clear_sync(nullptr, &secretItemSchema(), attributes.get(), nullptr, &rawError);
    Error error(rawError);
    if (error) {
        log_.write("옛 키체인 항목 삭제 실패(" + std::to_string(error->code) + ": " + error->message + ")",
                   logSource);
    }
}

bool LinuxVaultStore::migrated() const {
    return defaults_.flag(migratedKey);
}

void LinuxVaultStore::setMigrated(bool migrated) {
    if (auto stored = defaults_.set(migratedKey, JSONValue(migrated)); !stored) {
        // Harmless: the next start that finds the vault item sets it again.
        log_.write("금고 이전 표시를 저장하지 못했습니다: " + stored.error().description, logSource);
    }
}

} // namespace Platform

} // namespace velmo
