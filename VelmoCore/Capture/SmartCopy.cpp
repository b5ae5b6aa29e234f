#include "Capture/SmartCopy.h"

#include "Base/Text.h"
#include "Sense/Facts/SenseFacts.h"

namespace velmo {

namespace SmartCopy {

namespace {

// "Less than `window` has passed from `from` to `now`", in whole nanoseconds and without overflow.
bool isWithin(Time::Nanoseconds from, Time::Nanoseconds now, std::chrono::nanoseconds window) {
    return now < Time::after(from, window);
}

} // namespace

void Tracker::observe(std::int64_t count, Time::Nanoseconds now) {
    if (count == lastCount) return;
    lastCount = count;
    if (ownCount && *ownCount == count) return;
    changedAt = now;
    ownCount.reset();
}

void Tracker::markOwn(std::int64_t count) {
    lastCount = count;
    ownCount = count;
}

void Tracker::absorb(std::int64_t count) {
    if (ownCount && *ownCount == lastCount) ownCount = count;
    lastCount = count;
}

void Tracker::noteUserRestore(std::int64_t count, Time::Nanoseconds now) {
    lastCount = count;
    changedAt = now;
    ownCount.reset();
}

Decision decide(const Tracker& tracker, std::int64_t currentCount, Time::Nanoseconds now,
                bool selectionSensitive, const Clipboard& clipboard) {
    if (selectionSensitive) return SkipSensitive{};
    if (tracker.ownCount && *tracker.ownCount == currentCount) return Copy{false};
    // A change the watch has not seen yet counts as a fresh user copy.
    if (currentCount != tracker.lastCount) return SkipRecentCopy{};
    if (tracker.changedAt && isWithin(*tracker.changedAt, now, protectWindow)) return SkipRecentCopy{};
    return Copy{!(clipboard.isEmpty || clipboard.concealed || clipboard.sensitive)};
}

bool isSensitive(const std::optional<std::string>& text, std::optional<std::size_t> inspectLimit) {
    if (!text || text->empty()) return false;
    if (inspectLimit && Text::graphemeCount(*text) > *inspectLimit) return true;
    // Only the sensitive findings of the facts matter here, so the finder runs alone.
    return !SensitiveData::find(Text::isValidUTF8(*text) ? *text : Text::repairUTF8(*text)).empty();
}

bool canUndo(Time::Nanoseconds copiedAt, Time::Nanoseconds now) {
    return isWithin(copiedAt, now, undoWindow);
}

} // namespace SmartCopy

} // namespace velmo
