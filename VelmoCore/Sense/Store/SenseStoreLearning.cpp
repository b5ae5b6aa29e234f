// Outcomes and labels of cases, and the stored form of habit learning, in the case store.

#include "Base/Files.h"
#include "Sense/Store/SenseStore.h"
#include "Sense/Store/SenseStoreStatement.h"

#include <system_error>
#include <unordered_map>

namespace velmo {

void SenseStore::setOutcome(const std::string& session, SenseCaseOutcome outcome,
                            const std::optional<std::string>& action) {
    database_.async([this, session, outcome, action] {
        if (!database_.handle()) return;
        database_
            .statement("UPDATE cases SET outcome = ?, outcome_action = ?, outcome_ts = ? WHERE session = ?",
                       {std::string(rawValue(outcome)), bindOptional(action), nowText(), session})
            .step();
    });
}

void SenseStore::recordLabel(const std::optional<std::string>& session, const std::string& source,
                             const std::string& intent, double confidence,
                             const std::optional<std::string>& why) {
    database_.async([this, session, source, intent, confidence, why] {
        if (!database_.handle()) return;
        database_
            .statement("INSERT INTO labels (case_id, source, intent, confidence, why, ts, session) VALUES "
                       "((SELECT MAX(id) FROM cases WHERE session = ?), ?, ?, ?, ?, ?, ?)",
                       {bindOptional(session), source, intent, confidence, bindOptional(why), nowText(),
                        bindOptional(session)})
            .step();
    });
}

SenseLearning SenseStore::loadLearning() {
    return database_.sync([this] {
        SenseLearning learning;
        if (!database_.handle()) return learning;
        std::unordered_map<std::string, Time::SystemTime> parsed;
        auto timeOf = [&](const std::optional<std::string>& text) {
            if (!text) return Time::SystemTime{};
            auto [position, inserted] = parsed.try_emplace(*text);
            if (inserted) position->second = Time::parseISO8601(*text).value_or(Time::SystemTime{});
            return position->second;
        };
        Statement rows = database_.statement(
            "SELECT signature, app, action_id, shown, accepted, ignored, missed, updated, "
            "last_seen, skips FROM habits");
        while (rows.step() == SQLITE_ROW) {
            std::string key = rows.textOr(0, "");
            auto [position, inserted] = learning.entries.try_emplace(key);
            SenseLearning::Entry& entry = position->second;
            if (inserted) {
                entry.app = rows.textOr(1, "");
                entry.lastSeen = timeOf(rows.text(8));
                entry.skips = 0;
            }
            entry.stats[rows.textOr(2, "")] = SenseLearning::Stat{rows.real(3), rows.real(4), rows.real(5),
                                                                  rows.real(6), timeOf(rows.text(7))};
            entry.skips = std::max(entry.skips, rows.integer(9));
        }
        Statement apps = database_.statement("SELECT app, threshold_offset, ignored_streak FROM habit_apps");
        while (apps.step() == SQLITE_ROW)
            learning.apps[apps.textOr(0, "")] = SenseLearning::AppState{apps.real(1), apps.integer(2)};
        return learning;
    });
}

void SenseStore::writeLearning(const SenseLearning& learning) {
    database_.transaction([&] {
        database_.statement("DELETE FROM habits").step();
        database_.statement("DELETE FROM habit_apps").step();
        std::unordered_map<std::int64_t, std::string> formatted;
        auto textOf = [&](Time::SystemTime time) -> const std::string& {
            auto seconds = std::chrono::duration_cast<std::chrono::seconds>(time.time_since_epoch()).count();
            auto [position, inserted] = formatted.try_emplace(seconds);
            if (inserted) position->second = Time::iso8601(time);
            return position->second;
        };
        for (const auto& [key, entry] : learning.entries) {
            for (const auto& [action, stat] : entry.stats) {
                database_
                    .statement(
                        "INSERT INTO habits (signature, app, action_id, shown, accepted, ignored, missed, "
                        "updated, "
                        "last_seen, skips) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                        {key, entry.app, action, stat.shown, stat.accepted, stat.ignored, stat.missed,
                         textOf(stat.updated), textOf(entry.lastSeen), entry.skips})
                    .step();
            }
        }
        for (const auto& [app, state] : learning.apps) {
            database_
                .statement("INSERT INTO habit_apps (app, threshold_offset, ignored_streak) VALUES (?, ?, ?)",
                           {app, state.thresholdOffset, state.ignoredStreak})
                .step();
        }
    });
}

void SenseStore::saveLearning(const SenseLearning& learning) {
    bool alreadyScheduled = false;
    {
        MutexLock guard(lock_);
        pendingLearning_ = learning;
        alreadyScheduled = learningScheduled_;
        learningScheduled_ = true;
    }
    if (alreadyScheduled) return;
    database_.async([this] {
        std::optional<SenseLearning> value;
        {
            MutexLock guard(lock_);
            value = std::move(pendingLearning_);
            pendingLearning_.reset();
            learningScheduled_ = false;
        }
        if (value && database_.handle()) writeLearning(*value);
    });
}

bool SenseStore::migrateLegacyLearning(const std::filesystem::path& file) {
    std::error_code error;
    if (!std::filesystem::exists(file, error)) return false;
    if (!isOpen()) return false;
    std::int64_t rows = database_.sync([this] {
        Statement count = database_.statement("SELECT COUNT(*) FROM habits");
        return count.step() == SQLITE_ROW ? count.integer(0) : std::int64_t{0};
    });
    bool imported = rows == 0;
    if (imported) {
        SenseLearning learning = SenseLearning::load(file);
        database_.sync([&] {
            if (database_.handle()) writeLearning(learning);
        });
    }
    std::filesystem::path aside = file;
    aside += ".migrated";
    std::filesystem::remove(aside, error);
    if (!Files::moveItem(file, aside)) return false;
    return imported;
}

} // namespace velmo
