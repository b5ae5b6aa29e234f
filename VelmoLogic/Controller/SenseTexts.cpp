/*
 * Turns sense results into debug text and does small lookups for the controller. The score and
 * outcome texts are put together from lines, with two private helpers for number format and
 * joining. The ordering, spelling and intent helpers work on plain lists and keep the caller's
 * order wherever nothing ranks one entry above another. Recents and made intents are read from the
 * defaults, where a value of the wrong shape reads as empty instead of failing.
 */
#include "VelmoLogic/Controller/SenseTexts.h"

#include "Actions/SpellingCheck.h"
#include "Base/Format.h"
#include "Base/JSON.h"
#include "Sense/Display/IntentCircles.h"

#include <algorithm>
#include <limits>
#include <set>

namespace velmo {

namespace SenseTexts {

namespace {

std::string probability(double value) {
    return Format::format("%.2f", {value}, "");
}

// The `limit` most probable entries, highest first, as "name value" joined with ", ".
std::string topEntries(const std::map<std::string, double>& table, std::size_t limit) {
    std::vector<std::pair<std::string, double>> entries(table.begin(), table.end());
    // The map gives entries in name order and the sort is stable, so equal values stay
    // alphabetical and the cut below is repeatable. With a 0.2, b 0.7, c 0.2 and a limit of 2 the
    // result is "b 0.70, a 0.20".
    std::stable_sort(entries.begin(), entries.end(),
                     [](const auto& a, const auto& b) { return a.second > b.second; });
    if (entries.size() > limit) entries.resize(limit);
    std::string joined;
    for (const auto& [name, value] : entries)
        joined += (joined.empty() ? "" : ", ") + name + " " + probability(value);
    return joined;
}

std::string joined(const std::vector<std::string>& texts, const std::string& separator) {
    std::string result;
    // The separator depends on the index, not on whether the result is still empty, so an empty
    // first text keeps its place: "" and "x" give the separator followed by "x".
    for (std::size_t index = 0; index < texts.size(); ++index)
        result += (index ? separator : "") + texts[index];
    return result;
}

} // namespace

std::string formatScores(const SenseAnswers& answers) {
    std::vector<std::string> lines;
    // A missing category shows as "-" and an empty table as "()", so the category, act and action
    // lines are present in every result. The noul and token lines appear only when there is
    // something to show.
    lines.push_back("category: " + answers.category.value_or("-") + "  (" +
                    topEntries(answers.categoryProbabilities, 2) + ")");
    lines.push_back("act: " + (answers.act ? probability(*answers.act) : std::string("-")));
    lines.push_back("action: " + topEntries(answers.actionProbabilities, 3));
    if (!answers.noul.empty()) {
        std::string noul;
        for (const auto& [name, value] : answers.noul)
            noul += (noul.empty() ? "" : ", ") + name + " " + probability(value);
        lines.push_back("noul: " + noul);
    }
    if (answers.inputTokens) lines.push_back("tokens: " + std::to_string(*answers.inputTokens));
    return joined(lines, "\n");
}

std::string quickAnswerReason(SenseChipKind kind) {
    const char* label = "";
    switch (kind) {
    case SenseChipKind::math:
        label = "계산";
        break;
    case SenseChipKind::color:
        label = "색 코드";
        break;
    case SenseChipKind::unit:
        label = "단위";
        break;
    case SenseChipKind::timeZone:
        label = "시간대";
        break;
    case SenseChipKind::count:
        label = "글자 수";
        break;
    }
    return std::string("Mac이 바로 답을 앎(") + label + ")";
}

std::vector<std::string> outcomeLines(const Outcome& outcome, const std::vector<std::string>& trace) {
    const std::string latency = std::to_string(outcome.latencyMs);
    std::string summary;
    // Picks decide first, with the basic bar only as an addition to them. Without picks the
    // decision is quiet, and basicBar then chooses between the basic bar and the summon dot.
    if (!outcome.picks.empty()) {
        summary = "반짝이는 작은 바: " + joined(outcome.picks, ", ") +
                  (outcome.basicBar ? " + 기본 바(잘라내기·검색·복사·붙여넣기)" : "");
    } else if (outcome.basicBar) {
        summary = "조용히 → 기본 바(잘라내기·검색·복사·붙여넣기), 호출점(•)은 안 띄움";
    } else {
        summary = "조용히 → 0.6초 뒤 호출점(•)";
    }
    std::vector<std::string> lines;
    const std::string tail = "   (" + latency + "ms · " + outcome.resultText + ")";
    // A trace that stopped at the judge has no final decision to report, so the headline tells
    // where it went instead of the summary, and the closing block below is left out for the same
    // reason.
    if (outcome.stoppedAtJudge) {
        lines.push_back((outcome.chatGPTAsked ? "결과: ▶ ChatGPT에 물어봄 (답을 기다리지 않음)"
                                              : "결과: ▶ 여기서 멈춤 (Kesp에는 묻지 않음)") +
                        tail);
    } else {
        lines.push_back("결과: " + summary + tail);
    }
    lines.insert(lines.end(), trace.begin(), trace.end());
    lines.insert(lines.end(), outcome.circleLines.begin(), outcome.circleLines.end());
    if (!outcome.stoppedAtJudge) {
        lines.push_back("⑨ 결과");
        lines.push_back("   ▶ " + summary);
        lines.push_back("   이유: " + outcome.resultText + " · " + latency + "ms");
    }
    return lines;
}

std::vector<std::size_t> matchOrder(const std::vector<std::string>& itemIDs,
                                    const std::vector<std::string>& matchIDs) {
    std::map<std::string, std::size_t> rank;
    // emplace doesn't overwrite, so a repeated match keeps its first, best rank.
    for (std::size_t index = 0; index < matchIDs.size(); ++index)
        rank.emplace(matchIDs[index], index);
    std::vector<std::size_t> order(itemIDs.size());
    for (std::size_t index = 0; index < order.size(); ++index)
        order[index] = index;
    auto rankOf = [&](std::size_t index) {
        auto found = rank.find(itemIDs[index]);
        return found == rank.end() ? std::numeric_limits<std::size_t>::max() : found->second;
    };
    // Unmatched items share the largest rank, so they go last, and stability keeps their own
    // order. Items x, b, a with matches a, b, a rank a at 0 and b at 1, which gives the positions
    // 2, 1, 0.
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return rankOf(a) < rankOf(b); });
    return order;
}

