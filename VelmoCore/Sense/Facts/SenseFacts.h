#pragma once

// The facts of a selected text: its language, counts and shape, and the dates, links, phones,
// addresses, amounts, quantities, zoned times, colours, tracking numbers and arithmetic in it. The
// lists are found in at most its first `maxAnalyzed` characters; the counts cover the whole text,
// and so do the sensitive findings, which must guard a card or key wherever it stands. Ranges are
// UTF-16 units into the text (the analysed beginning is a prefix of it, so its ranges are the
// same). Pure; `analyze` is safe from any thread and keeps nothing between calls but tables and
// patterns built once.

#include "Base/Regex.h"
#include "Base/Time.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmo {

class LanguageRecognizer;

struct SenseFacts {
    enum class LooksLike { word, sentence, list, code, json };
    enum class SensitiveKind { card, apiKey, privateKey, rrn };

    struct Amount {
        double value = 0;
        std::string currency; // ISO 4217
        TextRange range;
        friend bool operator==(const Amount&, const Amount&) = default;
    };
    struct Quantity {
        double value = 0;
        std::string unit; // as written
        TextRange range;
        friend bool operator==(const Quantity&, const Quantity&) = default;
    };
    struct ZonedTime {
        int hour = 0;
        int minute = 0;
        std::string abbreviation; // in capitals
        TextRange range;
        friend bool operator==(const ZonedTime&, const ZonedTime&) = default;
    };
    struct ColorCode {
        int red = 0;
        int green = 0;
        int blue = 0;
        bool isHex = false;
        TextRange range;
        friend bool operator==(const ColorCode&, const ColorCode&) = default;
    };
    struct Tracking {
        std::string carrier;
        std::string number;
        friend bool operator==(const Tracking&, const Tracking&) = default;
    };
    struct Sensitive {
        SensitiveKind kind = SensitiveKind::card;
        TextRange range;
        friend bool operator==(const Sensitive&, const Sensitive&) = default;
    };
    struct Detection {
        enum class Kind { date, url, email, phone, address };
        Kind kind = Kind::date;
        TextRange range;
        friend bool operator==(const Detection&, const Detection&) = default;
    };

    // What `analyze` uses besides the text: tests pass a recogniser and a region of their own.
    struct Services {
        const LanguageRecognizer* recognizer = nullptr; // nullptr: the shared one
        std::optional<std::string> region;              // for phone numbers; absent: the user's
    };

    static constexpr std::size_t maxAnalyzed = 2000;
    // Language recognition sees at most this many characters.
    static constexpr std::size_t maxRecognized = 600;

    std::optional<std::string> language;
    double languageConfidence = 0;
    std::size_t chars = 0;
    std::size_t words = 0;
    std::size_t lines = 0;
    std::vector<LooksLike> looksLike;
    std::vector<std::string> dates;
    std::vector<std::string> datePhrases;
    std::size_t urls = 0;
    std::size_t emails = 0;
    std::size_t phones = 0;
    std::size_t addresses = 0;
    std::vector<Amount> amounts;
    std::vector<Quantity> quantities;
    std::vector<ZonedTime> timeZones;
    std::vector<ColorCode> colors;
    std::vector<Tracking> tracking;
    // Card numbers, access keys and tokens, private-key blocks and resident registration numbers
    // of the whole text, ordered by position; overlapping findings of different kinds all stay.
    std::vector<Sensitive> sensitive;
    std::optional<double> math;
    bool truncated = false;
    std::vector<Detection> detections;

    friend bool operator==(const SenseFacts&, const SenseFacts&) = default;

    // `now` is accepted and not read: the same text always gives the same facts. Text that is not
    // UTF-8 is read as if repaired with U+FFFD.
    static SenseFacts analyze(std::string_view text, Time::SystemTime now);
    static SenseFacts analyze(std::string_view text, Time::SystemTime now, const Services& services);

    // The date-phrase extractor on its own (the field bears its name): relative date words and
    // phrases of the language ("tomorrow", "다음 주 월요일"); a
    // phrase already holding a later find keeps it out.
    static std::vector<std::string> findDatePhrases(std::string_view text,
                                                    const std::optional<std::string>& language);
};

std::string_view rawValue(SenseFacts::LooksLike shape);
std::optional<SenseFacts::LooksLike> looksLikeFromRaw(std::string_view raw);
std::string_view rawValue(SenseFacts::SensitiveKind kind);
std::optional<SenseFacts::SensitiveKind> sensitiveKindFromRaw(std::string_view raw);
std::string_view rawValue(SenseFacts::Detection::Kind kind);
std::optional<SenseFacts::Detection::Kind> detectionKindFromRaw(std::string_view raw);

namespace SensitiveData {

// The sensitive findings of a text, sorted by location; findings at the same location keep the
// order cards, keys, private key, resident numbers. A private key runs to the end of the text.
std::vector<SenseFacts::Sensitive> find(std::string_view text);

} // namespace SensitiveData

} // namespace velmo
