#include "Sense/Store/SenseLearning.h"

#include "Base/Files.h"
#include "Base/JSON.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <system_error>

namespace velmo {

namespace {

std::int64_t learningCount(double value) {
    if (!(value == value)) return 0;
    const double limit = 9.0e18;
    return static_cast<std::int64_t>(std::round(std::clamp(value, -limit, limit)));
}

} // namespace

SenseLearning::Stat SenseLearning::Stat::decayed(Time::SystemTime now) const {
    double age = std::chrono::duration<double>(now - updated).count();
    if (age < 0) age = 0;
    double factor = std::exp2(-(age / 86400.0 / halfLifeDays));
    Stat result = *this;
    result.shown *= factor;
    result.accepted *= factor;
    result.ignored *= factor;
    result.missed *= factor;
    result.updated = now;
    return result;
}

std::optional<std::pair<double, double>>
SenseLearning::habit(const SenseSignature& signature, std::string_view actionID, Time::SystemTime now) const {
    auto entry = entries.find(signature.key);
    if (entry == entries.end()) return std::nullopt;
    auto stat = entry->second.stats.find(std::string(actionID));
    if (stat == entry->second.stats.end()) return std::nullopt;
    Stat faded = stat->second.decayed(now);
    return std::make_pair(faded.shown, faded.accepted);
}

double SenseLearning::frequency(double shown, double accepted) {
    return (accepted + 1) / (shown + 2);
}

double SenseLearning::blend(double kesp, double shown, double accepted) {
    double weight = shown / (shown + weightBase);
    return kesp * (1 - weight) + frequency(shown, accepted) * weight;
}

double SenseLearning::threshold(const std::optional<std::string>& app, double base) const {
    if (!app) return base;
    auto state = apps.find(*app);
    return state == apps.end() ? base : base + state->second.thresholdOffset;
}

SenseLearning::Entry& SenseLearning::touch(const SenseSignature& signature, Time::SystemTime now) {
    auto [position, inserted] = entries.try_emplace(signature.key);
    Entry& entry = position->second;
    if (inserted) {
        entry.app = signature.app;
        entry.skips = 0;
    }
    entry.lastSeen = now;
    if (inserted) {
        while (entries.size() > maxSignatures) {
            auto oldest = entries.end();
            for (auto candidate = entries.begin(); candidate != entries.end(); ++candidate) {
                if (candidate == position) continue;
                if (oldest == entries.end() || candidate->second.lastSeen < oldest->second.lastSeen)
                    oldest = candidate;
            }
            if (oldest == entries.end()) break;
            entries.erase(oldest);
        }
    }
    return entry;
}

void SenseLearning::count(const SenseSignature& signature, const std::string& actionID, Time::SystemTime now,
                          double Stat::*field) {
    Entry& entry = touch(signature, now);
    auto found = entry.stats.find(actionID);
    Stat stat = found == entry.stats.end() ? Stat{0, 0, 0, 0, now} : found->second.decayed(now);
    stat.*field += 1;
    stat.updated = now;
    entry.stats[actionID] = stat;
}

void SenseLearning::recordShown(const SenseSignature& signature, const std::vector<std::string>& actionIDs,
                                Time::SystemTime now) {
    for (const std::string& id : actionIDs)
        count(signature, id, now, &Stat::shown);
}

void SenseLearning::recordAccepted(const SenseSignature& signature, const std::string& actionID,
                                   Time::SystemTime now) {
    count(signature, actionID, now, &Stat::accepted);
    apps[signature.app].ignoredStreak = 0;
}

void SenseLearning::recordIgnored(const SenseSignature& signature, const std::vector<std::string>& actionIDs,
                                  Time::SystemTime now) {
    for (const std::string& id : actionIDs)
        count(signature, id, now, &Stat::ignored);
    AppState& state = apps[signature.app];
    std::int64_t streak = state.ignoredStreak < std::numeric_limits<std::int64_t>::max()
                              ? state.ignoredStreak + 1
                              : state.ignoredStreak;
    double offset = state.thresholdOffset;
    if (streak >= ignoreStreakToRaise) offset = std::min(offset + thresholdStep, maxThresholdOffset);
    state = AppState{offset, streak};
}

void SenseLearning::recordMissed(const SenseSignature& signature, const std::string& actionID,
                                 Time::SystemTime now) {
    count(signature, actionID, now, &Stat::missed);
    AppState& state = apps[signature.app];
    state = AppState{std::max(state.thresholdOffset - thresholdStep, minThresholdOffset), 0};
}

std::optional<SenseLearning::Habit> SenseLearning::skipKesp(const SenseSignature& signature,
                                                            const std::set<std::string>& available,
                                                            Time::SystemTime now) {
    auto entry = entries.find(signature.key);
    if (entry == entries.end()) return std::nullopt;
    std::optional<Habit> best;
    double bestFrequency = 0;
    double bestS = 0;
    double bestA = 0;
    for (const auto& [id, stat] : entry->second.stats) {
        if (!available.count(id)) continue;
        Stat faded = stat.decayed(now);
        double s = faded.shown + faded.missed;
        double a = faded.accepted + faded.missed;
        double f = (a + 1) / (s + 2);
        if (!(s >= skipMinShown && f >= skipMinFrequency)) continue;
        if (!best || f > bestFrequency || (f == bestFrequency && s > bestS)) {
            best = Habit{id, 0, 0};
            bestFrequency = f;
            bestS = s;
            bestA = a;
        }
    }
    if (!best) return std::nullopt;
    std::int64_t& skips = entry->second.skips;
    if (skips < std::numeric_limits<std::int64_t>::max()) ++skips;
    if (skips % recheckEvery == 0) return std::nullopt;
    best->shown = learningCount(bestS);
    best->accepted = learningCount(bestA);
    return best;
}

std::vector<SenseLearning::AppSummary> SenseLearning::summary(Time::SystemTime now) const {
    std::map<std::string, std::int64_t> situations;
    std::map<std::string, std::map<std::string, double>> scores;
    for (const auto& [key, entry] : entries) {
        ++situations[entry.app];
        auto& appScores = scores[entry.app];
        for (const auto& [id, stat] : entry.stats) {
            Stat faded = stat.decayed(now);
            appScores[id] += faded.accepted + faded.missed;
        }
    }
    std::vector<AppSummary> rows;
    for (const auto& [app, count] : situations) {
        std::vector<std::pair<std::string, double>> ranked;
        for (const auto& [id, score] : scores[app])
            if (score >= 0.5) ranked.emplace_back(id, score);
        std::sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) {
            if (a.second != b.second) return a.second > b.second;
            return a.first < b.first;
        });
        AppSummary row{app, count, {}};
        for (std::size_t i = 0; i < ranked.size() && i < 3; ++i)
            row.topActions.push_back(ranked[i].first);
        rows.push_back(std::move(row));
    }
    std::sort(rows.begin(), rows.end(), [](const AppSummary& a, const AppSummary& b) {
        if (a.situations != b.situations) return a.situations > b.situations;
        return a.app < b.app;
    });
    return rows;
}

