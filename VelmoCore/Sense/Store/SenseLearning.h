#pragma once

// Habit learning: for each situation and each action offered in it, how often the action was shown,
// taken, passed over, and taken without having been suggested, fading with a half-life of 14 days;
// and per application an offset to the suggestion threshold. A plain value without locking: its
// owner (the controller, on the main thread) serialises access and hands copies to the case store.
// Every operation takes the current time from the caller; nothing decays in the background.

#include "Base/Time.h"
#include "Sense/Classifier/SenseSignature.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace velmo {

struct SenseLearning {
    static constexpr double halfLifeDays = 14;
    static constexpr std::size_t maxSignatures = 2000;
    static constexpr double weightBase = 5;
    static constexpr double skipMinShown = 8;
    static constexpr double skipMinFrequency = 0.85;
    static constexpr std::int64_t recheckEvery = 20;
    static constexpr double thresholdStep = 0.05;
    static constexpr double maxThresholdOffset = 0.2;
    static constexpr double minThresholdOffset = -0.15;
    static constexpr std::int64_t ignoreStreakToRaise = 2;

    struct Stat {
        double shown = 0;
        double accepted = 0;
        double ignored = 0;
        double missed = 0;
        Time::SystemTime updated;
        // The counts faded to `now` (a later `updated` fades nothing).
        Stat decayed(Time::SystemTime now) const;
        friend bool operator==(const Stat&, const Stat&) = default;
    };

    struct Entry {
        std::string app;
        std::map<std::string, Stat> stats; // by action identifier
        Time::SystemTime lastSeen;
        std::int64_t skips = 0;
        friend bool operator==(const Entry&, const Entry&) = default;
    };

    struct AppState {
        double thresholdOffset = 0;
        std::int64_t ignoredStreak = 0;
        friend bool operator==(const AppState&, const AppState&) = default;
    };

    struct Habit {
        std::string actionID;
        std::int64_t shown = 0;
        std::int64_t accepted = 0;
        friend bool operator==(const Habit&, const Habit&) = default;
    };

    struct AppSummary {
        std::string app;
        std::int64_t situations = 0;
        std::vector<std::string> topActions; // at most 3
        friend bool operator==(const AppSummary&, const AppSummary&) = default;
    };

    std::map<std::string, Entry> entries; // by signature key
    std::map<std::string, AppState> apps; // by application

    // The decayed (shown, accepted) of an action in a situation; nothing when either is unknown.
    std::optional<std::pair<double, double>> habit(const SenseSignature& signature, std::string_view actionID,
                                                   Time::SystemTime now) const;
    static double frequency(double shown, double accepted);
    static double blend(double kesp, double shown, double accepted);
    double threshold(const std::optional<std::string>& app, double base) const;

    void recordShown(const SenseSignature& signature, const std::vector<std::string>& actionIDs,
                     Time::SystemTime now);
    void recordAccepted(const SenseSignature& signature, const std::string& actionID, Time::SystemTime now);
    void recordIgnored(const SenseSignature& signature, const std::vector<std::string>& actionIDs,
                       Time::SystemTime now);
    void recordMissed(const SenseSignature& signature, const std::string& actionID, Time::SystemTime now);
    // An action so habitual in this situation that the remote judge need not be asked; every 20th
    // time it would be, nothing is returned so that the judge is asked after all.
    std::optional<Habit> skipKesp(const SenseSignature& signature, const std::set<std::string>& available,
                                  Time::SystemTime now);
    std::vector<AppSummary> summary(Time::SystemTime now) const;
    void clear(const std::optional<std::string>& app);

    // The stored JSON form (sorted members, ISO 8601 times). Decoding needs every member it names.
    std::string encode() const;
    static std::optional<SenseLearning> decode(std::string_view text);
    // An empty value when the file cannot be read or decoded.
    static SenseLearning load(const std::filesystem::path& file);
    // Creates the folder and writes the file atomically; false on any failure.
    bool save(const std::filesystem::path& file) const;

    friend bool operator==(const SenseLearning&, const SenseLearning&) = default;

private:
    Entry& touch(const SenseSignature& signature, Time::SystemTime now);
    void count(const SenseSignature& signature, const std::string& actionID, Time::SystemTime now,
               double Stat::*field);
};

} // namespace velmo
