#include "VelmoLogic/Controller/StoreSubmissions.h"

#include "Base/JSON.h"
#include "Settings/KeychainVault.h"

namespace velmo {

namespace StoreSubmissions {

namespace {

constexpr std::pair<StoreSubmissionRecord::ReviewStatus, const char*> statusNames[] = {
    {StoreSubmissionRecord::ReviewStatus::pending, "pending"},
    {StoreSubmissionRecord::ReviewStatus::published, "published"},
    {StoreSubmissionRecord::ReviewStatus::rejected, "rejected"},
};

std::optional<StoreSubmissionRecord> decodeRecord(const JSONValue& value) {
    if (!value.objectPayload()) return std::nullopt;
    auto text = [&](const char* name) -> const std::string* {
        const auto* member = value.member(name);
        return member ? member->stringPayload() : nullptr;
    };
    auto number = [&](const char* name) -> const double* {
        const auto* member = value.member(name);
        return member ? member->numberPayload() : nullptr;
    };
    const auto* id = text("id");
    const auto* kind = text("kind");
    const auto* submitted = number("submittedAt");
    const auto* status = text("status");
    if (!id || !kind || !submitted || !status) return std::nullopt;
    // Optional members must have their type when present.
    for (const char* name : {"token", "reason"}) {
        if (value.member(name) && !value.member(name)->isNull() && !text(name)) return std::nullopt;
    }
    if (value.member("checkedAt") && !value.member("checkedAt")->isNull() && !number("checkedAt"))
        return std::nullopt;
    StoreSubmissionRecord record;
    record.id = *id;
    record.kind = *kind;
    record.submittedAt = Time::fromSecondsSinceReferenceDate(*submitted);
    bool known = false;
    for (const auto& [code, name] : statusNames) {
        if (*status == name) {
            record.status = code;
            known = true;
        }
    }
    if (!known) return std::nullopt;
    if (const auto* token = text("token")) record.token = *token;
    if (const auto* reason = text("reason")) record.reason = *reason;
    if (const auto* checked = number("checkedAt"))
        record.checkedAt = Time::fromSecondsSinceReferenceDate(*checked);
    return record;
}

} // namespace

std::string tokenAccount(const std::string& extensionID) {
    return "velmo.store.submissionToken." + extensionID;
}

Collection load(const DefaultsStore& defaults, KeychainVault& vault) {
    auto stored = defaults.value(defaultsKey);
    const std::string* text = stored ? stored->stringPayload() : nullptr;
    if (!text) return {};
    auto json = JSON::read(*text);
    if (!json || !json->objectPayload()) return {};
    Collection submissions;
    for (const auto& [extensionID, value] : *json->objectPayload()) {
        auto record = decodeRecord(value);
        if (!record) return {};
        // A token still in the defaults (written before tokens moved to the vault) is kept in
        // memory; the next save moves it.
        if (auto secret = vault.read(tokenAccount(extensionID))) record->token = *secret;
        submissions.emplace(extensionID, std::move(*record));
    }
    return submissions;
}

void save(const Collection& submissions, DefaultsStore& defaults, KeychainVault& vault,
          const std::function<void()>& requestFlush) {
    JSONValue::Object object;
    bool vaultChanged = false;
    for (const auto& [extensionID, record] : submissions) {
        JSONValue::Object member;
        member["id"] = record.id;
        member["kind"] = record.kind;
        member["submittedAt"] = Time::secondsSinceReferenceDate(record.submittedAt);
        for (const auto& [code, name] : statusNames) {
            if (code == record.status) member["status"] = name;
        }
        if (record.reason) member["reason"] = *record.reason;
        if (record.checkedAt) member["checkedAt"] = Time::secondsSinceReferenceDate(*record.checkedAt);
        if (record.token && vault.write(*record.token, tokenAccount(extensionID))) vaultChanged = true;
        object[extensionID] = JSONValue(std::move(member));
    }
    if (vaultChanged && requestFlush) requestFlush();
    (void)defaults.set(defaultsKey, JSON::write(JSONValue(std::move(object))));
}

} // namespace StoreSubmissions

} // namespace velmo