void SenseLearning::clear(const std::optional<std::string>& app) {
    if (!app) {
        entries.clear();
        apps.clear();
        return;
    }
    std::erase_if(entries, [&](const auto& item) { return item.second.app == *app; });
    apps.erase(*app);
}

std::string SenseLearning::encode() const {
    JSONValue::Object entriesObject;
    for (const auto& [key, entry] : entries) {
        JSONValue::Object stats;
        for (const auto& [id, stat] : entry.stats) {
            stats[id] = JSONValue::Object{{"shown", stat.shown},
                                          {"accepted", stat.accepted},
                                          {"ignored", stat.ignored},
                                          {"missed", stat.missed},
                                          {"updated", Time::iso8601(stat.updated)}};
        }
        entriesObject[key] = JSONValue::Object{{"app", entry.app},
                                               {"stats", std::move(stats)},
                                               {"lastSeen", Time::iso8601(entry.lastSeen)},
                                               {"skips", static_cast<double>(entry.skips)}};
    }
    JSONValue::Object appsObject;
    for (const auto& [app, state] : apps) {
        appsObject[app] = JSONValue::Object{{"thresholdOffset", state.thresholdOffset},
                                            {"ignoredStreak", static_cast<double>(state.ignoredStreak)}};
    }
    JSONValue whole(
        JSONValue::Object{{"entries", std::move(entriesObject)}, {"apps", std::move(appsObject)}});
    return JSON::write(whole, {.pretty = false, .sortedKeys = true, .escapeSlashes = false});
}

