#pragma once

// Growth proposals: suggestions that sense mode should learn a new intent, rule or habit, counted
// until the user accepts or dismisses them. The key and payload texts of each kind and their
// readers; pure functions, safe from any thread.

#include "Sense/Classifier/SenseIntentCatalog.h"
#include "Sense/Classifier/SenseSignature.h"
#include "Sense/Facts/SenseRule.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace velmo {

enum class SenseProposalKind { intent, rule, habit };
std::string_view rawValue(SenseProposalKind kind);
std::optional<SenseProposalKind> senseProposalKindFromRaw(std::string_view raw);

enum class SenseProposalStatus { open, accepted, dismissed };
std::string_view rawValue(SenseProposalStatus status);
std::optional<SenseProposalStatus> senseProposalStatusFromRaw(std::string_view raw);

struct SenseProposal {
    std::int64_t id = 0;
    SenseProposalKind kind = SenseProposalKind::habit;
    std::string key;
    std::string payload;
    std::string source;
    std::int64_t count = 0;
    SenseProposalStatus status = SenseProposalStatus::open;
    friend bool operator==(const SenseProposal&, const SenseProposal&) = default;
};

namespace SenseProposals {

// A free name as an intent identifier ("track parcel" → "trackParcel"); nothing when the result
// is not 2 to 40 ASCII letters and digits beginning with a lower-case letter.
std::optional<std::string> intentID(std::string_view name);
std::string intentPayload(const std::string& id, const std::string& ko, const std::string& en,
                          const std::optional<std::string>& symbol);
std::string rulePayload(const SenseRule& rule);
std::string habitKey(const SenseSignature& signature, const std::string& actionID);
std::string habitPayload(const SenseSignature& signature, const std::string& actionID);
std::optional<SenseIntentInfo> intent(std::string_view payload);
std::optional<SenseRule> rule(std::string_view payload, const std::string& source);

} // namespace SenseProposals

} // namespace velmo
