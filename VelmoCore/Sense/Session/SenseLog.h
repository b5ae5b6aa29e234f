#pragma once

// The last 20 decisions of sense mode, kept in memory for the status menu, each with the time, the
// application, what was shown and why, and worded in the interface language. A plain value without
// locking: the controller records and reads it on the main thread.

#include "Base/Time.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace velmo {

class Localizer;

// What the user was shown.
struct SenseOutcome {
    enum class Kind { suggested, chip, quiet, withdrawn };
    Kind kind = Kind::quiet;
    std::vector<std::string> actionIDs; // for `suggested`, in order

    static SenseOutcome suggested(std::vector<std::string> ids) { return {Kind::suggested, std::move(ids)}; }
    static SenseOutcome chip() { return {Kind::chip, {}}; }
    static SenseOutcome quiet() { return {Kind::quiet, {}}; }
    static SenseOutcome withdrawn() { return {Kind::withdrawn, {}}; }
    friend bool operator==(const SenseOutcome&, const SenseOutcome&) = default;
};

// Why a decision ended as it did. The kinds with values carry them in `number`, `count`/`count2`
// or `text` as noted.
struct SenseReason {
    enum class Kind {
        spellChecker,  // count: spelling errors
        kespSuggest,   // number: the judge's score
        quietLowNeed,  // number: act
        quietLowScore, // number: best
        s0Chip,        // text: kind of the chip
        localRule,     // text: intent identifier
        localNoAction, // text: intent identifier
        learned,       // count: shown, count2: accepted
        chatgpt,       // text: intent, number: confidence
        quietNoAction,
        tooShort,
        timeout,
        noConsent,
        paused,
        offline,
        withdrawn,
        guarded,
        localQuiet,
        localUndecided,
        chatgptFailed,
        chatgptSignedOut,
    };
    Kind kind = Kind::quietNoAction;
    double number = 0;
    std::int64_t count = 0;
    std::int64_t count2 = 0;
    std::string text;

    static SenseReason of(Kind kind) { return {kind, 0, 0, 0, {}}; }
    static SenseReason spellChecker(std::int64_t errors) { return {Kind::spellChecker, 0, errors, 0, {}}; }
    static SenseReason kespSuggest(double score) { return {Kind::kespSuggest, score, 0, 0, {}}; }
    static SenseReason quietLowNeed(double act) { return {Kind::quietLowNeed, act, 0, 0, {}}; }
    static SenseReason quietLowScore(double best) { return {Kind::quietLowScore, best, 0, 0, {}}; }
    static SenseReason s0Chip(std::string kind) { return {Kind::s0Chip, 0, 0, 0, std::move(kind)}; }
    static SenseReason localRule(std::string kind) { return {Kind::localRule, 0, 0, 0, std::move(kind)}; }
    static SenseReason localNoAction(std::string kind) {
        return {Kind::localNoAction, 0, 0, 0, std::move(kind)};
    }
    static SenseReason learned(std::int64_t shown, std::int64_t accepted) {
        return {Kind::learned, 0, shown, accepted, {}};
    }
    static SenseReason chatgpt(std::string intent, double confidence) {
        return {Kind::chatgpt, confidence, 0, 0, std::move(intent)};
    }

    bool isQuietVerdict() const;
    friend bool operator==(const SenseReason&, const SenseReason&) = default;
};

// The sentence name of an intent identifier, the last resort of a display name; an empty function
// stands for the identifier itself.
using SenseIntentSentence = std::function<std::string(const std::string& id)>;

struct SenseLogEntry {
    Time::SystemTime date;
    std::string appName;
    SenseOutcome outcome;
    SenseReason reason;
    std::optional<std::int64_t> latencyMs;

    // The reason in the localiser's language.
    std::string resultText(Localizer& localizer, const SenseIntentSentence& sentence = {}) const;
    // "sense.log.line" filled with the short local time of `date` in `locale`, the application and
    // the result text.
    std::string line(const std::string& locale, Localizer& localizer,
                     const SenseIntentSentence& sentence = {}) const;
    friend bool operator==(const SenseLogEntry&, const SenseLogEntry&) = default;
};

struct SenseLog {
    static constexpr std::size_t limit = 20;
    std::vector<SenseLogEntry> entries; // oldest first

    void record(const std::optional<std::string>& app, SenseOutcome outcome, SenseReason reason,
                std::optional<std::int64_t> latencyMs, Time::SystemTime at);
    void clear() { entries.clear(); }
};

// The display name of a kind or intent identifier in the sense log: its own log name, else its
// short intent name (each in the interface language, then English), else the sentence name.
std::string senseLogDisplayName(const std::string& id, Localizer& localizer,
                                const SenseIntentSentence& sentence);

} // namespace velmo
