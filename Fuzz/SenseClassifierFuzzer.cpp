// Feeds arbitrary bytes to the classification, the local decision and the trace lines, and to the
// signal validators directly, and checks what must hold for every input: signals inside the
// scanned text and in order, coverages between 0 and 1, at most one match per intent, and a
// certain intent only when some match is certain.

#include "Base/Text.h"
#include "Sense/Classifier/SenseClassifierPatterns.h"
#include "Sense/Classifier/SenseIntentClassifier.h"
#include "Sense/Classifier/SenseSignalChecks.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>

using namespace velmo;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    namespace SIC = SenseIntentClassifier;
    for (auto check : {SIC::isDateLike, SIC::isValidISBN, SIC::looksLikeShellCommand, SIC::isBase64Text,
                       SIC::isValidCoordinate, SIC::isValidJWT, SIC::isValidSSHKey, SIC::isValidBase58Check,
                       SIC::isValidBech32, SIC::isValidIBAN, SIC::isValidRRN, SIC::isValidIPv4})
        (void)check(text);
    const std::u16string units = Text::toUTF16(Text::repairUTF8(text));
    const std::vector<SIC::Line> lines = SIC::lines(units);
    for (TextRange row : SIC::tableRows(lines))
        if (row.end() > units.size()) std::abort();
    if (auto broken = SIC::brokenLinesRange(lines); broken && broken->end() > units.size()) std::abort();

    const SenseFacts facts = SenseFacts::analyze(text, {}, {nullptr, std::string("KR")});
    const SenseIntentReport report =
        SIC::classify(text, facts, "ko-KR", 1, std::string("KR"), *SenseEvidenceEngine::shared(),
                      SenseSignalWeights::shared(), std::nullopt);
    const std::size_t length =
        Text::utf16Length(Text::graphemePrefix(Text::repairUTF8(text), SenseFacts::maxAnalyzed));
    std::size_t previous = 0;
    for (const SenseSignal& signal : report.signals) {
        if (signal.range.end() > length || signal.range.location < previous) std::abort();
        if (signal.coverage < 0 || signal.coverage > 1.0000001) std::abort();
        previous = signal.range.location;
    }
    std::set<SenseIntent> seen;
    bool anyCertain = false;
    for (const SenseIntentMatch& match : report.intents) {
        if (!seen.insert(match.intent).second) std::abort();
        anyCertain |= match.certainty == SenseCertainty::certain;
    }
    if (report.certain.has_value() != anyCertain) std::abort();
    std::size_t lineCount = 0;
    const SenseLocalResult result =
        SIC::decide(report, {{"do:search", "builtin.search", "search", "Search the web", {}}}, "ko-KR",
                    [&](const std::string&) { ++lineCount; });
    if (lineCount < SIC::debugLines(report).size()) std::abort();
    if ((result.kind == SenseLocalResult::Kind::pass) != !report.certain) std::abort();
    return 0;
}
