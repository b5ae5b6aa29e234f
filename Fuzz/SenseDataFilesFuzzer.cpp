// Feeds arbitrary bytes to the readers of the rule file and of a locale file, and judges a few
// texts with whatever they accept: a file either decodes whole or not at all, and an engine of any
// decoded rules and tables judges without failing.

#include "Sense/Facts/SenseEvidenceEngine.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

using namespace velmo;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::optional<SenseEvidenceEngine::LoadedResources> rules = SenseEvidenceEngine::decodeRuleFile(text);
    std::optional<SenseLocaleData> table = SenseEvidenceEngine::decodeLocaleFile(text);
    if (!rules && !table) return 0;
    std::vector<SenseLocaleData> tables;
    if (table) tables.push_back(*table);
    const SenseEvidenceEngine engine(rules ? rules->rules : std::vector<SenseRule>{},
                                     rules ? rules->hypotheses : std::vector<SenseHypothesisInfo>{}, tables);
    for (std::string_view sample : {"010-1234-5678 / 02-123-4567", "+82 10-1234-5678", "4111 1111 1111 1111",
                                    "우편번호 04524", "(415) 555-2671"}) {
        const std::vector<SenseVerdict> verdicts =
            engine.judge(sample, {}, {}, {}, 20, table ? table->region : std::string("KR"));
        if (verdicts.size() > SenseEvidenceEngine::maxChunks) std::abort();
    }
    return 0;
}
