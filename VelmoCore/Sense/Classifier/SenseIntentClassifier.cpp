/*
 * Turns a text and its facts into a ranked list of intents, each with a certainty, a coverage and
 * a readable reason. classify scans for signals, collects cues, tries the contact card, judges the
 * signals grouped by intent, and then lets rules about the text as a whole add theirs. The steps
 * share one Work record and their order matters: the card's verdict changes the contact intent,
 * and the whole-text rules read the intents already added. Finally the list is sorted and at most
 * one certain intent is picked.
 */
#include "Sense/Classifier/SenseIntentClassifier.h"

#include "Base/Text.h"
#include "Sense/Classifier/SenseClassifierPatterns.h"
#include "Sense/Classifier/SenseSignalKinds.h"
#include "Sense/Classifier/SenseSignature.h"
#include "Sense/Classifier/SenseSpell.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <map>
#include <unicode/uchar.h>

namespace velmo {

namespace SenseIntentClassifier {

namespace {

using I = SenseIntent;
using C = SenseCertainty;

// Both limits count grapheme clusters, not bytes: how much of the text the cues see, and how much
// of a cue's match its evidence shows.
constexpr std::size_t sampleLength = 600;
constexpr std::size_t cueSampleLimit = 24;
// These two work as a pair: a link stays certain if it covers 90% of the text or leaves at most 3
// words outside. The reason text in signalIntent spells out both numbers and must change with
// them.
constexpr double linkCoverage = 0.9;
constexpr std::size_t wordsOutsideLink = 3;

std::string labels(const std::vector<SenseSignal>& signals) {
    std::vector<std::string> seen;
    for (const SenseSignal& signal : signals) {
        std::string label = kindLabel(signal.kind);
        // Compared by label, not by kind, so several signals with one label show it once, at the
        // place of the first.
        if (std::find(seen.begin(), seen.end(), label) == seen.end()) seen.push_back(std::move(label));
    }
    return Text::joined(seen, "·");
}

std::string percent(double fraction) {
    return SenseNumbers::percentText(fraction);
}

// "%.2f" in the C locale, whatever the process's locale.
std::string twoDecimals(double value) {
    std::array<char, 64> buffer{};
    // 0.957 becomes "0.96". to_chars writes no terminating zero, so the string is cut at
    // result.ptr.
    const auto result =
        std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::fixed, 2);
    return std::string(buffer.data(), result.ptr);
}

bool isValid(const SenseSignal& signal) {
    // validated has three states: a signal that had no check compares unequal to false and passes.
    // Only a failed check drops a signal, and "rrn" is kept even then.
    return signal.validated != false || signal.kind == "rrn";
}

std::vector<SenseSignal> strongOf(const std::vector<SenseSignal>& signals) {
    std::vector<SenseSignal> strong;
    for (const SenseSignal& signal : signals)
        if (!isWeakKind(signal.kind)) strong.push_back(signal);
    return strong;
}

bool isSpecific(const SenseSignal& signal) {
    // Names are left out because a name in a text does not tell what the text is for; the
    // whole-text rules count on this when they ask whether nothing specific was found.
    return isValid(signal) && !isWeakKind(signal.kind) && signal.kind != "personName" &&
           signal.kind != "orgName";
}

int rank(C certainty) {
    // The declaration order of SenseCertainty is the sort order of the report, so reordering that
    // enum reorders the results.
    return static_cast<int>(certainty);
}

std::size_t priority(I intent) {
    // The final tie-break. Listed intents get 0 to 19, and the others 20 plus their enum value, so
    // define (value 21) gets 41 and no two intents share a number.
    static constexpr std::array<I, 20> first = {
        I::protect,    I::saveContact, I::otp,     I::wifi, I::installExtension, I::play,    I::timer,
        I::runCommand, I::fixError,    I::table,   I::list, I::developer,        I::lookup,  I::schedule,
        I::convert,    I::findPlace,   I::contact, I::open, I::cleanup,          I::reformat};
    for (std::size_t i = 0; i < first.size(); ++i)
        if (first[i] == intent) return i;
    return first.size() + static_cast<std::size_t>(intent);
}

bool hasKind(const std::vector<SenseSignal>& signals, std::initializer_list<std::string_view> kinds) {
    // Looks at kinds alone, so a signal whose check failed counts too.
    return std::any_of(signals.begin(), signals.end(), [&](const SenseSignal& signal) {
        return std::find(kinds.begin(), kinds.end(), signal.kind) != kinds.end();
    });
}

bool holdsNumber(std::string_view text) {
    const std::u32string points = Text::codePoints(text);
    return std::any_of(points.begin(), points.end(), [](char32_t c) { return Text::hasNumericType(c); });
}

struct Work {
    Work(std::string_view text, const SenseFacts& facts) : text(text), facts(facts) {}
    // A view and a reference: a Work must not outlive the arguments of classify.
    std::string_view text;
    const SenseFacts& facts;
    // Base languages, ul of the user and tl of the text. An empty tl means that the language is
    // unknown, and it then never counts as foreign.
    std::string ul, tl;
    // The scanned part of the text in UTF-16; signal ranges are positions in it. total, in
    // contrast, counts the whole text.
    std::u16string ns;
    std::size_t total = 0;
    std::u16string sample; // the first 600 characters, as the cues and the shapes of code search them
    std::optional<std::string> appKind;
    std::optional<int> spellErrors;
    std::vector<SenseSignal> signals;
    // The first cue found for each intent, with its evidence. The whole-text rules start their
    // hints from this map.
    std::map<I, std::string> cues;
    std::vector<SenseIntentMatch> intents;
};

SenseIntentMatch signalIntent(I intent, const std::vector<SenseSignal>& group, const Work& work,
                              const SenseSignalWeights& weights, bool cardCertain) {
    // Weak kinds never make an intent certain: the threshold, the verification and the certain
    // flags are all read from the strong signals.
    const std::vector<SenseSignal> strong = strongOf(group);
    const double strongCoverage = coverage(strong, work.total, work.ns);
    const bool verified = std::any_of(strong.begin(), strong.end(),
                                      [](const SenseSignal& signal) { return signal.validated == true; });
    std::vector<const SenseSignal*> certainSignals;
    std::vector<std::string> learnable;
    for (const SenseSignal& signal : strong) {
        if (signal.certain) certainSignals.push_back(&signal);
        // Only kinds that come from rules and carry no score are passed on, so the learned weights
        // can move the threshold for these alone.
        if (!signal.score && signalRuleKinds().contains(signal.kind)) learnable.push_back(signal.kind);
    }
    const double needed = weights.coverageNeeded(learnable, SenseLocal::coverage);
    // Either way is enough: coverage at the threshold, or one signal that is certain by itself.
    // The threshold may be infinite, and then only the second way is left.
    bool certain = strongCoverage >= needed || !certainSignals.empty();
    // A certain contact card already holds these signals, so the plain contact intent steps back
    // to candidate.
    if (intent == I::contact && cardCertain) certain = false;

    std::optional<std::string> linkReason;
    // With the usual 0.8 threshold, a link covering 85% of the text passes it but lies below 90%,
    // so the words outside decide: with 3 the intent stays certain, with 4 it becomes a candidate.
    // The same test holds for an intent made certain by a single signal.
    if (intent == I::open && certain && hasKind(strong, {"url", "markdownLink", "domain", "fileRef"}) &&
        strongCoverage < linkCoverage) {
        std::vector<TextRange> ranges;
        for (const SenseSignal& signal : strong)
            ranges.push_back(signal.range);
        // The ranges of all strong signals are cut out, not just the links', so a date beside the
        // link does not count as words outside it.
        const std::size_t words = wordsOutside(ranges, work.ns);
        if (words > wordsOutsideLink) {
            certain = false;
            linkReason = "링크 밖 글이 " + std::to_string(words) + "낱말(90% 미만이면 3낱말 이하여야 함)";
        }
    }

    if (certain) {
        // The coverage shown is that of the strong signals, the figure the decision was based on.
        std::string evidence = labels(strong) + "이 글의 " + percent(strongCoverage) + "%";
        if (verified) evidence += ", 검증 통과";
        if (!certainSignals.empty() && certainSignals.front()->score)
            evidence +=
                ", 가설 점수 " + SenseVerdict::signedText(*certainSignals.front()->score) + "(확실 기준 5.0)";
        return {intent, C::certain, strongCoverage, std::move(evidence)};
    }

    // A candidate reports the coverage of its whole group, weak signals included, so it can be
    // higher than the figure that missed the threshold.
    const double allCoverage = coverage(group, work.total, work.ns);
    std::string reason;
    if (linkReason) {
        reason = *linkReason;
    } else if (strong.empty()) {
        // With no strong signal the reason names the best score in the group, or, if none has a
        // score, says that the pattern is too broad.
        std::optional<double> best;
        for (const SenseSignal& signal : group)
            if (signal.score && (!best || *signal.score > *best)) best = signal.score;
        reason = best ? "근거 점수 " + SenseVerdict::signedText(*best) +
                            " — 확실 기준 5.0·2등과 2.0 차이에 못 미침"
                      : "넓은 패턴이라 확실의 근거로 못 씀";
    } else if (intent == I::contact && cardCertain) {
        reason = "명함으로 묶임";
    } else {
        // An infinite threshold is shown as 100, since it has no percentage of its own.
        reason = "확실 기준 " + (std::isinf(needed) ? std::string("100") : percent(needed)) + "% 미만";
    }
    return {intent, C::candidate, allCoverage,
            labels(group) + "이 글의 " + percent(allCoverage) + "%, " + reason};
}

void wholeTextRules(Work& work) {
    const SenseFacts& facts = work.facts;
    auto& intents = work.intents;
    const auto append = [&](I intent, C certainty, double coverage, std::string evidence) {
        intents.push_back({intent, certainty, coverage, std::move(evidence)});
    };
    const auto looks = [&](SenseFacts::LooksLike shape) {
        return std::find(facts.looksLike.begin(), facts.looksLike.end(), shape) != facts.looksLike.end();
    };

    // These pointers stay valid because this function adds to work.intents only and never changes
    // work.signals.
    std::vector<const SenseSignal*> valid, specific;
    for (const SenseSignal& signal : work.signals) {
        if (isValid(signal)) valid.push_back(&signal);
        if (isSpecific(signal)) specific.push_back(&signal);
    }
    const std::size_t specificCount = specific.size();
    const bool isSingleWord = facts.words == 1 && facts.lines == 1 && looks(SenseFacts::LooksLike::word);
    const std::u32string points = Text::codePoints(work.text);
    const bool hasNumber =
        std::any_of(points.begin(), points.end(), [](char32_t c) { return Text::hasNumericType(c); });
    const bool isSentence = looks(SenseFacts::LooksLike::sentence);
    // Japanese and Chinese texts of two or more words on one line count as sentences even when the
    // facts do not give them that shape.
    const bool sentenceLike = isSentence || ((work.tl == "ja" || work.tl == "zh") && !isSingleWord &&
                                             facts.words >= 2 && facts.lines == 1);
    bool isCode = false, langDiff = false;
    // Code is tested first, so langDiff stays false for it and code never gets a translate intent.
    // The kind of the app is enough by itself, whatever the text looks like.
    if (looks(SenseFacts::LooksLike::code) || looks(SenseFacts::LooksLike::json) ||
        codePattern().firstMatch(work.sample) || (work.appKind && codeAppKinds().contains(*work.appKind))) {
        isCode = true;
    } else if (sentenceLike) {
        langDiff = !work.tl.empty() && work.tl != work.ul;
    }
    // Wider than langDiff: it ignores the text's shape, so a single foreign word qualifies for
    // listening and pronouncing.
    const bool foreign = !work.tl.empty() && work.tl != work.ul;
    // Whether letters make at least 80% of the characters that are neither space nor punctuation;
    // a pass over every character, so asked only where it decides.
    const auto mostlyLetters = [&] {
        std::size_t counted = 0, letters = 0;
        Text::forEachGrapheme(work.text, [&](std::string_view character) {
            // The first code point speaks for the whole cluster, so a letter with combining
            // accents counts as one letter. "don't" gives 4 letters of 4, as the apostrophe is
            // skipped; "C++" gives 1 of 3, as "+" is a symbol and not punctuation.
            const std::u32string scalars = Text::codePoints(character);
            if (scalars.empty()) return;
            const auto first = static_cast<UChar32>(scalars.front());
            if (Text::isWhitespace(scalars.front(), Text::Whitespace::whiteSpaceAndNewlines) ||
                u_ispunct(first))
                return;
            ++counted;
            if (u_isalpha(first)) ++letters;
        });
        // Without the first test a text of punctuation alone would pass, as 0 >= 0.
        return counted >= 1 && static_cast<double>(letters) >= 0.8 * static_cast<double>(counted);
    };
    // False for texts made only of single Hangul letters, such as "ㅋㅋㅋ", which are no words to
    // look up.
    const bool hasNonJamo = std::any_of(points.begin(), points.end(), [](char32_t c) {
        const bool jamo = (c >= 0x1100 && c <= 0x11FF) || (c >= 0x3131 && c <= 0x318E);
        return !jamo && !Text::isWhitespace(c, Text::Whitespace::whiteSpaceAndNewlines);
    });
    const bool namedPerson =
        std::any_of(work.signals.begin(), work.signals.end(), [](const SenseSignal& signal) {
            return signal.kind == "personName" && signal.coverage >= 0.8;
        });
    const std::size_t characters = Text::graphemeCount(work.text);

    // 1. A word to define.
    if (isSingleWord && !hasNumber && specificCount == 0 && mostlyLetters()) {
        // A word of single Hangul letters ends here without an intent, because the outer condition
        // has already ruled out the short-phrase branch.
        if (hasNonJamo) {
            if (namedPerson)
                append(I::define, C::candidate, 0, "단어 하나이나 NLTagger가 사람 이름으로 봄");
            else
                append(I::define, C::certain, 1.0, "단어 하나(글자 위주, 숫자 없음, 찾은 것 없음)");
        }
    } else if (facts.words >= 1 && facts.words <= 3 && facts.lines == 1 && specificCount == 0 && !hasNumber &&
               hasNonJamo) {
        // Also reached by a single word that failed the letter test, as "C++" does when the facts
        // count it as one word.
        append(I::define, C::candidate, 0, "짧은 말(" + std::to_string(facts.words) + "단어)");
    }

    // 2. Another language.
    const std::string confidence = twoDecimals(facts.languageConfidence);
    const std::string chars = std::to_string(facts.chars);
    if (langDiff) {
        // Kinds that may well occur in ordinary foreign prose, so they do not stop a certain
        // translation.
        static const std::set<std::string_view> general = {
            "date",    "datePhrase", "amount",  "quantity", "timeZone",    "color",      "math", "personName",
            "orgName", "hashtag",    "mention", "address",  "brokenLines", "multiSpace", "list", "table"};
        static const std::set<std::string_view> sensitiveGuesses = {"phoneGuess", "accountGuess", "rrnGuess",
                                                                    "biznoGuess"};
        std::vector<std::string> signs;
        const auto addSign = [&](const SenseSignal& signal) {
            std::string label = kindLabel(signal.kind);
            if (std::find(signs.begin(), signs.end(), label) == signs.end())
                signs.push_back(std::move(label));
        };
        for (const SenseSignal* signal : specific)
            if (!general.contains(signal->kind)) addSign(*signal);
        // Searched among valid instead of specific, so that these guesses block certainty even if
        // their kinds are weak.
        for (const SenseSignal* signal : valid)
            if (sensitiveGuesses.contains(signal->kind)) addSign(*signal);
        // A date counts only when its text holds a number; a reminder cue counts without one.
        const bool dateClue = work.cues.contains(I::remind) ||
                              std::any_of(valid.begin(), valid.end(), [](const SenseSignal* signal) {
                                  return (signal->kind == "date" || signal->kind == "datePhrase" ||
                                          signal->kind == "dateGuess") &&
                                         holdsNumber(signal->text);
                              });
        // All four conditions are needed. At confidence 0.95, a sentence of 11 characters is still
        // only a candidate.
        if (facts.languageConfidence >= SenseLocal::foreignConfidence &&
            facts.chars >= SenseLocal::foreignMinChars && signs.empty() && !dateClue) {
            append(I::translate, C::certain, 1.0,
                   "내 언어(" + work.ul + ")가 아닌 문장: " + work.tl + " 확신 " + confidence + ", " + chars +
                       "자");
        } else {
            std::string reason;
            if (!signs.empty()) {
                // Sorted so that the reason does not depend on the order in which the signals were
                // found.
                std::sort(signs.begin(), signs.end());
                reason = "확실 신호(" + Text::joined(signs, "·") + ")가 있음";
            } else if (dateClue) {
                reason = "마감·날짜 단서가 있음";
            } else {
                reason = "확실 기준(확신 0.9·12자) 미만";
            }
            append(I::translate, C::candidate, 0,
                   "다른 언어(" + work.tl + ", 확신 " + confidence + ", " + chars + "자)이나 " + reason);
        }
    }

    // 3. Spelling.
    if (facts.language && SenseSpell::usesSpellChecker(std::string_view(*facts.language)) &&
        work.spellErrors && *work.spellErrors >= 1 && specificCount == 0)
        append(I::spellfix, C::certain, 1.0,
               "맞춤법 검사기가 오류 " + std::to_string(*work.spellErrors) + "곳을 찾음(다른 신호 없음)");

    // 4. Listening, learning and pronouncing.
    if (foreign && (sentenceLike || isSingleWord))
        append(I::listen, C::candidate, 0, "다른 언어(" + work.tl + ") 글");
    if (isSingleWord && !hasNumber) {
        append(I::memorize, C::candidate, 0, "단어 하나");
        // Comes on top of listen and memorize, so one foreign word can bring three candidates
        // here.
        if (foreign) append(I::pronounce, C::candidate, 0, "다른 언어(" + work.tl + ") 단어 하나");
    }

    // 5. A person's name.
    for (const SenseSignal& signal : work.signals) {
        // Only the first name is used: the report holds one findPerson intent however many names
        // the text has.
        if (signal.kind != "personName") continue;
        append(I::findPerson, C::candidate, signal.coverage,
               "사람 이름 \"" + signal.text + "\" (글의 " + percent(signal.coverage) +
                   "%, 넓은 패턴이라 확실 아님)");
        break;
    }

    // 6. A short text to share as a QR code.
    if (hasKind(work.signals, {"url", "wifi", "email", "phone", "markdownLink"}) && characters <= 300)
        append(I::makeQR, C::candidate, 0, "링크·와이파이·연락 정보가 든 짧은 글");

    // 7. Plain text.
    const bool onlyNames = std::all_of(valid.begin(), valid.end(), [](const SenseSignal* signal) {
        // True for an empty list as well, which is the usual case for plain text; one valid weak
        // signal of another kind is enough to make it false.
        return signal->kind == "personName" || signal->kind == "orgName";
    });
    // These cues suggest that the text asks for something to be done, so it is not called plain
    // with certainty.
    const bool blockingCue = work.cues.contains(I::remind) || work.cues.contains(I::shop) ||
                             work.cues.contains(I::book) || work.cues.contains(I::factCheck) ||
                             work.cues.contains(I::explain);
    if (onlyNames && !isSingleWord && specificCount == 0 && !isCode && work.tl == work.ul &&
        facts.languageConfidence >= SenseLocal::plainConfidence && !blockingCue)
        append(I::plain, C::certain, 1.0, "내 언어(" + work.ul + ")의 평범한 글, 찾은 것 없음");

    // 8. Hints that only a judgement of meaning settles.
    std::map<I, std::string> hints = work.cues;
    const std::string trimmed = Text::trimmed(work.text, Text::Whitespace::whiteSpaceAndNewlines);
    const std::u32string trimmedPoints = Text::codePoints(trimmed);
    const std::size_t trimmedLength = Text::graphemeCount(trimmed);
    // The empty test must come first, since back() on an empty string is undefined. Trimming lets
    // "왜? " count as a question.
    if (!trimmedPoints.empty() &&
        std::u32string_view(U"?？؟").find(trimmedPoints.back()) != std::u32string_view::npos &&
        trimmedLength <= 200) {
        // A cue's own evidence for askAI is kept, while that for reply is replaced.
        hints[I::askAI] = work.cues.contains(I::askAI) ? work.cues.at(I::askAI) : "물음표로 끝남";
        hints[I::reply] = "물음표로 끝남";
    }
    // The minimum of 20 characters also guarantees that front() and back() exist.
    if (trimmedLength >= 20 &&
        std::u32string_view(U"\"“'‘「『«").find(trimmedPoints.front()) != std::u32string_view::npos &&
        std::u32string_view(U"\"”'’」』»").find(trimmedPoints.back()) != std::u32string_view::npos)
        hints[I::quote] = "따옴표로 감싼 글";
    // Works only because the signal intents were added before this function ran. A certain open
    // intent holds back the two link hints below.
    const bool certainOpen = std::any_of(intents.begin(), intents.end(), [](const SenseIntentMatch& match) {
        return match.intent == I::open && match.certainty == C::certain;
    });
    if (hasKind(work.signals, {"url", "markdownLink", "domain"}) && !certainOpen) {
        hints[I::saveForLater] = "링크가 든 글";
        hints[I::share] = "링크가 든 글";
    }
    // Leaves an existing hint alone, so a link or a cue keeps its own evidence over the length.
    if (characters >= 300 && !hints.contains(I::saveForLater))
        hints[I::saveForLater] = "긴 글(" + std::to_string(characters) + "자)";
    if (!hints.contains(I::explain) &&
        (looks(SenseFacts::LooksLike::code) || hasKind(work.signals, {"error"})))
        hints[I::explain] = "코드·에러 글";
    // Specific signals normally rule this out, but a text with a reminder hint is allowed them,
    // since such a text tends to hold a date.
    if (!langDiff && work.tl == work.ul && isSentence && trimmedLength >= 40 &&
        (specificCount == 0 || hints.contains(I::remind)) && !hints.contains(I::rewrite))
        hints[I::rewrite] = "긴 문장(" + std::to_string(trimmedLength) + "자)";
    for (const auto& hint : hints) {
        const auto intent = hint.first;
        // An intent that already stands as certain or candidate is not added again as a mere hint,
        // so it does not appear twice.
        const bool held = std::any_of(intents.begin(), intents.end(), [&](const SenseIntentMatch& match) {
            return match.intent == intent && match.certainty != C::needsMeaning;
        });
        if (!held) append(intent, C::needsMeaning, 0, hint.second);
    }
}

} // namespace

const std::set<std::string, std::less<>>& codeAppKinds() {
    static const std::set<std::string, std::less<>> kinds = {"code", "terminal"};
    return kinds;
}

SenseIntentReport classify(std::string_view text, const SenseFacts& facts, std::string_view userLanguage,
                           std::optional<int> spellErrors, const std::optional<std::string>& region,
                           const SenseEvidenceEngine& engine, const SenseSignalWeights& signalWeights,
                           const std::optional<std::string>& appKind, const Services& services) {
    Work work(text, facts);
    work.ul = SenseLocal::baseLanguage(std::string(userLanguage));
    work.tl = SenseLocal::baseLanguage(facts.language);
    work.appKind = appKind;
    work.spellErrors = spellErrors;

    // The scan sees the first 2,000 characters; coverage counts the whole text.
    const std::string scanText = Text::graphemePrefix(text, SenseFacts::maxAnalyzed);
    // Must be built from the same prefix that the scan gets, because signal ranges index these
    // units.
    work.ns = Text::toUTF16(scanText);
    // A signal of 100 characters in a text of 4,000 non-space characters covers 2.5%, even though
    // only the first part of the text was scanned.
    work.total = SenseLocal::nonWhitespaceCount(text);
    Scan scan = scanSignals(text, scanText, work.ns, facts, work.total, region, engine, services);
    // A copy, because the scan's own list is moved into the report at the end.
    work.signals = scan.signals;

    // Cues over the first 600 characters.
    work.sample = Text::toUTF16(Text::graphemePrefix(text, sampleLength));
    for (const Cue& cue : cues()) {
        // The order of the cue table decides: a later cue for an intent that already has one is
        // not even searched.
        if (work.cues.contains(cue.intent)) continue;
        const auto match = cue.firstMatch(work.sample);
        if (!match) continue;
        // Keeps the evidence on one line.
        std::string shown = Text::replacingAll(match->text(), "\n", "⏎");
        if (Text::graphemeCount(shown) > cueSampleLimit)
            shown = Text::graphemePrefix(shown, cueSampleLimit) + "…";
        work.cues[cue.intent] = cue.label + ": \"" + shown + "\"";
    }

    // Signals grouped by their kinds' intents.
    std::map<I, std::vector<SenseSignal>> groups;
    // A signal whose kind has no intent joins no group but still appears in the report. Names are
    // left to the card and to the name rule.
    for (const SenseSignal& signal : work.signals) {
        if (!isValid(signal) || signal.kind == "personName" || signal.kind == "orgName") continue;
        if (const auto intent = intentOfKind(signal.kind)) groups[*intent].push_back(signal);
    }

    // The contact card.
    std::vector<SenseSignal> contactSignals, cardSignals;
    std::set<std::string> contactKindsSeen;
    for (const SenseSignal& signal : work.signals) {
        // Stricter than isValid: a failed check excludes any kind here, without exception.
        if (contactKinds().contains(signal.kind) && signal.validated != false) {
            contactSignals.push_back(signal);
            contactKindsSeen.insert(signal.kind);
        }
        // These raise the card's coverage but are not entered among the kinds seen, so a name with
        // one phone number does not make a card through this step.
        if (signal.kind == "personName" || signal.kind == "orgName" || signal.kind == "address")
            cardSignals.push_back(signal);
    }
    cardSignals.insert(cardSignals.end(), contactSignals.begin(), contactSignals.end());
    bool cardCertain = false;
    // Distinct kinds are counted, so two signals of one kind are not enough.
    if (contactKindsSeen.size() >= 2) {
        const double cardCoverage = coverage(cardSignals, work.total, work.ns);
        std::string card = "연락 신호 " + std::to_string(contactKindsSeen.size()) + "종(" +
                           labels(contactSignals) + "), 이름·회사·주소까지 합쳐 글의 " +
                           percent(cardCoverage) + "%";
        // The candidate's evidence below states this limit as 70%, so the text and contactCoverage
        // must change together.
        if (cardCoverage >= contactCoverage) {
            work.intents.push_back({I::saveContact, C::certain, cardCoverage, std::move(card)});
            cardCertain = true;
        } else {
            work.intents.push_back(
                {I::saveContact, C::candidate, cardCoverage, card + ", 명함 기준 70% 미만"});
        }
    }

    // Has to follow the card, whose result signalIntent needs for the contact group.
    for (const auto& [intent, group] : groups)
        work.intents.push_back(signalIntent(intent, group, work, signalWeights, cardCertain));

    wholeTextRules(work);

    // The last resort: added only when no rule gave an intent and no specific signal was found.
    if (work.intents.empty() && std::none_of(work.signals.begin(), work.signals.end(), isSpecific))
        work.intents.push_back({I::justCopy, C::needsMeaning, 0, "단서 없음"});

    std::stable_sort(work.intents.begin(), work.intents.end(),
                     [](const SenseIntentMatch& a, const SenseIntentMatch& b) {
                         if (rank(a.certainty) != rank(b.certainty))
                             return rank(a.certainty) < rank(b.certainty);
                         // Coverages that differ by no more than a rounding error count as equal,
                         // so that priority settles the order instead of noise in the last digits.
                         if (std::fabs(a.coverage - b.coverage) > 0.000000001) return a.coverage > b.coverage;
                         return priority(a.intent) < priority(b.intent);
                     });

    std::optional<I> certain;
    // These four claim the whole text with coverage 1.0 and would sort ahead of a certain link at
    // 0.85. Skipping them in the first pass lets what was actually found in the text win.
    const auto late = [](I intent) {
        return intent == I::define || intent == I::translate || intent == I::spellfix || intent == I::plain;
    };
    for (const SenseIntentMatch& match : work.intents)
        if (match.certainty == C::certain && !late(match.intent)) {
            certain = match.intent;
            break;
        }
    // Among the four a fixed order decides, not the sort: a foreign sentence with spelling errors
    // is reported as translate when both are certain.
    if (!certain)
        for (I intent : {I::define, I::translate, I::spellfix, I::plain})
            if (std::any_of(work.intents.begin(), work.intents.end(), [&](const SenseIntentMatch& match) {
                    return match.intent == intent && match.certainty == C::certain;
                })) {
                certain = intent;
                break;
            }

    // certain stays empty when no intent reached that level; the list still holds the candidates
    // and hints.
    return SenseIntentReport{std::move(scan.signals), std::move(work.intents), certain, work.tl,
                             std::move(scan.verdicts)};
}

} // namespace SenseIntentClassifier

} // namespace velmo
