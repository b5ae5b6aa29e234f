/*
 * Turns a classified report into an action by trying two routes over the same candidate pool.
 * Extensions that declare the intent come first; failing that, a fixed mapping from intents to
 * built-in tasks and categories supplies one. That fallback is worked out even when it is not
 * used, so the explanation can show it. The user's language is reduced to its base form before a
 * preference list is built, and the strongest signal kind refines the mapping for some intents.
 * Pool order matters throughout, because ties go to the earlier candidate.
 */
#include "Base/Text.h"
#include "Sense/Classifier/IntentName.h"
#include "Sense/Classifier/SenseIntentClassifier.h"
#include "Sense/Classifier/SenseSignalKinds.h"
#include "Sense/Classifier/SenseSignature.h"

#include <algorithm>
#include <map>

namespace velmo {

namespace SenseIntentClassifier {

namespace {

using I = SenseIntent;

// The space keeps a word from matching across the end of the key and the start of the description.
// Lower-casing here and in `fits` makes the match ignore case.
std::string candidateText(const SenseCandidate& candidate) {
    return Text::lowercased(candidate.key + " " + candidate.description);
}

// Words match as substrings, so `map` also fits a key containing `maps`. An empty group fits every
// candidate.
bool fits(const SenseCandidate& candidate, const std::vector<std::string>& group) {
    const std::string text = candidateText(candidate);
    return std::all_of(group.begin(), group.end(), [&](const std::string& word) {
        return text.find(Text::lowercased(word)) != std::string::npos;
    });
}

// Groups are alternatives, while the words within a group are all required. With no groups nothing
// fits, which is how callers express no preference.
bool fitsAny(const SenseCandidate& candidate, const Preferences& preferring) {
    return std::any_of(preferring.begin(), preferring.end(),
                       [&](const std::vector<std::string>& group) { return fits(candidate, group); });
}

// The key must match exactly. A candidate without an action id is passed over, so a later one with
// the same key can still answer.
std::optional<std::string> builtinActionID(std::string_view key, const std::vector<SenseCandidate>& pool) {
    for (const SenseCandidate& candidate : pool)
        if (candidate.actionID && candidate.key == key) return candidate.actionID;
    return std::nullopt;
}

// The first candidate in pool order that fits a group wins, else the first of an accepted
// category. `requireMatch` drops that second choice, so an empty `preferring` then gives nothing.
// The order of `categories` has no weight.
std::optional<std::string> categoryAction(const std::vector<SenseCandidate>& pool,
                                          std::initializer_list<std::string_view> categories,
                                          const Preferences& preferring, bool requireMatch = false,
                                          bool excludeTasks = false) {
    std::vector<const SenseCandidate*> chosen;
    for (const SenseCandidate& candidate : pool) {
        if (!candidate.actionID) continue;
        if (std::find(categories.begin(), categories.end(), candidate.category) == categories.end()) continue;
        if (excludeTasks && candidate.isDoTask()) continue;
        chosen.push_back(&candidate);
    }
    for (const SenseCandidate* candidate : chosen)
        if (fitsAny(*candidate, preferring)) return candidate->actionID;
    if (requireMatch || chosen.empty()) return std::nullopt;
    return chosen.front()->actionID;
}

// Picks the kind with the largest single coverage among the intent's signals: for `open`, a `path`
// at 0.3 and a `fileRef` at 0.6 give `fileRef`. Equal coverage keeps the earlier signal. Unchecked
// signals take part; failed ones do not.
std::optional<std::string> dominantKind(const std::vector<SenseSignal>& signals, I intent) {
    const SenseSignal* best = nullptr;
    for (const SenseSignal& signal : signals) {
        if (signal.validated == false || intentOfKind(signal.kind) != intent) continue;
        if (!best || signal.coverage > best->coverage) best = &signal;
    }
    if (!best) return std::nullopt;
    return best->kind;
}

// Each word becomes its own group, so one matching word is enough.
Preferences words(std::initializer_list<const char*> each) {
    Preferences groups;
    for (const char* word : each)
        groups.push_back({word});
    return groups;
}

struct FallbackRow {
    I intent;
    std::vector<std::string_view> categories;
    Preferences groups;
};

// The rows hold views of string literals, which live for the whole program. The lookup stops at
// the first row of an intent, so a second row for it would have no effect.
const std::vector<FallbackRow>& fallbackCategories() {
    static const std::vector<FallbackRow> rows = {
        {I::cleanup, {"writing"}, words({"clean", "join", "정리", "whitespace"})},
        {I::otp, {"other", "privacy", "social", "notes"}, words({"otp", "verification", "인증"})},
        {I::wifi, {"other", "developer"}, words({"wifi", "wi-fi", "와이파이"})},
        {I::runCommand, {"developer"}, words({"terminal", "shell", "command", "iterm"})},
        {I::table, {"notes", "developer", "other", "writing"}, words({"csv", "table", "markdown", "표"})},
        {I::list, {"notes", "calendar", "writing", "other"}, words({"list", "todo", "목록"})},
        {I::reformat, {"writing", "developer"}, words({"case", "camel", "snake", "format", "변환"})},
        {I::timer, {"calendar", "other"}, words({"timer", "타이머"})},
        {I::makeQR, {"other", "developer"}, words({"qr"})},
        {I::listen, {"media", "other", "language"}, words({"speak", "tts", "aloud", "읽어"})},
        {I::pronounce, {"language", "dictionary"}, words({"pronounc", "발음"})},
        {I::memorize, {"language", "dictionary", "notes"}, words({"vocab", "flashcard", "anki", "단어장"})},
        {I::findPerson, {"social", "contacts"}, words({"linkedin", "people", "person", "사람"})},
    };
    return rows;
}

// Unlike `categoryAction`, gives nothing when no word fits. The categories in the table are broad,
// so an `other` candidate that does not mention Wi-Fi must not be chosen for `wifi` on its
// category alone.
std::optional<std::string> categoryActionIn(const std::vector<SenseCandidate>& pool,
                                            const std::vector<std::string_view>& categories,
                                            const Preferences& preferring) {
    for (const SenseCandidate& candidate : pool)
        if (candidate.actionID &&
            std::find(categories.begin(), categories.end(), candidate.category) != categories.end() &&
            fitsAny(candidate, preferring))
            return candidate.actionID;
    return std::nullopt;
}

std::optional<std::string> dictionaryAction(const std::vector<SenseCandidate>& pool,
                                            std::string_view textLanguage, std::string_view userLanguage) {
    // First choice is a dictionary that fits the languages and is not a do task, then the built-in
    // task, then the first dictionary in the pool. With an empty preference list, as for a user
    // language other than `ko`, the first step finds nothing and the built-in task leads.
    if (auto found =
            categoryAction(pool, {"dictionary"}, definePreferences(textLanguage, userLanguage), true, true))
        return found;
    if (auto found = builtinActionID("do:dictionary", pool)) return found;
    return categoryAction(pool, {"dictionary"}, {});
}

std::string matchLine(const SenseIntentMatch& match) {
    static const std::map<SenseCertainty, std::pair<std::string, std::string>> pieces = {
        {SenseCertainty::certain, {"   ● ", " — 확실 ("}},
        {SenseCertainty::candidate, {"   ○ ", " — 후보 ("}},
        {SenseCertainty::needsMeaning, {"   ◌ ", " — 의미 판단 필요 ("}},
    };
    // `at` throws for a certainty without an entry, so a new enumerator needs a row above.
    const auto& [lead, middle] = pieces.at(match.certainty);
    return lead + IntentName::debug(rawValue(match.intent)) + middle + match.evidence + ")";
}

// Newlines are replaced first so that the excerpt stays on one line. Counting graphemes keeps a
// Hangul syllable or an emoji whole: 41 graphemes show as 40 and an ellipsis.
std::string shownText(const std::string& text) {
    const std::string joined = Text::replacingAll(text, "\n", "⏎");
    if (Text::graphemeCount(joined) <= 40) return joined;
    return Text::graphemePrefix(joined, 40) + "…";
}

std::string_view viaName(SenseActionPick::Via via) {
    switch (via) {
    case SenseActionPick::Via::intents:
        return "intents";
    case SenseActionPick::Via::fallback:
        return "fallback";
    case SenseActionPick::Via::none:
        return "none";
    }
    return "none";
}

} // namespace

// Null only for an empty list. The pointer is one of those passed in, so it is valid only as long
// as the pool behind it.
const SenseCandidate* bestCandidate(const std::vector<const SenseCandidate*>& candidates,
                                    const Preferences& preferring) {
    if (candidates.empty()) return nullptr;
    for (const SenseCandidate* candidate : candidates)
        if (fitsAny(*candidate, preferring)) return candidate;
    return candidates.front();
}

Preferences findPlacePreferences(std::string_view language) {
    // Languages are compared exactly, so the caller must pass the base form: `ko-KR` would fall
    // through to the last line.
    if (language == "ko") return {{"naver", "map"}, {"네이버", "지도"}};
    if (language == "zh") return {{"amap"}, {"gaode"}, {"高德"}};
    return {{"apple", "maps"}};
}

Preferences translatePreferences(std::string_view textLanguage, std::string_view userLanguage) {
    const auto either = [&](std::initializer_list<std::string_view> languages) {
        return std::find(languages.begin(), languages.end(), textLanguage) != languages.end() ||
               std::find(languages.begin(), languages.end(), userLanguage) != languages.end();
    };
    const auto both = [&](std::initializer_list<std::string_view> languages) {
        return std::find(languages.begin(), languages.end(), textLanguage) != languages.end() &&
               std::find(languages.begin(), languages.end(), userLanguage) != languages.end();
    };
    // The tests run in order, so Arabic text for a `ko` user gives Papago, not Google Translate.
    // German text for an `en` user reaches DeepL, while German for a `pl` user gets no preference
    // because both languages must be listed.
    if (either({"ko", "ja", "zh"})) return {{"papago"}, {"파파고"}};
    if (either({"ar"})) return {{"google", "translate"}, {"google-translate"}};
    if (both({"de", "fr", "es", "it", "pt", "en"})) return {{"deepl"}};
    return {};
}

Preferences definePreferences(std::string_view textLanguage, std::string_view userLanguage) {
    if (userLanguage != "ko") return {};
    // Order matters for the slice below: the first three groups name the English dictionary, the
    // last three the Korean one. Korean text accepts either, English text only the first three.
    const Preferences korean = {{"naver", "english"}, {"네이버", "영어"}, {"naver", "영어"},
                                {"naver", "korean"},  {"네이버", "국어"}, {"naver", "국어"}};
    if (textLanguage == "ko") return korean;
    if (textLanguage == "en") return {korean.begin(), korean.begin() + 3};
    if (textLanguage == "ja") return {{"naver", "japanese"}, {"네이버", "일본어"}, {"naver", "일본어"}};
    return {};
}

std::optional<std::string> actionID(SenseIntent intent, const SenseIntentReport& report,
                                    const std::vector<SenseCandidate>& pool, std::string_view userLanguage) {
    const std::string lang = SenseLocal::baseLanguage(std::string(userLanguage));
    // Falls back to the search task when the pool lacks the wanted one, so the result is empty
    // only if both are missing.
    const auto taskOr = [&](std::string_view key) {
        if (auto found = builtinActionID(key, pool)) return found;
        return builtinActionID("do:search", pool);
    };
    const auto dominant = dominantKind(report.signals, intent);
    switch (intent) {
    case I::open:
        // An empty `dominant` equals no kind, so a report without a usable signal goes to the link
        // task.
        if (dominant == "path") return taskOr("do:reveal");
        if (dominant == "fileRef") return taskOr("do:find");
        return taskOr("do:link");
    case I::findPlace:
        return categoryAction(pool, {"maps"}, findPlacePreferences(lang));
    case I::schedule:
        return categoryAction(pool, {"calendar"}, words({"calendar", "캘린더", "event"}));
    case I::convert:
        return categoryAction(pool, {"math"}, {});
    case I::lookup:
        if (dominant == "tracking" || dominant == "trackingGuess")
            return categoryAction(pool, {"shopping"},
                                  words({"track", "parcel", "delivery", "배송", "택배", "송장"}));
        return builtinActionID("do:search", pool);
    case I::protect:
        return categoryAction(pool, {"privacy"}, {});
    case I::developer:
        return categoryAction(pool, {"developer"},
                              dominant == "json" ? Preferences{{"json"}} : Preferences{});
    case I::contact:
        if (dominant == "phone")
            return categoryAction(pool, {"contacts"}, words({"contact", "연락처", "phone", "call"}));
        return categoryAction(pool, {"social", "contacts"}, words({"mail", "메일", "compose"}));
    case I::saveContact:
        return categoryAction(pool, {"contacts"}, words({"contact", "연락처"}));
    case I::fixError:
        return builtinActionID("do:search", pool);
    case I::play:
        if (auto found = categoryAction(pool, {"media"}, {})) return found;
        return builtinActionID("do:link", pool);
    case I::define:
        return dictionaryAction(pool, report.textLanguage, lang);
    case I::translate:
        return categoryAction(pool, {"language"}, translatePreferences(report.textLanguage, lang));
    case I::spellfix:
        return builtinActionID("do:fix", pool);
    default:
        break;
    }
    // Intents without a case above look for a row; one that has neither, such as `plain`, gets no
    // action.
    for (const FallbackRow& row : fallbackCategories())
        if (row.intent == intent) return categoryActionIn(pool, row.categories, row.groups);
    return std::nullopt;
}

SenseActionPick pickAction(std::string_view intentID, const SenseIntentReport& report,
                           const std::vector<SenseCandidate>& pool, std::string_view userLanguage) {
    const std::string lang = SenseLocal::baseLanguage(std::string(userLanguage));
    std::vector<const SenseCandidate*> primary, secondary;
    for (const SenseCandidate& candidate : pool) {
        // Do tasks are left to the fallback mapping. The check for empty intents also guards
        // `front()` below, and the action id check ensures that a chosen candidate can be run.
        if (!candidate.actionID || candidate.isDoTask() || candidate.intents.empty()) continue;
        if (candidate.intents.front() == intentID)
            primary.push_back(&candidate);
        else if (std::find(candidate.intents.begin(), candidate.intents.end(), intentID) !=
                 candidate.intents.end())
            secondary.push_back(&candidate);
    }
    Preferences preferring;
    if (intentID == "findPlace")
        preferring = findPlacePreferences(lang);
    else if (intentID == "translate")
        preferring = translatePreferences(report.textLanguage, lang);
    else if (intentID == "define")
        preferring = definePreferences(report.textLanguage, lang);

    SenseActionPick pick;
    pick.intent = std::string(intentID);
    // An unknown intent id gives no fallback, yet an extension declaring that id can still be
    // picked.
    if (const auto intent = senseIntentFromRaw(intentID))
        pick.fallbackID = actionID(*intent, report, pool, userLanguage);
    for (const auto* list : {&primary, &secondary})
        for (const SenseCandidate* candidate : *list)
            pick.matched.push_back(candidate->key);
    // An extension with this as its main intent beats a secondary one, even if only the secondary
    // fits the language: preferences rank within a list, not across the two.
    const SenseCandidate* chosen = !primary.empty()     ? bestCandidate(primary, preferring)
                                   : !secondary.empty() ? bestCandidate(secondary, preferring)
                                                        : nullptr;
    if (chosen) {
        pick.actionID = chosen->actionID;
        pick.via = SenseActionPick::Via::intents;
    } else if (pick.fallbackID) {
        pick.actionID = pick.fallbackID;
        pick.via = SenseActionPick::Via::fallback;
    }
    // When neither route answers, `via` stays `none` and `actionID` stays empty, which `decide`
    // reports as `certainNoAction`.
    return pick;
}

std::vector<std::string> debugLines(const SenseIntentReport& report) {
    std::vector<std::string> lines = {"   🔎 판별기가 찾은 것"};
    if (report.signals.empty()) lines.emplace_back("   ◆ 찾은 것 없음");
    for (const SenseSignal& signal : report.signals) {
        std::string line = "   ◆ " + signal.kindName() + "  \"" + shownText(signal.text) + "\"  — 글의 " +
                           SenseNumbers::percentText(signal.coverage) + "%";
        // An empty `validated` matches neither branch, so a signal without a check gets no mark. A
        // failed `rrn` has its own wording, which says it is protected on its shape alone.
        if (signal.validated == true)
            line += "  (✓ 검증 통과)";
        else if (signal.validated == false)
            line += signal.kind == "rrn" ? "  (검사 숫자 불일치 — 모양만 보고 보호)" : "  (✗ 검증 실패)";
        lines.push_back(std::move(line));
    }
    for (const SenseVerdict& verdict : report.verdicts)
        for (std::string& line : verdict.debugLines())
            lines.push_back(std::move(line));
    lines.emplace_back("   🎯 의도");
    if (report.intents.empty()) lines.emplace_back("   · 의도 없음");
    for (const SenseIntentMatch& match : report.intents)
        lines.push_back(matchLine(match));
    return lines;
}

SenseLocalResult decide(const SenseIntentReport& report, const std::vector<SenseCandidate>& pool,
                        std::string_view userLanguage, const Explain& explain) {
    const auto say = [&](const std::string& line) {
        if (explain) explain(line);
    };
    // The report lines are built only for a listener and come before the decision, so the log runs
    // from findings to outcome.
    if (explain)
        for (const std::string& line : debugLines(report))
            explain(line);
    if (!report.certain) {
        say("   ▶ 확실한 의도 없음 (불확실) → 다음 단계로");
        return {SenseLocalResult::Kind::pass, {}, std::nullopt};
    }
    const SenseIntent intent = *report.certain;
    // Handled before picking, so plain text never consults the pool. The result leaves `intent`
    // empty, unlike `certainNoAction` below.
    if (intent == I::plain) {
        say("   ■ 결정: 평범한 글 → 조용히 (Kesp 안 부름)");
        return {SenseLocalResult::Kind::quiet, {}, std::nullopt};
    }
    const SenseActionPick pick = pickAction(velmo::rawValue(intent), report, pool, userLanguage);
    const std::string label = IntentName::debug(velmo::rawValue(intent));
    if (explain)
        say("   🧩 확장 고르기: intents 일치 " +
            (pick.matched.empty() ? std::string("없음") : Text::joined(pick.matched, ", ")) +
            " / 보조 매핑 " + pick.fallbackID.value_or("없음") + " → " + std::string(viaName(pick.via)));
    if (!pick.actionID) {
        say("   ■ 결정: " + label + " 확실, 실행할 액션 없음 → 조용히 (Kesp 안 부름)");
        return {SenseLocalResult::Kind::certainNoAction, {}, intent};
    }
    say("   ■ 결정: " + label + " 확실 → " + *pick.actionID + " 제안");
    return {SenseLocalResult::Kind::suggest, {*pick.actionID}, intent};
}

} // namespace SenseIntentClassifier

} // namespace velmo
