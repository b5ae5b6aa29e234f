#pragma once

// What the local classifier says of a selected text: the intents it points to, each with how sure
// the classifier is. Plain values, copied freely between threads.

#include "Sense/SenseIntent.h"

#include <optional>
#include <string>
#include <string_view>

namespace velmo {

// Declaration order is rank order: a surer certainty comes first.
enum class SenseCertainty { certain, candidate, needsMeaning };

std::string_view rawValue(SenseCertainty certainty);
// Exact, case-sensitive.
std::optional<SenseCertainty> senseCertaintyFromRaw(std::string_view raw);

// One intent the classifier points to.
struct SenseIntentMatch {
    SenseIntent intent = SenseIntent::plain;
    SenseCertainty certainty = SenseCertainty::candidate;
    double coverage = 0;  // share of the selection behind the intent, 0 to 1
    std::string evidence; // the reason, in Korean

    friend bool operator==(const SenseIntentMatch&, const SenseIntentMatch&) = default;
};

} // namespace velmo
