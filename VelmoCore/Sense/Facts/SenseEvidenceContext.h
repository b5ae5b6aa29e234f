#pragma once

// What the evidence checks read of one chunk, by job: the chunk itself and the features every
// reading shares (`EvidenceChunk`), its readings as a phone number (`PhoneEvidence`), as an account,
// card, identity or tracking number (`NumberEvidence`), as arithmetic or a date (`ExpressionEvidence`),
// and how much of the text a hypothesis covers (`CoverageEvidence`). `EvidenceContext` holds them
// for one chunk. Every feature is computed at most once per chunk, whichever check asks first. A
// context belongs to the thread judging its chunk; its parts refer to each other and never move.

#include "Sense/Facts/SenseFacts.h"
#include "Sense/Facts/SenseLocaleData.h"

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace velmo {

class SenseEvidenceEngine;

// A feature computed on first use.
template <typename T> struct EvidenceLazy {
    bool done = false;
    T value{};
};

// The chunk's text (UTF-8), its characters (grapheme clusters) and the features of its digits and
// neighbourhood.
class EvidenceChunk {
public:
    EvidenceChunk(const std::u16string& ns, TextRange range);
    EvidenceChunk(const EvidenceChunk&) = delete;
    EvidenceChunk& operator=(const EvidenceChunk&) = delete;

    const std::u16string& ns; // the whole judged text
    const TextRange range;
    const std::string text;

    const std::vector<std::string>& characters() const { return characters_; }
    // The ASCII digits, in order.
    const std::string& digits();
    // The lengths of the runs of ASCII digits.
    const std::vector<long long>& groups();
    std::string groupsText();
    bool isAllDigits() const;
    // Whether the first character past opening brackets and spaces is "+".
    bool hasLeadingPlus() const;
    // The last non-empty line piece of the 24 units before the chunk, the first of the 14 after.
    const std::string& before();
    const std::string& after();
    // Their scalars lowercased, as the cue words are looked for in them.
    const std::u32string& beforeLowered();
    const std::u32string& afterLowered();

private:
    std::vector<std::string> characters_;
    EvidenceLazy<std::string> digits_;
    EvidenceLazy<std::vector<long long>> groups_;
    EvidenceLazy<std::string> before_;
    EvidenceLazy<std::string> after_;
    EvidenceLazy<std::u32string> beforeLowered_;
    EvidenceLazy<std::u32string> afterLowered_;
};

// The chunk read as a phone number of the region, or of the calling code it starts with.
class PhoneEvidence {
public:
    struct Phone {
        bool hadPlus = false;
        std::optional<std::string> cc;
        std::string national;
        const SenseLocaleData* locale = nullptr;
    };

    PhoneEvidence(EvidenceChunk& chunk, const SenseEvidenceEngine& engine, const std::string& region)
        : chunk_(chunk), engine_(engine), region_(region) {}

    bool isShaped();
    const Phone& phone();
    const std::optional<std::pair<std::string, const SensePhoneEntry*>>& tableHit();
    const std::optional<std::string>& partialHit();
    const std::optional<std::string>& noneHit();
    const std::optional<std::string>& nanpHit();
    const std::optional<std::string>& intlHit();
    const std::optional<std::string>& groupShape();

private:
    EvidenceChunk& chunk_;
    const SenseEvidenceEngine& engine_;
    const std::string& region_;
    EvidenceLazy<bool> shaped_;
    EvidenceLazy<Phone> phone_;
    EvidenceLazy<std::optional<std::pair<std::string, const SensePhoneEntry*>>> tableHit_;
    EvidenceLazy<std::optional<std::string>> partialHit_;
    EvidenceLazy<std::optional<std::string>> noneHit_;
    EvidenceLazy<std::optional<std::string>> nanpHit_;
    EvidenceLazy<std::optional<std::string>> intlHit_;
    EvidenceLazy<std::optional<std::string>> groupShape_;
};

// The chunk read as a bank account, a card, a resident or business registration number, or a
// tracking number with a check digit.
class NumberEvidence {
public:
    struct RRN {
        std::string birth;
        bool birthOK = false;
        bool checkOK = false;
    };

    NumberEvidence(EvidenceChunk& chunk, const SenseEvidenceEngine& engine, const std::string& region)
        : chunk_(chunk), engine_(engine), region_(region) {}

    // Digits, hyphens and spaces only.
    bool isAccountShaped();
    const std::optional<std::pair<std::string, double>>& bankHit();
    const std::optional<double>& cardFactor();
    const std::optional<std::string>& cardBrand();
    const std::optional<RRN>& rrn();
    bool biznoCheckOK();
    bool upsCheckOK();

private:
    EvidenceChunk& chunk_;
    const SenseEvidenceEngine& engine_;
    const std::string& region_;
    EvidenceLazy<bool> accountShaped_;
    EvidenceLazy<std::optional<std::pair<std::string, double>>> bankHit_;
    EvidenceLazy<std::optional<double>> cardFactor_;
    EvidenceLazy<std::optional<std::string>> cardBrand_;
    EvidenceLazy<std::optional<RRN>> rrn_;
    EvidenceLazy<bool> biznoCheckOK_;
    EvidenceLazy<bool> upsCheckOK_;
};

// The chunk read as arithmetic or as a date or time of day.
class ExpressionEvidence {
public:
    enum class DateKind { ymd, md, mdy, compact, time };
    struct DateShape {
        DateKind kind = DateKind::ymd;
        bool valid = false;
    };

    explicit ExpressionEvidence(EvidenceChunk& chunk) : chunk_(chunk) {}

    const std::optional<double>& mathValue();
    // The first operator that cannot be read as part of a number's writing.
    const std::optional<std::string>& clearOperator();
    bool hyphenOnly();
    const std::optional<std::string>& leadingZeroOperand();
    const std::optional<DateShape>& date();

private:
    EvidenceChunk& chunk_;
    EvidenceLazy<std::optional<double>> mathValue_;
    EvidenceLazy<std::optional<std::string>> clearOperator_;
    EvidenceLazy<bool> hyphenOnly_;
    EvidenceLazy<std::optional<std::string>> leadingZeroOperand_;
    EvidenceLazy<std::optional<DateShape>> date_;
};

// How much of the text the chunk, the other findings beside it and the cue words around it cover
// for the hypothesis a wildcard rule is asked about.
class CoverageEvidence {
public:
    CoverageEvidence(EvidenceChunk& chunk, const std::map<std::string, std::vector<std::string>>& cueWords,
                     std::size_t total)
        : chunk_(chunk), cueWords_(cueWords), total_(total) {}

    std::optional<std::string> hypothesis; // the target of a wildcard rule
    std::vector<TextRange> beside;         // the other findings, outside the chunk

    double hypothesisCoverage();
    bool isCueWordBeside(std::string_view word);

private:
    EvidenceChunk& chunk_;
    const std::map<std::string, std::vector<std::string>>& cueWords_;
    std::size_t total_ = 0;
    std::map<std::string, double> byHypothesis_;
};

class EvidenceContext {
public:
    EvidenceContext(const SenseEvidenceEngine& engine, const std::u16string& ns, TextRange range,
                    std::string region, const std::vector<SenseFacts::Detection>& detections,
                    const std::map<std::string, std::vector<std::string>>& cueWords, std::size_t total);
    EvidenceContext(const EvidenceContext&) = delete;
    EvidenceContext& operator=(const EvidenceContext&) = delete;

    const SenseEvidenceEngine& engine;
    const std::string region;
    const std::vector<SenseFacts::Detection>& detections;
    double coverage = 0; // of the chunk alone

    EvidenceChunk chunk;
    PhoneEvidence phones;
    NumberEvidence numbers;
    ExpressionEvidence expressions;
    CoverageEvidence target;
};

// The graphemes of `text` that are not white space or line breaks: what coverage is counted in,
// by the engine and by the checks alike.
std::size_t nonWhitespaceCharacters(std::string_view text);

} // namespace velmo
