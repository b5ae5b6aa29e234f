// Feeds arbitrary bytes to the arithmetic reader, the facts and the evidence judgement of the
// shipped rules, and checks what must hold for every input: a value only when finite, ranges inside
// the text, sensitive findings in order, at most six verdicts, each inside the text and in order.

#include "Base/Text.h"
#include "Sense/Facts/MathExpression.h"
#include "Sense/Facts/SenseEvidenceEngine.h"
#include "Sense/Facts/SenseFacts.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

using namespace velmo;

namespace {

void checkRange(const TextRange& range, std::size_t length) {
    if (range.location > length || range.length > length - range.location) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    if (std::optional<double> value = MathExpression::evaluate(text); value && !std::isfinite(*value))
        std::abort();

    const SenseFacts facts = SenseFacts::analyze(text, {}, {nullptr, std::string("KR")});
    const std::string repaired = Text::repairUTF8(text);
    const std::size_t length = Text::utf16Length(repaired);
    if (facts.chars > length) std::abort();
    std::size_t previous = 0;
    for (const SenseFacts::Sensitive& found : facts.sensitive) {
        checkRange(found.range, length);
        if (found.range.location < previous) std::abort();
        previous = found.range.location;
    }
    for (const SenseFacts::Detection& found : facts.detections)
        checkRange(found.range, length);
    for (const SenseFacts::Amount& found : facts.amounts)
        checkRange(found.range, length);
    for (const SenseFacts::ColorCode& found : facts.colors) {
        checkRange(found.range, length);
        if (found.red > 255 || found.green > 255 || found.blue > 255) std::abort();
    }
    for (const SenseFacts::ZonedTime& found : facts.timeZones)
        if (found.hour > 23 || found.minute > 59) std::abort();

    const std::vector<SenseVerdict> verdicts = SenseEvidenceEngine::shared()->judge(
        repaired, {}, {}, facts.detections, facts.chars, std::string("KR"));
    if (verdicts.size() > SenseEvidenceEngine::maxChunks) std::abort();
    std::size_t end = 0;
    for (const SenseVerdict& verdict : verdicts) {
        checkRange(verdict.range, length);
        if (verdict.range.location < end) std::abort();
        end = verdict.range.end();
        if (!std::isfinite(verdict.coverage)) std::abort();
        for (std::size_t i = 0; i < verdict.hypotheses.size(); ++i)
            if (i > 0 && verdict.hypotheses[i].certain) std::abort();
    }
    return 0;
}
