// The facts and the evidence judgement run for every selection in sense mode, ahead of the
// classifier, within a budget of about 2 ms. Measured on a 2,000-character mixed text (the most
// the facts analyse) beside the bare libraries they wrap on the same text: language recognition
// on 600 characters, one ICU word pass and the phone matcher. The facts should stay within twice
// that floor.

#include "Base/Text.h"
#include "Sense/Facts/SenseEvidenceEngine.h"
#include "Sense/Facts/SenseFacts.h"

#include <benchmark/benchmark.h>
#include <cld2/public/compact_lang_det.h>
#include <memory>
#include <phonenumbers/phonenumbermatch.h>
#include <phonenumbers/phonenumbermatcher.h>
#include <phonenumbers/phonenumberutil.h>
#include <string>
#include <unicode/brkiter.h>
#include <unicode/locid.h>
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

std::size_t nonWhitespace(const std::string& text) {
    std::size_t count = 0;
    for (char32_t c : Text::codePoints(text))
        count += Text::isWhitespace(c, Text::Whitespace::whiteSpaceAndNewlines) ? 0 : 1;
    return count;
}

void SenseFactsAnalyze(benchmark::State& state) {
    const std::string& text = mixedText();
    (void)SenseFacts::analyze(text, {}, {nullptr, std::string("KR")});
    for (auto _ : state)
        benchmark::DoNotOptimize(SenseFacts::analyze(text, {}, {nullptr, std::string("KR")}));
}
BENCHMARK(SenseFactsAnalyze)->Unit(benchmark::kMicrosecond);

void SenseFactsAnalyzeAndJudge(benchmark::State& state) {
    const std::string& text = mixedText();
    const std::shared_ptr<SenseEvidenceEngine>& engine = SenseEvidenceEngine::shared();
    const std::size_t total = nonWhitespace(text);
    for (auto _ : state) {
        const SenseFacts facts = SenseFacts::analyze(text, {}, {nullptr, std::string("KR")});
        benchmark::DoNotOptimize(engine->judge(text, {}, {}, facts.detections, total, std::string("KR")));
    }
}
BENCHMARK(SenseFactsAnalyzeAndJudge)->Unit(benchmark::kMicrosecond);

// The phone matcher alone over the whole text, as the library's users call it.
void barePhoneMatches(const std::string& text) {
    const auto& util = *i18n::phonenumbers::PhoneNumberUtil::GetInstance();
    i18n::phonenumbers::PhoneNumberMatcher matcher(util, text, "KR",
                                                   i18n::phonenumbers::PhoneNumberMatcher::VALID, 65535);
    while (matcher.HasNext()) {
        i18n::phonenumbers::PhoneNumberMatch match;
        matcher.Next(&match);
        benchmark::DoNotOptimize(match.start());
    }
}

// The floor: what the wrapped libraries alone take on the same text.
void SenseFactsBareLibraries(benchmark::State& state) {
    const std::string& text = mixedText();
    const std::string recognised = Text::graphemePrefix(text, 600);
    const std::u16string units = Text::toUTF16(text);
    for (auto _ : state) {
        CLD2::Language languages[3];
        int percents[3];
        int bytes = 0;
        bool reliable = false;
        benchmark::DoNotOptimize(CLD2::ExtDetectLanguageSummary(recognised.data(),
                                                                static_cast<int>(recognised.size()), true,
                                                                languages, percents, &bytes, &reliable));
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::BreakIterator> words(
            icu::BreakIterator::createWordInstance(icu::Locale::getRoot(), status));
        words->setText(icu::UnicodeString(false, units.data(), static_cast<int32_t>(units.size())));
        int count = 0;
        while (words->next() != icu::BreakIterator::DONE)
            count += words->getRuleStatus() != UBRK_WORD_NONE;
        benchmark::DoNotOptimize(count);
        barePhoneMatches(text);
    }
}
BENCHMARK(SenseFactsBareLibraries)->Unit(benchmark::kMicrosecond);

// The largest part of that floor on its own.
void SenseFactsBarePhoneMatcher(benchmark::State& state) {
    const std::string& text = mixedText();
    for (auto _ : state)
        barePhoneMatches(text);
}
BENCHMARK(SenseFactsBarePhoneMatcher)->Unit(benchmark::kMicrosecond);

// Texts of 2,000 characters that make number patterns without a boundary try every start: digits
// alone, "1," repeated, and a currency sign before digits.
void SenseFactsNumberRuns(benchmark::State& state) {
    static const std::vector<std::string> texts = [] {
        std::string pairs;
        for (int i = 0; i < 1000; ++i)
            pairs += "1,";
        return std::vector<std::string>{std::string(2000, '1'), pairs, "$" + std::string(1999, '1')};
    }();
    const std::string& text = texts[static_cast<std::size_t>(state.range(0))];
    for (auto _ : state)
        benchmark::DoNotOptimize(SenseFacts::analyze(text, {}, {nullptr, std::string("KR")}));
}
BENCHMARK(SenseFactsNumberRuns)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

// Ten megabytes of one digit line: the counts and the sensitive-data search cover it all.
void SenseFactsHugeDigitLine(benchmark::State& state) {
    const std::string text(static_cast<std::size_t>(state.range(0)), '7');
    for (auto _ : state)
        benchmark::DoNotOptimize(SenseFacts::analyze(text, {}, {nullptr, std::string("KR")}));
}
BENCHMARK(SenseFactsHugeDigitLine)->Arg(10 * 1024 * 1024)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
