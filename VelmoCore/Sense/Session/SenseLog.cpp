/*
 * Stores sense decisions as plain values and words them when they are read. record() keeps the
 * outcome and the reason as they came; line() later joins the short time, the application name and
 * resultText(), which picks a string key by the reason's kind. Because entries hold no finished
 * text, a change of the interface language also rewords older entries.
 */
#include "Sense/Session/SenseLog.h"

#include "Base/Text.h"
#include "Locale/Localizer.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <unicode/datefmt.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

namespace velmo {

// Kinds not listed give false, among them tooShort, withdrawn and guarded. The default label also
// means that a newly added kind counts as not quiet until it is listed here.
bool SenseReason::isQuietVerdict() const {
    switch (kind) {
    case Kind::quietLowNeed:
    case Kind::quietLowScore:
    case Kind::localNoAction:
    case Kind::quietNoAction:
    case Kind::timeout:
    case Kind::noConsent:
    case Kind::paused:
    case Kind::offline:
    case Kind::localQuiet:
    case Kind::localUndecided:
    case Kind::chatgptFailed:
    case Kind::chatgptSignedOut:
        return true;
    default:
        return false;
    }
}

// Both languages are tried for the log name before the short intent name gets its turn, so an
// English log name wins over a short name in the interface language.
std::string senseLogDisplayName(const std::string& id, Localizer& localizer,
                                const SenseIntentSentence& sentence) {
    AppLanguage language = localizer.language();
    for (const std::string& key : {"sense.log.local." + id, "sense.intent.short." + id}) {
        if (auto text = localizer.string(key, language)) return *text;
        if (language != AppLanguage::en)
            if (auto text = localizer.string(key, AppLanguage::en)) return *text;
    }
    // The function is tested first because calling an empty std::function throws.
    return sentence ? sentence(id) : id;
}

std::string SenseLogEntry::resultText(Localizer& localizer, const SenseIntentSentence& sentence) const {
    using Kind = SenseReason::Kind;
    switch (reason.kind) {
    case Kind::spellChecker:
        return localizer.format("sense.log.spell", {reason.count});
    case Kind::kespSuggest: {
        // The identifiers come from the outcome, not the reason, so an entry whose outcome is not
        // `suggested` fills the placeholder with an empty string.
        std::string ids = outcome.kind == SenseOutcome::Kind::suggested
                              ? Text::joined(outcome.actionIDs, ", ")
                              : std::string();
        return localizer.format("sense.log.kesp", {ids});
    }
    case Kind::quietLowNeed:
        return localizer.string("sense.log.lowNeed");
    case Kind::quietLowScore:
        return localizer.string("sense.log.lowScore");
    case Kind::s0Chip:
        return localizer.string("sense.log.chip");
    case Kind::localRule:
        return localizer.format("sense.log.local", {senseLogDisplayName(reason.text, localizer, sentence)});
    case Kind::localNoAction:
        return localizer.format("sense.log.localNoAction",
                                {senseLogDisplayName(reason.text, localizer, sentence)});
    case Kind::learned:
        return localizer.format("sense.log.learned", {reason.count, reason.count2});
    case Kind::chatgpt: {
        // The confidence is a fraction shown as a whole percentage: 0.876 becomes 87.6 and then
        // 88.
        double percent = std::round(reason.number * 100);
        // Converting NaN or an out-of-range double to an integer is undefined. NaN fails the
        // comparison with itself and gives 0; infinities and huge values are clamped to a range
        // that std::int64_t can hold.
        std::int64_t whole =
            percent == percent ? static_cast<std::int64_t>(std::clamp(percent, -1e15, 1e15)) : 0;
        return localizer.format("sense.log.chatgpt",
                                {senseLogDisplayName(reason.text, localizer, sentence), whole});
    }
    case Kind::quietNoAction:
        return localizer.string("sense.log.noAction");
    case Kind::tooShort:
        return localizer.string("sense.log.tooShort");
    case Kind::timeout:
        return localizer.string("sense.log.timeout");
    case Kind::noConsent:
        return localizer.string("sense.log.noConsent");
    case Kind::paused:
        return localizer.string("sense.log.paused");
    case Kind::offline:
        return localizer.string("sense.log.offline");
    case Kind::withdrawn:
        return localizer.string("sense.log.withdrawn");
    case Kind::guarded:
        return localizer.string("sense.log.guarded");
    case Kind::localQuiet:
        return localizer.string("sense.log.plain");
    case Kind::localUndecided:
        return localizer.string("sense.log.localUndecided");
    case Kind::chatgptFailed:
        return localizer.string("sense.log.chatgptFailed");
    case Kind::chatgptSignedOut:
        return localizer.string("sense.log.chatgptSignedOut");
    }
    // Reached only if `kind` holds none of the enumerators. The switch has no default, so a
    // compiler can warn when a new kind lacks its text.
    return {};
}

namespace {

std::string senseLogShortTime(Time::SystemTime date, const std::string& locale) {
    // ICU hands over ownership of the formatter and may return null, in which case the time is
    // left empty and the rest of the line still appears.
    std::unique_ptr<icu::DateFormat> formatter(
        icu::DateFormat::createTimeInstance(icu::DateFormat::kShort, icu::Locale(locale.c_str())));
    if (!formatter) return {};
    // ICU dates are milliseconds since the Unix epoch held in a double, hence the floating-point
    // duration.
    double millis = std::chrono::duration<double, std::milli>(date.time_since_epoch()).count();
    icu::UnicodeString text;
    formatter->format(millis, text);
    std::string result;
    text.toUTF8String(result);
    return result;
}

} // namespace

std::string SenseLogEntry::line(const std::string& locale, Localizer& localizer,
                                const SenseIntentSentence& sentence) const {
    return localizer.format("sense.log.line",
                            {senseLogShortTime(date, locale), appName, resultText(localizer, sentence)});
}

void SenseLog::record(const std::optional<std::string>& app, SenseOutcome outcome, SenseReason reason,
                      std::optional<std::int64_t> latencyMs, Time::SystemTime at) {
    // A missing and an empty application name are both stored as "?", so the line has something to
    // show in that place.
    entries.push_back(SenseLogEntry{at, app && !app->empty() ? *app : "?", std::move(outcome),
                                    std::move(reason), latencyMs});
    // Appending first and trimming the front keeps the newest entries: a 21st entry removes the
    // oldest one. The size test must come first, since stepping back `limit` places from the end
    // of a shorter vector would leave its range.
    if (entries.size() > limit)
        entries.erase(entries.begin(), entries.end() - static_cast<std::ptrdiff_t>(limit));
}

} // namespace velmo
