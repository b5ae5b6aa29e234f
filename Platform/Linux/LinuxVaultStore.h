#pragma once

// The vault's store over the desktop's Secret Service (D-Bus, through libsecret): each item carries
// the attributes "service" and "account", as keychain items do. The collection flag lives in the
// user defaults under "velmo.keychain.vaultMigrated". Without a reachable Secret Service every
// read answers `error` and every write fails, so the vault fails for the run: secrets are never
// kept anywhere else.
//
// Safe from any thread: libsecret's blocking calls run on a main context of their own, and the
// store keeps no state besides its references.

#include "Base/Defaults.h"
#include "Base/VelmoLog.h"
#include "Platform/VaultStore.h"

namespace velmo {

namespace Platform {

class LinuxVaultStore : public VaultStore {
public:
    static constexpr const char* migratedKey = "velmo.keychain.vaultMigrated";

    explicit LinuxVaultStore(DefaultsStore& defaults, VelmoLog& log = VelmoLog::shared());

    KeychainCopy readVault() override;
    bool writeVault(const std::string& text) override;
    std::optional<std::vector<std::string>> accounts(const std::string& service) override;
    KeychainCopy readItem(const std::string& service, const std::string& account) override;
    void deleteItem(const std::string& service, const std::string& account) override;
    bool migrated() const override;
    void setMigrated(bool migrated) override;

private:
    DefaultsStore& defaults_;
    VelmoLog& log_;
};

} // namespace Platform

} // namespace velmo
