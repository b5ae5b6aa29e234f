#pragma once

// The 48 named checks of the evidence engine and the per-chunk context they read. A check looks
// at one chunk and answers with a hit (a detail for the rule's "{}" and a factor for its weight) or
// nothing; the rules decide what the evidence means. Every feature of the context is computed at
// most once per chunk, whichever check asks first. A context belongs to the thread judging its
// chunk.

#include "Base/Regex.h"
#include "Sense/Facts/SenseFacts.h"
#include "Sense/Facts/SenseLocaleData.h"
#include "Sense/Facts/SenseRule.h"

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace velmo {

class SenseEvidenceEngine;

// The graphemes of `text` that are not white space or line breaks: what coverage is counted in,
// by the engine and by the checks alike.
std::size_t nonWhitespaceCharacters(std::string_view text);

struct EvidenceHit {
    std::optional<std::string> detail;
    double factor = 1;
};

class EvidenceContext {
public:
    struct Phone {
        bool hadPlus = false;
        std::optional<std::string> cc;
        std::string national;
        const SenseLocaleData* locale = nullptr;
    };
    enum class DateKind { ymd, md, mdy, compact, time };
    struct DateShape {
        DateKind kind = DateKind::ymd;
        bool valid = false;
    };
    struct RRN {
        std::string birth;
        bool birthOK = false;
        bool checkOK = false;
    };

    const SenseEvidenceEngine& engine;
    const std::u16string& ns; // the whole judged text
    TextRange range;
    std::string region;
    const std::vector<SenseFacts::Detection>& detections;
    std::string chunk;
    double coverage = 0;
    std::optional<std::string> hypothesis; // the target of a wildcard rule
    std::map<std::string, double> sharedCache;
    std::vector<TextRange> beside;
    const std::map<std::string, std::vector<std::string>>& cueWords;
    std::size_t total = 0;

    EvidenceContext(const SenseEvidenceEngine& engine, const std::u16string& ns, TextRange range,
                    std::string region, const std::vector<SenseFacts::Detection>& detections,
                    const std::map<std::string, std::vector<std::string>>& cueWords, std::size_t total);

    // Shared features.
    const std::string& digits();
    const std::vector<long long>& groups();
    bool isAllDigits() const;
    bool hasLeadingPlus() const;
    std::string groupsText();
    const std::string& before();
    const std::string& after();

    // Phones.
    bool isPhoneShaped();
    const Phone& phone();
    const std::optional<std::pair<std::string, const SensePhoneEntry*>>& phoneTableHit();
    const std::optional<std::string>& phonePartialHit();
    const std::optional<std::string>& phoneNoneHit();
    const std::optional<std::string>& nanpHit();
    const std::optional<std::string>& intlHit();
    const std::optional<std::string>& phoneGroupShape();

    // Accounts, arithmetic, dates, tracking.
    bool isAccountShaped();
    const std::optional<std::pair<std::string, double>>& bankHit();
    const std::optional<double>& mathValue();
    const std::optional<std::string>& clearOperator();
    bool hyphenOnly();
    const std::optional<std::string>& leadingZeroOperand();
    const std::optional<DateShape>& date();
    bool upsCheckOK();

    // Cards, identity numbers, coverage.
    const std::optional<double>& cardFactor();
    const std::optional<std::string>& cardBrand();
    const std::optional<RRN>& rrn();
    bool biznoCheckOK();
    double hypothesisCoverage();
    bool isCueWordBeside(std::string_view word);

private:
    // The chunk's characters (grapheme clusters).
    std::vector<std::string> characters_;

    template <typename T> struct Lazy {
        bool done = false;
        T value{};
    };
    Lazy<std::string> digits_;
    Lazy<std::vector<long long>> groups_;
    Lazy<std::string> before_;
    Lazy<std::string> after_;
    Lazy<bool> phoneShaped_;
    Lazy<Phone> phone_;
    Lazy<std::optional<std::pair<std::string, const SensePhoneEntry*>>> phoneTableHit_;
    Lazy<std::optional<std::string>> phonePartialHit_;
    Lazy<std::optional<std::string>> phoneNoneHit_;
    Lazy<std::optional<std::string>> nanpHit_;
    Lazy<std::optional<std::string>> intlHit_;
    Lazy<std::optional<std::string>> phoneGroupShape_;
    Lazy<bool> accountShaped_;
    Lazy<std::optional<std::pair<std::string, double>>> bankHit_;
    Lazy<std::optional<double>> mathValue_;
    Lazy<std::optional<std::string>> clearOperator_;
    Lazy<bool> hyphenOnly_;
    Lazy<std::optional<std::string>> leadingZeroOperand_;
    Lazy<std::optional<DateShape>> date_;
    Lazy<bool> upsCheckOK_;
    Lazy<std::optional<double>> cardFactor_;
    Lazy<std::optional<std::string>> cardBrand_;
    Lazy<std::optional<RRN>> rrn_;
    Lazy<bool> biznoCheckOK_;
};

namespace SenseEvidenceChecks {

using Check = std::optional<EvidenceHit> (*)(EvidenceContext&, const SenseRule&);

// The 48 check names in their order.
const std::vector<std::string>& names();
// The check of a name, or nullptr.
Check find(std::string_view name);

// Helpers the checks share, exposed for their tests.
// The part of a national number that a phone entry recognises, or nothing.
std::optional<std::string> matchedPrefix(const SensePhoneEntry& entry, const std::string& national);
// "42" for whole values below 1e12 in magnitude, else the "%.4g" form ("3.333", "1.5e+12").
std::string formatMathValue(double value);
bool isValidDate(long long year, long long month, long long day);
// Case-insensitive; a word of ASCII letters at both ends counts only between non-letters.
bool containsWord(std::string_view text, std::string_view word);

} // namespace SenseEvidenceChecks

} // namespace velmo