namespace {

const JSONValue::Object* learningObject(const JSONValue& value, const std::string& name) {
    const JSONValue* member = value.member(name);
    return member ? member->objectPayload() : nullptr;
}

std::optional<double> learningNumber(const JSONValue& value, const std::string& name) {
    const JSONValue* member = value.member(name);
    if (!member || !member->numberPayload()) return std::nullopt;
    return *member->numberPayload();
}

// An integer member: a number without a fraction within the 64-bit range.
std::optional<std::int64_t> learningInteger(const JSONValue& value, const std::string& name) {
    std::optional<double> number = learningNumber(value, name);
    if (!number || std::trunc(*number) != *number || *number < -9.2e18 || *number > 9.2e18)
        return std::nullopt;
    return static_cast<std::int64_t>(*number);
}

std::optional<Time::SystemTime> learningTime(const JSONValue& value, const std::string& name) {
    const JSONValue* member = value.member(name);
    if (!member || !member->stringPayload()) return std::nullopt;
    return Time::parseISO8601(*member->stringPayload());
}

} // namespace

std::optional<SenseLearning> SenseLearning::decode(std::string_view text) {
    auto document = JSON::read(text);
    if (!document) return std::nullopt;
    const JSONValue::Object* entriesObject = learningObject(*document, "entries");
    const JSONValue::Object* appsObject = learningObject(*document, "apps");
    if (!entriesObject || !appsObject) return std::nullopt;
    SenseLearning result;
    for (const auto& [key, entryValue] : *entriesObject) {
        const JSONValue* app = entryValue.member("app");
        const JSONValue::Object* stats = learningObject(entryValue, "stats");
        auto lastSeen = learningTime(entryValue, "lastSeen");
        auto skips = learningInteger(entryValue, "skips");
        if (!app || !app->stringPayload() || !stats || !lastSeen || !skips) return std::nullopt;
        Entry entry{*app->stringPayload(), {}, *lastSeen, *skips};
        for (const auto& [id, statValue] : *stats) {
            auto shown = learningNumber(statValue, "shown");
            auto accepted = learningNumber(statValue, "accepted");
            auto ignored = learningNumber(statValue, "ignored");
            auto missed = learningNumber(statValue, "missed");
            auto updated = learningTime(statValue, "updated");
            if (!shown || !accepted || !ignored || !missed || !updated) return std::nullopt;
            entry.stats[id] = Stat{*shown, *accepted, *ignored, *missed, *updated};
        }
        result.entries[key] = std::move(entry);
    }
    for (const auto& [app, stateValue] : *appsObject) {
        auto offset = learningNumber(stateValue, "thresholdOffset");
        auto streak = learningInteger(stateValue, "ignoredStreak");
        if (!offset || !streak) return std::nullopt;
        result.apps[app] = AppState{*offset, *streak};
    }
    return result;
}

SenseLearning SenseLearning::load(const std::filesystem::path& file) {
    auto bytes = Files::readAll(file);
    if (!bytes) return {};
    return decode(*bytes).value_or(SenseLearning{});
}

bool SenseLearning::save(const std::filesystem::path& file) const {
    std::error_code error;
    if (file.has_parent_path()) {
        std::filesystem::create_directories(file.parent_path(), error);
        if (error) return false;
    }
    return Files::writeAtomically(file, encode()).has_value();
}

} // namespace velmo
