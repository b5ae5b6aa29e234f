/*
 * Holds the secrets in one in-memory map that the first call needing them fills from the store,
 * and that goes back to the store as a single JSON text. Loading either decodes the vault item or,
 * when there is none, gathers the older per-secret items, and it ends in `ready` or `failed`.
 * Writes, removals and renames change only the map and set dirty_; `flush` encodes the whole map
 * and clears dirty_ once the store has accepted it. Public instance methods take lock_ themselves,
 * so the private loaders, which run under it, must not call them.
 */
#include "Settings/KeychainVault.h"

#include "Base/JSON.h"
#include "Base/Text.h"

#include <utility>

namespace velmo {

namespace {

constexpr std::string_view logSource = "keychain";

} // namespace

// Reads nothing yet. `store` must not be null, since it is used without a check, and `log` is kept
// by reference, so it must outlive the vault.
KeychainVault::KeychainVault(std::shared_ptr<Platform::VaultStore> store, VelmoLog& log)
    : store_(std::move(store)), log_(log) {}

void KeychainVault::log(std::string_view message) {
    log_.write(message, logSource);
}

// Items {"b/c": "x", "a": "y"} become {"a":"y","b\/c":"x"}. One bad entry fails the whole
// encoding, so a caller never gets a text that lacks some of the secrets.
std::optional<std::string> KeychainVault::encode(const Items& items) {
    JSONValue::Object object;
    for (const auto& [account, secret] : items) {
        // The writer would put U+FFFD in place of broken bytes: the stored secret would silently
        // differ from the one handed in.
        if (!Text::isValidUTF8(account) || !Text::isValidUTF8(secret)) return std::nullopt;
        object.emplace(account, JSONValue(secret));
    }
    JSON::WriteOptions options;
    options.sortedKeys = true;
    options.escapeSlashes = true;
    return JSON::write(JSONValue(std::move(object)), options);
}

// All or nothing: {"a":"x","b":1} gives nothing rather than just "a", because the next flush would
// write the shortened map over the item and lose "b". An empty object is valid and gives an empty
// map.
std::optional<KeychainVault::Items> KeychainVault::decode(std::string_view text) {
    auto parsed = JSON::read(text);
    if (!parsed) return std::nullopt;
    const auto* object = parsed->objectPayload();
    if (!object) return std::nullopt;
    Items items;
    for (const auto& [account, value] : *object) {
        const auto* secret = value.stringPayload();
        if (!secret) return std::nullopt;
        items.emplace(account, *secret);
    }
    return items;
}

void KeychainVault::loadIfNeeded() {
    // The keychain is asked once per run, whatever it answered: a refusal is not asked again.
    if (state_ != State::unloaded) return;
    // `error` and `notFound` must stay apart: a refusal taken for a missing item would start the
    // collection and could end in a write over a vault that exists.
    auto copy = store_->readVault();
    switch (copy.kind) {
    case KeychainCopy::Kind::found:
        if (auto decoded = decode(copy.text)) {
            items_ = std::move(*decoded);
            state_ = State::ready;
            // Catches up when an earlier run wrote the vault but ended before setting the mark.
            // With the mark set, a vault item that goes missing later does not start the
            // collection again.
            if (!store_->migrated()) store_->setMigrated(true);
        } else {
            log("금고 내용을 해석하지 못했습니다 — 덮어쓰지 않습니다");
            state_ = State::failed;
        }
        break;
    case KeychainCopy::Kind::error:
        log("금고 읽기 실패(거부 또는 오류) — 이번 실행에는 다시 묻지 않습니다");
        state_ = State::failed;
        break;
    case KeychainCopy::Kind::notFound:
        collectLegacyItems();
        break;
    }
}

// Gathers everything first, writes the vault second and deletes last. Each path out of here leaves
// state_ at `ready` or `failed`, which is what keeps `loadIfNeeded` from running twice.
void KeychainVault::collectLegacyItems() {
    if (store_->migrated()) {
        // Collected before: the vault item appears with the first flush after a write.
        state_ = State::ready;
        return;
    }
    Items found;
    std::vector<std::pair<std::string, std::string>> toRemove;
    bool allRead = true;
    for (const std::string itemService : {legacyService, service}) {
        auto names = store_->accounts(itemService);
        if (!names) {
            log("키체인 항목 열거 실패 — 이번 실행에는 쓰지 않습니다");
            state_ = State::failed;
            return;
        }
        for (const auto& account : *names) {
            // The vault item sits under the same service as the newer per-secret items. Taken for
            // one of them, it would become a secret inside itself and be deleted in the loop
            // below.
            if (itemService == service && account == vaultAccount) continue;
            auto copy = store_->readItem(itemService, account);
            // An item the vault could not hold counts as unreadable, as the store's own
            // answer for data that is no text does.
            if (copy.kind == KeychainCopy::Kind::found &&
                (!Text::isValidUTF8(account) || !Text::isValidUTF8(copy.text)))
                copy = KeychainCopy::error();
            switch (copy.kind) {
            case KeychainCopy::Kind::found:
                // The newer service comes second and wins for the same account.
                found.insert_or_assign(account, std::move(copy.text));
                // Both copies of an account are listed for deletion: "a" under both services gives
                // one entry in `found` but two here, and the closing log line counts 2.
                toRemove.emplace_back(itemService, account);
                break;
            // Gone between the listing and the read: there is nothing to move, and the collection
            // still counts as complete.
            case KeychainCopy::Kind::notFound:
                break;
            case KeychainCopy::Kind::error:
                allRead = false;
                break;
            }
        }
    }
    if (!allRead) {
        // Moving only part would delete the rest's chance to be collected together next time.
        log("키체인 항목 일부를 읽지 못해 이번에는 옮기지 않습니다");
        state_ = State::failed;
        return;
    }

    items_ = std::move(found);
    state_ = State::ready;
    if (items_.empty()) {
        // Nothing to collect, so no vault item is written; the mark alone spares later starts the
        // listing.
        store_->setMigrated(true);
        return;
    }
    auto text = encode(items_);
    if (!text) {
        log("금고 내용을 JSON으로 만들지 못해 키체인에 쓰지 않습니다");
        return;
    }
    if (!store_->writeVault(*text)) {
        // The old items stay and are collected again at the next start.
        log("금고 저장 실패");
        return;
    }
    // The keychain now holds exactly what items_ holds. Only from here on may the old items go, so
    // each secret stays stored in at least one place throughout.
    dirty_ = false;
    for (const auto& [itemService, account] : toRemove)
        store_->deleteItem(itemService, account);
    store_->setMigrated(true);
    log("키체인 " + std::to_string(toRemove.size()) + "개 항목을 금고 하나로 옮겼습니다");
}

void KeychainVault::preload() {
    MutexLock guard(lock_);
    loadIfNeeded();
}

// Absent and not ready look the same here; `lookup` tells them apart. The result is a copy, so it
// stays valid after the lock is released.
std::optional<std::string> KeychainVault::read(const std::string& account) {
    MutexLock guard(lock_);
    loadIfNeeded();
    if (state_ != State::ready) return std::nullopt;
    auto found = items_.find(account);
    if (found == items_.end()) return std::nullopt;
    return found->second;
}

KeychainCopy KeychainVault::lookup(const std::string& account) {
    MutexLock guard(lock_);
    loadIfNeeded();
    if (state_ != State::ready) return KeychainCopy::error();
    auto found = items_.find(account);
    if (found == items_.end()) return KeychainCopy::notFound();
    return KeychainCopy::found(found->second);
}

// True means the map holds the change, not that the keychain does. Writing the value an account
// already has leaves dirty_ alone, so it causes no keychain write.
bool KeychainVault::write(const std::string& value, const std::string& account) {
    MutexLock guard(lock_);
    loadIfNeeded();
    if (state_ != State::ready) {
        log("금고를 읽지 못한 상태라 키체인에 쓰지 않습니다");
        return false;
    }
    if (!Text::isValidUTF8(value) || !Text::isValidUTF8(account)) {
        log("UTF-8 텍스트가 아닌 비밀 값이나 계정은 금고에 넣지 않습니다");
        return false;
    }
    auto found = items_.find(account);
    if (value.empty()) {
        // An empty secret is never stored: it removes the account.
        if (found != items_.end()) {
            items_.erase(found);
            dirty_ = true;
        }
    } else if (found == items_.end()) {
        items_.emplace(account, value);
        dirty_ = true;
    } else if (found->second != value) {
        found->second = value;
        dirty_ = true;
    }
    return true;
}

bool KeychainVault::removeAccounts(std::string_view prefix) {
    MutexLock guard(lock_);
    loadIfNeeded();
    if (state_ != State::ready) {
        log("금고를 읽지 못한 상태라 키체인에 쓰지 않습니다");
        return false;
    }
    // Every name begins with the empty prefix, so going on would erase all the secrets.
    if (prefix.empty()) return true;
    // Accounts sharing a prefix are adjacent in the sorted items.
    auto first = items_.lower_bound(std::string(prefix));
    auto last = first;
    // With prefix "x.a." and accounts "x.a.k", "x.a.t" and "x.b.k", the range starts at the first
    // and stops at the third. A name shorter than the prefix yields a shorter `substr` and so
    // never matches.
    while (last != items_.end() && std::string_view(last->first).substr(0, prefix.size()) == prefix)
        ++last;
    if (first != last) {
        items_.erase(first, last);
        dirty_ = true;
    }
    return true;
}

bool KeychainVault::flush() {
    MutexLock guard(lock_);
    if (state_ != State::ready) return false;
    if (!dirty_) return true;
    auto text = encode(items_);
    if (!text) {
        // Writing anything else (an empty object) would erase every secret in the keychain; the
        // changes stay pending instead.
        log("금고 내용을 JSON으로 만들지 못해 키체인에 쓰지 않습니다");
        return false;
    }
    if (!store_->writeVault(*text)) {
        log("금고 저장 실패");
        return false;
    }
    // The lock is held from encoding to here, so no change can slip in between and be marked as
    // written without being in the text.
    dirty_ = false;
    return true;
}

bool KeychainVault::writeNow(const std::string& value, const std::string& account) {
    // The two calls lock separately, so another thread's change may come between them and is then
    // written along. A refused `write` skips the flush.
    return write(value, account) && flush();
}

bool KeychainVault::usable() {
    MutexLock guard(lock_);
    loadIfNeeded();
    return state_ == State::ready;
}

bool KeychainVault::hasPendingWrite() const {
    MutexLock guard(lock_);
    return dirty_;
}

// Each step sees the result of the ones before. With only "a" stored, a→b, b→c ends at "c" and
// counts 2; with "a" and "b" stored, the first step is skipped because "b" is taken, the second
// moves "b" to "c", and the count is 1.
KeychainVault::MoveResult KeychainVault::move(const std::vector<SecretAccounts::Move>& moves) {
    MutexLock guard(lock_);
    loadIfNeeded();
    if (state_ != State::ready) return {};
    std::size_t count = 0;
    for (const auto& step : moves) {
        if (step.from == step.to) continue;
        auto source = items_.find(step.from);
        if (source == items_.end() || items_.count(step.to) || !Text::isValidUTF8(step.to)) continue;
        // Inserting into a std::map leaves its iterators valid, so `source` can still be erased
        // afterwards.
        items_.emplace(step.to, std::move(source->second));
        items_.erase(source);
        ++count;
    }
    if (count > 0) dirty_ = true;
    // Ok even when nothing moved: `migrateExtensionSecrets` then records its extensions as done,
    // whereas a vault that is not ready makes it try again later.
    return {true, count};
}

// Does not load, so `unloaded` is a possible answer, unlike with `usable`, which settles the state
// first.
KeychainVault::State KeychainVault::state() const {
    MutexLock guard(lock_);
    return state_;
}

} // namespace velmo
