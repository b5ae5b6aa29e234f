#pragma once

// The closed vocabulary of signal kinds: for each kind its Korean label, the intent it points to
// and whether it is weak (a shape-only guess or a layout hint that may back a candidate intent but
// never a certain one), and the maps from the evidence engine's hypotheses to kinds. Constant
// tables built once; safe from any thread.

#include "Sense/Classifier/SenseIntent.h"

#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace velmo {

struct SenseSignalKind {
    std::string label; // Korean, shown to people
    SenseIntent intent = SenseIntent::plain;
    bool weak = false;
};

namespace SenseIntentClassifier {

// The 73 kinds, looked up by kind.
const std::map<std::string, SenseSignalKind, std::less<>>& signalKinds();
const SenseSignalKind* signalKind(std::string_view kind);
// A kind outside the table is not weak and has no intent.
bool isWeakKind(std::string_view kind);
std::optional<SenseIntent> intentOfKind(std::string_view kind);
// The kind's label, or the kind itself outside the table.
std::string kindLabel(std::string_view kind);

// Hypothesis id → the kind a certain verdict for it yields (nine, each of the same name).
const std::map<std::string, std::string, std::less<>>& certainKinds();
// Hypothesis id → the kind a strong but uncertain candidate for it yields (nine; none for "card").
const std::map<std::string, std::string, std::less<>>& guessKinds();
// "email" and "phone": what the contact card counts.
const std::set<std::string, std::less<>>& contactKinds();
// The kinds that carry a learnable "signal.<kind>" rule: not weak, and not made by the evidence
// engine (no value of the two hypothesis maps). 48 kinds.
const std::set<std::string, std::less<>>& signalRuleKinds();
// The same set under the name the learning code knows it by.
inline const std::set<std::string, std::less<>>& learnableKinds() {
    return signalRuleKinds();
}
// The rule-bearing kinds sorted ascending, one learnable rule each.
std::vector<std::string> sortedSignalRuleKinds();

// The intent of a hypothesis: that of its certain kind, else of its guess kind, else none.
std::optional<SenseIntent> intent(std::string_view hypothesis);

} // namespace SenseIntentClassifier

} // namespace velmo
