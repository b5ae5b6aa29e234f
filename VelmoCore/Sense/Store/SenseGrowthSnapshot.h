#pragma once

// What the sense page of the settings shows of how sense mode has grown: the open intent and rule
// proposals, the user's own rules with their learned counts and the user's own intents. Pure
// apart from localisation lookups; safe from any thread.

#include "Sense/Classifier/SenseIntentCatalog.h"
#include "Sense/Facts/SenseRule.h"
#include "Sense/Store/SenseProposals.h"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace velmo {

class Localizer;

struct SenseGrowthProposal {
    std::int64_t id = 0;
    SenseProposalKind kind = SenseProposalKind::intent;
    std::string title;
    std::optional<std::string> intentID;
    std::int64_t count = 0;
    std::string source;
    friend bool operator==(const SenseGrowthProposal&, const SenseGrowthProposal&) = default;
};

struct SenseGrowthRule {
    std::string id;
    std::string title;
    std::optional<std::string> intentID;
    bool enabled = true;
    std::string source;
    std::int64_t hits = 0;
    std::int64_t misses = 0;
    friend bool operator==(const SenseGrowthRule&, const SenseGrowthRule&) = default;
};

struct SenseGrowthIntent {
    std::string id;
    std::string name;
    bool enabled = true;
    friend bool operator==(const SenseGrowthIntent&, const SenseGrowthIntent&) = default;
};

// Whether a text names one of the built-in intents.
using SenseIsIntent = std::function<bool(std::string_view id)>;
// The short name of an intent identifier in the interface language.
using SenseIntentShortName = std::function<std::string(const std::string& id)>;

struct SenseGrowthSnapshot {
    static constexpr std::size_t maxProposals = 30;

    std::vector<SenseGrowthProposal> proposals;
    std::vector<SenseGrowthRule> rules;
    std::vector<SenseGrowthIntent> intents;

    bool isEmpty() const { return proposals.empty() && rules.empty() && intents.empty(); }

    static SenseGrowthSnapshot make(const std::vector<SenseProposal>& proposals,
                                    const std::vector<SenseRule>& rules,
                                    const std::map<std::string, SenseRuleState>& states,
                                    const std::vector<SenseIntentInfo>& intents,
                                    const std::set<std::string>& disabledIntents,
                                    std::string_view languageCode, const SenseIsIntent& isIntent);
    static std::string sourceName(std::string_view source, Localizer& localizer);
    static std::string ruleNote(const SenseGrowthRule& rule, Localizer& localizer,
                                const SenseIntentShortName& shortName);

    friend bool operator==(const SenseGrowthSnapshot&, const SenseGrowthSnapshot&) = default;
};

// The intent's name for a language: Korean first for "ko", English first otherwise, else the id.
std::string displayName(const SenseIntentInfo& info, std::string_view languageCode);

// Built-in intents of the shared catalogue.
bool isBundledSenseIntent(std::string_view id);

} // namespace velmo
