/*
 * Cuts a text to its analysed beginning, passes that to SensitiveData::find and returns the
 * findings as facts. The raw names of the sensitive kinds go through one table in both directions.
 */
#include "Sense/SenseFacts.h"

#include "Base/RawNames.h"
#include "Base/Text.h"

#include <algorithm>
#include <array>

namespace velmo {

namespace {

constexpr RawNameTable<SenseFacts::SensitiveKind, 4> sensitiveKindNames = {{
    {SenseFacts::SensitiveKind::card, "card"},
    {SenseFacts::SensitiveKind::apiKey, "apiKey"},
    {SenseFacts::SensitiveKind::privateKey, "privateKey"},
    {SenseFacts::SensitiveKind::rrn, "rrn"},
}};

} // namespace

std::string_view rawValue(SenseFacts::SensitiveKind kind) {
    return RawNames::nameOf(sensitiveKindNames, kind);
}

std::optional<SenseFacts::SensitiveKind> sensitiveKindFromRaw(std::string_view raw) {
    return RawNames::valueOf(sensitiveKindNames, raw);
}

SenseFacts SenseFacts::analyze(std::string_view text, Time::SystemTime /*now*/) {
    SenseFacts facts;
    // The cut counts graphemes, so no visible character is split. Because the cut is a prefix,
    // ranges found in it hold for the full text too.
    const std::string analysed = Text::graphemePrefix(text, maxAnalyzed);
    facts.sensitive = SensitiveData::find(analysed);
    return facts;
}

} // namespace velmo
