#pragma once

// The facts of a selected text, found in at most its first `maxAnalyzed` characters. Ranges are
// UTF-16 units into that analysed beginning. Pure; `analyze` is safe from any thread and keeps no
// state between calls.

#include "Base/Regex.h"
#include "Base/Time.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmo {

struct SenseFacts {
    enum class SensitiveKind { card, apiKey, privateKey, rrn };

    struct Sensitive {
        SensitiveKind kind = SensitiveKind::card;
        TextRange range;
        friend bool operator==(const Sensitive&, const Sensitive&) = default;
    };

    static constexpr std::size_t maxAnalyzed = 2000;

    // Card numbers, access keys and tokens, private-key blocks and resident registration numbers,
    // ordered by position; overlapping findings of different kinds all stay.
    std::vector<Sensitive> sensitive;

    friend bool operator==(const SenseFacts&, const SenseFacts&) = default;

    // `now` is accepted for the facts that read the calendar; the same text always gives the same
    // facts.
    static SenseFacts analyze(std::string_view text, Time::SystemTime now);
};

std::string_view rawValue(SenseFacts::SensitiveKind kind);
std::optional<SenseFacts::SensitiveKind> sensitiveKindFromRaw(std::string_view raw);

namespace SensitiveData {

// The sensitive findings of an analysed text (already cut to `maxAnalyzed` characters), sorted by
// location; findings at the same location keep the order cards, keys, private key, resident numbers.
std::vector<SenseFacts::Sensitive> find(std::string_view analysedText);

} // namespace SensitiveData

} // namespace velmo
