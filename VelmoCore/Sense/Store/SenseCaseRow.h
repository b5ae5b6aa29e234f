#pragma once

// A decided case as the case store keeps it, and the user's reaction to it.

#include "Base/Time.h"
#include "Sense/Facts/SenseRule.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmo {

enum class SenseCaseOutcome { accepted, other, basic, circle, dismissed, missed };
std::string_view rawValue(SenseCaseOutcome outcome);
std::optional<SenseCaseOutcome> senseCaseOutcomeFromRaw(std::string_view raw);

struct SenseCaseRow {
    Time::SystemTime date;
    std::string app;
    std::optional<std::string> text;
    std::string signature;
    std::string decision;
    std::optional<std::string> intent;
    std::int64_t ms = 0;
    std::string hypothesesJSON;
    std::vector<std::string> actions;
    std::string reason;
    std::vector<SenseEvidenceItem> evidence;
    std::optional<std::string> session;
};

} // namespace velmo
