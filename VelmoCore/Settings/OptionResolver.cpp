/*
 * Works out one value per option by a fixed fallback chain and hands it out in three shapes: raw
 * for display, text for scripts, typed for JavaScript. Display and both maps go through
 * plainValue, so a rule changed there changes all of them together. Secrets take a separate path
 * through secretOf and never fall back to the declared default. The account name built at the end
 * is the one SecretAccounts moves older vault entries to.
 */
#include "Settings/OptionResolver.h"

#include "Settings/SecretAccounts.h"

namespace velmo {

namespace OptionResolver {

namespace {

using Kind = ExtensionOption::Kind;

// The first source that has a value wins, and a stored value is returned as it is, even if its
// type doesn't match the option's kind. A boolean option with neither a stored value nor a default
// therefore comes out as true, not false.
OptionValue plainValue(const ExtensionOption& option, const StoredValues& stored) {
    if (auto found = stored.find(option.identifier); found != stored.end()) return found->second;
    if (option.defaultValue) return *option.defaultValue;
    if (option.kind == Kind::boolean) return OptionValue::boolean(true);
    // A list falls back to its first choice only if it may not be left empty and has a choice at
    // all; the second test also keeps front() off an empty vector. With choices "a" and "b" the
    // result is "a", or "" when allowNone is set.
    if (option.kind == Kind::multiple && !option.allowNone && !option.values.empty()) {
        return OptionValue::string(option.values.front());
    }
    return OptionValue::string("");
}

// A missing secret becomes an empty text, so callers can't tell it from a secret stored as empty.
std::string secretOf(const ExtensionOption& option, const Secrets& secrets) {
    auto found = secrets.find(option.identifier);
    return found == secrets.end() ? std::string() : found->second;
}

} // namespace

OptionValue currentValue(const ExtensionOption& option, const StoredValues& stored) {
    return plainValue(option, stored);
}

std::map<std::string, std::string> resolve(const std::vector<ExtensionOption>& options,
                                           const StoredValues& stored, const Secrets& secrets) {
    std::map<std::string, std::string> values;
    for (const auto& option : options) {
        // The switch names every kind handled here and has no default branch, so a compiler can
        // warn when a new kind is added without a decision.
        switch (option.kind) {
        case Kind::password:
        case Kind::heading:
            break;
        case Kind::secret:
            values.insert_or_assign(option.identifier, secretOf(option, secrets));
            break;
        case Kind::string:
        case Kind::boolean:
        case Kind::multiple:
            values.insert_or_assign(option.identifier, plainValue(option, stored).scriptString());
            break;
        }
    }
    return values;
}

std::map<std::string, OptionValue> typedValues(const std::vector<ExtensionOption>& options,
                                               const StoredValues& stored, const Secrets& secrets,
                                               bool includeSecrets) {
    std::map<std::string, OptionValue> values;
    for (const auto& option : options) {
        switch (option.kind) {
        case Kind::password:
        case Kind::heading:
            break;
        case Kind::secret:
            if (includeSecrets) {
                values.insert_or_assign(option.identifier, OptionValue::string(secretOf(option, secrets)));
            }
            break;
        case Kind::boolean: {
            OptionValue plain = plainValue(option, stored);
            // The stored value may be a text even for a switch, because plainValue doesn't convert
            // it. A flag is taken directly; otherwise "1" gives true, while "0", "true" and ""
            // give false.
            bool flag = plain.boolPayload() ? *plain.boolPayload() : *plain.stringPayload() == "1";
            values.insert_or_assign(option.identifier, OptionValue::boolean(flag));
            break;
        }
        case Kind::string:
        case Kind::multiple:
            values.insert_or_assign(option.identifier,
                                    OptionValue::string(plainValue(option, stored).scriptString()));
            break;
        }
    }
    return values;
}

// Escaping both parts keeps the middle slash unambiguous: extension a/b with option c gives
// ext/a\/b/c, while extension a with option b/c gives ext/a/b\/c.
std::string keychainAccount(std::string_view extension, std::string_view option) {
    std::string account(SecretAccounts::prefix);
    account += SecretAccounts::escape(extension);
    account += '/';
    account += SecretAccounts::escape(option);
    return account;
}

} // namespace OptionResolver

} // namespace velmo
