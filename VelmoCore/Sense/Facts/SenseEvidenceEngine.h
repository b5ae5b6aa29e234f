#pragma once

// The rule-based evidence engine of sense mode: it cuts a selection into at most six number-like
// chunks and weighs, per chunk, the hypotheses its rules name (a phone number, an account, a date,
// a card, ...), marking the winner certain when it clearly leads.
//
// Rules, hypotheses and the regional number tables come from the core library's resources
// ("sense-rules.json", "sense-locale-*.json"); the case store merges the user's own rules into the
// engine and pushes learned weights and on/off states. Safe from any thread: `lock_` guards the
// rules and the compiled-pattern cache, the hypotheses and tables never change, judging works on a
// copy of the rules, and no operation holds the lock while taking it again.

#include "Base/Mutex.h"
#include "Base/Regex.h"
#include "Sense/Facts/SenseFacts.h"
#include "Sense/Facts/SenseLocaleData.h"
#include "Sense/Facts/SenseRule.h"
#include "Sense/Facts/SenseVerdict.h"

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace velmo {

class SenseEvidenceEngine final : public SenseRuleEngine {
public:
    static constexpr double certainScore = 5;
    static constexpr double certainMargin = 2;
    static constexpr double candidateScore = 1.5;
    static constexpr double partialCoverage = 0.4;
    static constexpr double halfCoverage = 0.6;
    // The longest rule pattern compiled, in characters.
    static constexpr std::size_t maxPatternLength = 120;
    // The most chunks judged per text.
    static constexpr std::size_t maxChunks = 6;
    // How long one rule pattern may search one chunk before it counts as no match.
    static constexpr int patternTimeLimitMilliseconds = 20;

    // The checks a merged (user) rule may name: "cue" and "chunkPattern".
    static const std::set<std::string>& dataChecks();

    struct LoadedResources {
        std::vector<SenseRule> rules;
        std::vector<SenseHypothesisInfo> hypotheses;
        std::vector<SenseLocaleData> locales;
    };
    // The rule file and the locale tables of the core library's bundle; nothing without a bundle.
    // A rule file that does not decode leaves a log line and no rules or hypotheses; a locale file
    // that does not decode leaves a log line and is left out. Never fails.
    static LoadedResources loadResources();
    static LoadedResources loadResources(const std::filesystem::path& bundle);
    // The rules and hypotheses of a rule file's text (no tables); nothing when it does not decode.
    static std::optional<LoadedResources> decodeRuleFile(std::string_view text);
    // One locale table from a locale file's text; nothing when it does not decode.
    static std::optional<SenseLocaleData> decodeLocaleFile(std::string_view text);

    SenseEvidenceEngine(std::vector<SenseRule> rules, std::vector<SenseHypothesisInfo> hypotheses,
                        std::vector<SenseLocaleData> locales);
    // From the bundle's data files, read anew.
    SenseEvidenceEngine();

    // Made from the bundle on first use, once per process.
    static const std::shared_ptr<SenseEvidenceEngine>& shared();
    // The region of the user's locale ("KR"), "US" when it names none.
    static std::string currentRegion();

    // --- SenseRuleEngine ---
    std::vector<SenseRule> rules() const override;
    std::vector<SenseLocaleData> locales() const override { return locales_; }
    bool wouldAccept(const SenseRule& rule) const override;
    // Appends the rules that name a data check, a known hypothesis or "*", and their data (cue
    // words, or a pattern that compiles), when their id is new; replaces nothing.
    std::size_t merge(const std::vector<SenseRule>& rules) override;
    void apply(const std::map<std::string, SenseRuleState>& states) override;

    const std::vector<SenseHypothesisInfo>& hypotheses() const { return hypotheses_; }
    const std::vector<SenseLocaleData>& localeTables() const { return locales_; }
    const std::set<std::string>& knownCallingCodes() const { return knownCallingCodes_; }

    // A rule pattern compiled once and cached by its text; nothing when empty, over
    // `maxPatternLength` characters or not compiling (that is not cached).
    std::optional<Regex> regex(std::string_view pattern) const;
    const SenseLocaleData* locale(std::string_view region) const;
    // Prefers a table with phone entries.
    const SenseLocaleData* localeForCallingCode(std::string_view callingCode) const;
    const SenseIntlEntry* intlEntry(std::string_view callingCode) const;

    // The verdicts of the chunks of `text` (UTF-8; ranges are UTF-16 units) that gathered positive
    // evidence, in text order. Chunks overlapping a `blocked` range are skipped; `others` that do
    // not overlap a chunk stand beside it; `total` is what coverage is measured against (0 makes
    // it 0); no region means the user's.
    std::vector<SenseVerdict> judge(std::string_view text, const std::vector<TextRange>& blocked,
                                    const std::vector<TextRange>& others,
                                    const std::vector<SenseFacts::Detection>& detections, std::size_t total,
                                    const std::optional<std::string>& region) const;

    // The number-like chunks of a text: at most `maxChunks`, in text order, never across a line.
    static std::vector<TextRange> chunkRanges(std::u16string_view text);
    // The ASCII digits 0 to 9 in the range.
    static std::size_t digitCount(TextRange range, std::u16string_view text);

private:
    explicit SenseEvidenceEngine(LoadedResources loaded);
    bool passesMergeChecks(const SenseRule& rule) const;

    mutable Mutex lock_;
    std::vector<SenseRule> rules_ GUARDED_BY(lock_);
    mutable std::map<std::string, Regex, std::less<>> compiled_ GUARDED_BY(lock_);
    const std::vector<SenseHypothesisInfo> hypotheses_;
    const std::vector<SenseLocaleData> locales_;
    const std::set<std::string> knownCallingCodes_;
};

} // namespace velmo
