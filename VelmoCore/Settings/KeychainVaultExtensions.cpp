// The vault's work for extensions: moving their secrets to the current account names and reading
// one extension's secrets for a run.

#include "Settings/KeychainVault.h"
#include "Settings/OptionResolver.h"

#include <algorithm>

namespace velmo {

const std::set<std::string>& KeychainVault::reservedAccounts() {
    static const std::set<std::string> accounts{"chatgpt.tokens", vaultAccount};
    return accounts;
}

void KeychainVault::migrateExtensionSecrets(const std::vector<ExtensionPackage>& packages,
                                            DefaultsStore& defaults,
                                            const std::function<void()>& requestFlush) {
    auto recorded = defaults.stringList(extensionSecretsMovedKey).value_or(std::vector<std::string>{});
    std::set<std::string> done(recorded.begin(), recorded.end());

    std::vector<SecretAccounts::Entry> entries;
    std::vector<std::string> newlyDone;
    std::set<std::string> targetsOfNew; // current accounts of the extensions not done yet
    for (const auto& package : packages) {
        SecretAccounts::Entry entry{package.identifier, {}};
        for (const auto& option : package.options) {
            if (option.kind == ExtensionOption::Kind::secret)
                entry.secretOptions.push_back(option.identifier);
        }
        if (!done.count(package.identifier)) {
            if (std::find(newlyDone.begin(), newlyDone.end(), package.identifier) == newlyDone.end()) {
                newlyDone.push_back(package.identifier);
            }
            for (const auto& option : entry.secretOptions)
                targetsOfNew.insert(OptionResolver::keychainAccount(package.identifier, option));
        }
        entries.push_back(std::move(entry));
    }
    if (newlyDone.empty()) return;

    // Claims are counted over every listed extension, done or not, so that a name two of them
    // could own is left alone; only the moves of extensions not done yet are carried out.
    std::vector<SecretAccounts::Move> plan;
    for (auto& step : SecretAccounts::migrationPlan(entries, reservedAccounts())) {
        if (targetsOfNew.count(step.to)) plan.push_back(std::move(step));
    }
    auto result = move(plan);
    if (!result.ok) return; // not usable this run: the next applied list tries again

    recorded.insert(recorded.end(), newlyDone.begin(), newlyDone.end());
    std::sort(recorded.begin(), recorded.end());
    JSONValue::Array list(recorded.begin(), recorded.end());
    if (auto stored = defaults.set(extensionSecretsMovedKey, JSONValue(std::move(list))); !stored) {
        // The moves stand; a later try finds their old accounts empty and moves nothing twice.
        log("확장 secret 이전 기록을 저장하지 못했습니다: " + stored.error().description);
    }
    if (result.moved > 0) {
        requestFlush();
        log("확장 secret 키체인 계정 " + std::to_string(result.moved) + "개를 새 이름으로 옮겼습니다");
    }
}

std::map<std::string, std::string> KeychainVault::secretOptionValues(const ExtensionPackage& package) {
    std::map<std::string, std::string> secrets;
    for (const auto& option : package.options) {
        if (option.kind != ExtensionOption::Kind::secret) continue;
        if (auto secret = read(OptionResolver::keychainAccount(package.identifier, option.identifier))) {
            secrets.insert_or_assign(option.identifier, std::move(*secret));
        }
    }
    return secrets;
}

} // namespace velmo
