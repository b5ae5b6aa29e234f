#pragma once

// The values of an extension's options as each consumer needs them, from three sources: what the
// user stored in the settings, the default the option declares, and for secret options the keychain
// vault. Pure functions, safe from any thread.

#include "Extension/ExtensionOption.h"
#include "Extension/OptionValue.h"

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace velmo {

namespace OptionResolver {

// One extension's stored values, by option identifier.
using StoredValues = std::map<std::string, OptionValue>;
// One extension's secrets from the vault, by option identifier.
using Secrets = std::map<std::string, std::string>;

// What the settings page shows: the stored value, else the declared default, else true for a
// switch, the first choice of a list that offers no empty choice, or the empty text.
OptionValue currentValue(const ExtensionOption& option, const StoredValues& stored);

// Texts for scripts and requirement checks: switches as "1" or "0", secrets from `secrets` (empty
// when missing); password and heading options have no entry. A later option with the same
// identifier replaces an earlier one.
std::map<std::string, std::string> resolve(const std::vector<ExtensionOption>& options,
                                           const StoredValues& stored, const Secrets& secrets);

// Typed values for extension JavaScript: switches as flags (a stored text counts as true only
// when it is "1"), everything else as text; secrets only when `includeSecrets`.
std::map<std::string, OptionValue> typedValues(const std::vector<ExtensionOption>& options,
                                               const StoredValues& stored, const Secrets& secrets,
                                               bool includeSecrets);

// The vault account of a secret option: "ext/", the escaped extension identifier, "/", the escaped
// option identifier (SecretAccounts::escape).
std::string keychainAccount(std::string_view extension, std::string_view option);

} // namespace OptionResolver

} // namespace velmo