std::optional<std::size_t> spellingCount(const std::string& text, const std::optional<std::string>& language,
                                         Platform::SpellChecker& checker) {
    if (!language) return std::nullopt;
    std::string base;
    // Takes the first non-empty part between dashes: "ko-KR" gives "ko" and "-en" gives "en". The
    // start moves past each dash, and past the end after the last part, so the loop ends even for
    // an empty text, leaving the base empty.
    for (std::size_t start = 0; start <= language->size();) {
        auto dash = language->find('-', start);
        if (dash == std::string::npos) dash = language->size();
        if (dash > start) {
            base = language->substr(start, dash - start);
            break;
        }
        start = dash + 1;
    }
    if (base.empty()) return std::nullopt;
    for (const auto& available : checker.availableLanguages()) {
        // The base must be the whole name or be followed by a separator, so "en" accepts "en_GB"
        // but not "eng". The checker's own order decides between variants.
        if (available == base || available.starts_with(base + "_") || available.starts_with(base + "-")) {
            return SpellingCheck::misspelledWordCount(text, available, checker);
        }
    }
    return std::nullopt;
}

std::vector<std::string> alsoPossibleIntents(const std::vector<std::string>& matchedIntents,
                                             const std::string& chosen,
                                             const std::vector<std::string>& extra) {
    std::vector<std::string> kept;
    std::set<std::string> seen;
    auto consider = [&](const std::string& intent) {
        // An intent enters the seen set only after passing the other tests. The cap covers both
        // lists together, so extras just fill the places the matched intents leave: matched a, b,
        // a with b chosen and extra c gives a, c when none is hidden.
        if (kept.size() >= 5 || intent == chosen || IntentCircles::hidden.count(intent) ||
            !seen.insert(intent).second) {
            return;
        }
        kept.push_back(intent);
    };
    for (const auto& intent : matchedIntents)
        consider(intent);
    for (const auto& intent : extra)
        consider(intent);
    return kept;
}

std::map<std::string, std::vector<std::string>> storedMadeIntents(const DefaultsStore& defaults) {
    // The payload pointer refers into the stored value, which must therefore stay alive in this
    // local while the object is read.
    auto stored = defaults.value(madeIntentsKey);
    const auto* object = stored ? stored->objectPayload() : nullptr;
    if (!object) return {};
    std::map<std::string, std::vector<std::string>> made;
    for (const auto& [extensionID, value] : *object) {
        const auto* list = value.arrayPayload();
        // One malformed value discards the entries already gathered too, so callers never get a
        // partial table. An empty list is valid and keeps its identifier with no intents.
        if (!list) return {};
        std::vector<std::string> intents;
        for (const auto& item : *list) {
            const auto* intent = item.stringPayload();
            if (!intent) return {};
            intents.push_back(*intent);
        }
        made.emplace(extensionID, std::move(intents));
    }
    return made;
}

SenseRecents storedRecents(const DefaultsStore& defaults) {
    auto stored = defaults.value(recentsKey);
    const auto* text = stored ? stored->stringPayload() : nullptr;
    if (!text) return {};
    auto json = JSON::read(*text);
    if (!json || !json->objectPayload()) return {};
    return SenseRecents::fromJSON(*json).value_or(SenseRecents{});
}

// The JSON is wrapped as a text value because storedRecents accepts only a text and parses it
// again; an object stored directly would read back as no recents.
void storeRecents(DefaultsStore& defaults, const SenseRecents& recents) {
    (void)defaults.set(recentsKey, JSONValue(JSON::write(recents.json())));
}

} // namespace SenseTexts

} // namespace velmo
