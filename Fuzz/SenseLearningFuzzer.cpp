// Feeds arbitrary bytes to the readers of the habit learning file and of growth proposal payloads,
// and checks that what they accept writes back to a stable form.

#include "Sense/Store/SenseLearning.h"
#include "Sense/Store/SenseProposals.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

using namespace velmo;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    if (auto learning = SenseLearning::decode(text)) {
        // Times are written in whole seconds, so the first write is the fixed point.
        const std::string written = learning->encode();
        auto again = SenseLearning::decode(written);
        if (!again || again->encode() != written) std::abort();
    }

    if (auto intent = SenseProposals::intent(text)) {
        if (intent->source != "learned") std::abort();
        auto again = SenseProposals::intent(
            SenseProposals::intentPayload(intent->id, intent->ko, intent->en, intent->symbol));
        if (!again || again->id != intent->id || again->ko != intent->ko || again->en != intent->en)
            std::abort();
    }

    for (const char* source : {"default", "chatgpt"}) {
        if (auto rule = SenseProposals::rule(text, source)) {
            if (rule->source == "default") std::abort();
            if ((rule->kind == SenseRuleKind::cue) != (rule->check == "cue")) std::abort();
            auto again = SenseProposals::rule(SenseProposals::rulePayload(*rule), rule->source);
            if (!again || again->id != rule->id || again->words != rule->words ||
                again->pattern != rule->pattern)
                std::abort();
        }
    }
    return 0;
}
