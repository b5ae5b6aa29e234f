#include "Sense/Store/SenseGrowthSnapshot.h"

#include "Base/Text.h"
#include "Locale/Localizer.h"

#include <algorithm>
#include <cmath>

namespace velmo {

namespace {

std::int64_t snapshotCount(double value) {
    if (!(value == value)) return 0;
    return static_cast<std::int64_t>(std::round(std::clamp(value, -9.0e18, 9.0e18)));
}

std::optional<std::string> snapshotIntentOf(const std::string& hypothesis, const SenseIsIntent& isIntent) {
    if (isIntent && isIntent(hypothesis)) return hypothesis;
    return std::nullopt;
}

} // namespace

bool isBundledSenseIntent(std::string_view id) {
    for (const SenseIntentInfo& info : SenseIntentCatalog::bundledIntents())
        if (info.id == id) return true;
    return false;
}

std::string displayName(const SenseIntentInfo& info, std::string_view languageCode) {
    std::string base;
    std::size_t start = 0;
    while (start < languageCode.size()) {
        std::size_t end = languageCode.find_first_of("-_", start);
        if (end == std::string_view::npos) end = languageCode.size();
        if (end > start) {
            base = Text::lowercased(languageCode.substr(start, end - start));
            break;
        }
        start = end + 1;
    }
    const std::string& first = base == "ko" ? info.ko : info.en;
    const std::string& second = base == "ko" ? info.en : info.ko;
    if (!first.empty()) return first;
    if (!second.empty()) return second;
    return info.id;
}

SenseGrowthSnapshot SenseGrowthSnapshot::make(const std::vector<SenseProposal>& proposals,
                                              const std::vector<SenseRule>& rules,
                                              const std::map<std::string, SenseRuleState>& states,
                                              const std::vector<SenseIntentInfo>& intents,
                                              const std::set<std::string>& disabledIntents,
                                              std::string_view languageCode, const SenseIsIntent& isIntent) {
    SenseGrowthSnapshot snapshot;
    for (const SenseProposal& proposal : proposals) {
        if (snapshot.proposals.size() >= maxProposals) break;
        if (proposal.status != SenseProposalStatus::open) continue;
        SenseGrowthProposal item{proposal.id,  proposal.kind,  {},
                                 std::nullopt, proposal.count, proposal.source};
        if (proposal.kind == SenseProposalKind::intent) {
            auto info = SenseProposals::intent(proposal.payload);
            if (!info) continue;
            item.title = displayName(*info, languageCode);
            item.intentID = info->id;
        } else if (proposal.kind == SenseProposalKind::rule) {
            auto rule = SenseProposals::rule(proposal.payload, proposal.source);
            if (!rule) continue;
            item.title = rule->description;
            item.intentID = snapshotIntentOf(rule->hypothesis, isIntent);
        } else {
            continue;
        }
        snapshot.proposals.push_back(std::move(item));
    }
    for (const SenseRule& rule : rules) {
        auto state = states.find(rule.id);
        bool has = state != states.end();
        snapshot.rules.push_back(SenseGrowthRule{rule.id, rule.description,
                                                 snapshotIntentOf(rule.hypothesis, isIntent),
                                                 has ? state->second.enabled : rule.enabled, rule.source,
                                                 snapshotCount(has ? state->second.hits : rule.hits),
                                                 snapshotCount(has ? state->second.misses : rule.misses)});
    }
    std::sort(
        snapshot.rules.begin(), snapshot.rules.end(),
        [](const SenseGrowthRule& a, const SenseGrowthRule& b) { return Text::compare(a.id, b.id) < 0; });
    for (const SenseIntentInfo& info : intents)
        snapshot.intents.push_back(
            SenseGrowthIntent{info.id, displayName(info, languageCode), disabledIntents.count(info.id) == 0});
    return snapshot;
}

std::string SenseGrowthSnapshot::sourceName(std::string_view source, Localizer& localizer) {
    static const std::vector<std::string_view> known{"chatgpt", "teacher", "learning",
                                                     "learned", "user",    "extension"};
    bool isKnown = std::find(known.begin(), known.end(), source) != known.end();
    return localizer.string("settings.sense.source." + std::string(isKnown ? source : "user"));
}

std::string SenseGrowthSnapshot::ruleNote(const SenseGrowthRule& rule, Localizer& localizer,
                                          const SenseIntentShortName& shortName) {
    std::string name;
    if (rule.intentID)
        name = shortName ? shortName(*rule.intentID) : *rule.intentID;
    else
        name = localizer.string("settings.sense.ruleAnyNumber");
    return localizer.format("settings.sense.ruleMeta", {name, rule.hits, rule.misses}) + " \u00B7 " +
           sourceName(rule.source, localizer);
}

} // namespace velmo
