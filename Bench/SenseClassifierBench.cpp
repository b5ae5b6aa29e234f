// The classification runs for every selection in sense mode, after the facts, within the same
// budget. Measured on a 2,000-character mixed text whose facts are made before, beside a bare pass
// of the same patterns over the same text (the cues over its first 600 characters): the classifier
// should cost no more than that pass, its pre-tests skipping the patterns a text cannot match. The
// hostile texts show the worst case.

#include "Base/Text.h"
#include "Sense/Classifier/SenseClassifierPatterns.h"
#include "Sense/Classifier/SenseIntentClassifier.h"

#include <benchmark/benchmark.h>
#include <string>
#include <vector>

using namespace velmo;

namespace {

const std::string& mixedText() {
    static const std::string text = [] {
        static const char* const pieces[] = {
            "내일 오후 3시에 회의가 있어요. 연락처는 010-1234-5678 이고 ",
            "메일은 kim@example.com 입니다. The invoice of $1,234.50 is due on 2024-05-17; ",
            "call (415) 555-2671 or see https://example.com/orders/42 for tracking 1Z999AA10123456784. ",
            "계좌 3333-12-1234567 로 120,000원을 보내 주세요. Meet at 3pm KST near 서울특별시 중구 세종대로 "
            "110. ",
            "Colour #1e90ff, speed 120 km/h, total 12 x 4 = 48. ",
        };
        std::string built;
        for (std::size_t index = 0; Text::graphemeCount(built) < 2000; ++index)
            built += pieces[index % std::size(pieces)];
        return Text::graphemePrefix(built, 2000);
    }();
    return text;
}

std::string repeated(std::string_view piece, std::size_t times) {
    std::string text;
    for (std::size_t i = 0; i < times; ++i)
        text += piece;
    return text;
}

void classifyText(benchmark::State& state, const std::string& text) {
    const SenseFacts facts = SenseFacts::analyze(text, {}, {nullptr, std::string("KR")});
    const SenseEvidenceEngine& engine = *SenseEvidenceEngine::shared();
    const SenseSignalWeights weights;
    (void)SenseIntentClassifier::classify(text, facts, "ko-KR", std::nullopt, std::string("KR"), engine,
                                          weights, std::nullopt);
    for (auto _ : state)
        benchmark::DoNotOptimize(SenseIntentClassifier::classify(
            text, facts, "ko-KR", std::nullopt, std::string("KR"), engine, weights, std::nullopt));
}

void SenseClassifyMixed(benchmark::State& state) {
    classifyText(state, mixedText());
}
BENCHMARK(SenseClassifyMixed)->Unit(benchmark::kMicrosecond);

void SenseClassifyHostile(benchmark::State& state) {
    // The last three: a long run of digits, then a unit that the timer patterns wait for.
    static const std::vector<std::string> texts = {
        repeated("a.", 1000),        repeated("#", 2000),          repeated("1", 2000),
        repeated("ab_Cd-1.2 ", 200), repeated("x  y\n", 400),      repeated("1", 1999) + "분",
        repeated("1", 1999) + "分",  repeated("1", 1998) + "時間",
    };
    classifyText(state, texts[static_cast<std::size_t>(state.range(0))]);
}
BENCHMARK(SenseClassifyHostile)->DenseRange(0, 7)->Unit(benchmark::kMicrosecond);

// The floor: every pattern of the classifier once over the same text, the cues over 600
// characters.
void SenseClassifierBarePatterns(benchmark::State& state) {
    namespace SIC = SenseIntentClassifier;
    const std::string& text = mixedText();
    const std::string sample = Text::graphemePrefix(text, 600);
    std::vector<const Regex*> whole;
    for (const SIC::Rule& rule : SIC::rules())
        if (rule.regex && *rule.regex) whole.push_back(&**rule.regex);
    static const std::optional<Regex> fileRef = [] {
        auto made = Regex::make(
            R"((?<![\w/.@:~\\-])(?:[\w-][\w.-]*/)*[\w-][\w.-]*\.(?:md|txt|pdf|json|swift|rs|py|js|ts|png|zip)(?![\w/-]))",
            RegexOptions{.caseInsensitive = true});
        return made ? std::optional<Regex>(*made) : std::nullopt;
    }();
    for (const auto* single :
         {&SIC::cardRunRegex(), &SIC::base64Regex(), &SIC::ipv6Regex(), &SIC::mediaURIRegex(),
          &SIC::multiSpaceRegex(), &SIC::flightNumberRegex(), &fileRef})
        if (*single) whole.push_back(&**single);
    // Each cue as one alternation of its parts.
    std::vector<Regex> cues;
    for (const SIC::Cue& cue : SIC::cues()) {
        std::string alternation;
        for (const SensePattern& part : cue.parts)
            alternation += (alternation.empty() ? "" : "|") + part.text();
        auto made =
            Regex::make(alternation, RegexOptions{.caseInsensitive = cue.parts.front().caseInsensitive()});
        if (made) cues.push_back(std::move(made).value());
    }
    for (auto _ : state) {
        for (const Regex* regex : whole)
            benchmark::DoNotOptimize(regex->matches(text));
        for (const Regex& cue : cues)
            benchmark::DoNotOptimize(cue.firstMatch(sample));
        benchmark::DoNotOptimize(SIC::codePattern()->firstMatch(sample));
    }
}
BENCHMARK(SenseClassifierBarePatterns)->Unit(benchmark::kMicrosecond);

} // namespace
