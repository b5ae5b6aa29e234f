/*
 * Decides how much of the bar a selection gets and where the dot and badge sit beside it. The
 * starting level comes from the settings, the gesture and the first facts; after that a proposal
 * can only lower the level held, while the user's expansion sets it to full. The placement
 * functions share one clamp against the visible area.
 */
#include "Sense/Display/SenseDisplay.h"

#include <algorithm>

namespace velmo {

SenseLevel SenseDisplayPolicy::initialLevel(const SenseSettings& settings,
                                            std::optional<SelectionGesture> gesture, bool optionHeld,
                                            const std::optional<std::string>& appBundleID,
                                            const SenseS0& s0) {
    // These exits come before the facts are looked at, so a missing gesture or a select-all gets
    // the full bar whatever the text holds.
    if (!settings.enabled || optionHeld || !gesture || *gesture == SelectionGesture::selectAll)
        return SenseLevel::full;
    if (appBundleID && settings.alwaysBarApps.contains(*appBundleID)) return SenseLevel::full;
    if (std::holds_alternative<SenseGuardInfo>(s0)) return SenseLevel::chip;
    const auto* chip = std::get_if<SenseChip>(&s0);
    if (!chip) return SenseLevel::none;
    // With answerOnly off, a count chip yields none where the other kinds yield the full bar.
    if (chip->kind == SenseChip::Kind::count)
        return settings.answerOnly ? SenseLevel::chip : SenseLevel::none;
    return settings.answerOnly ? SenseLevel::chip : SenseLevel::full;
}

bool SenseDisplayPolicy::showsDot(const SenseSettings& settings, SenseLevel level) {
    return settings.enabled && settings.showDot && level == SenseLevel::none;
}

bool SenseDisplay::propose(SenseLevel proposed, bool isProtected) {
    // An equal level counts as no change: at chip, proposing chip or full returns false, and only
    // none lowers it.
    if (isProtected || proposed >= level) return false;
    level = proposed;
    return true;
}

bool SenseDisplay::userExpand() {
    if (level == SenseLevel::full) return false;
    level = SenseLevel::full;
    return true;
}

std::vector<std::string> SenseBasicBar::items(bool editable, bool clipboardHasText,
                                              const std::set<std::string>& disabled) {
    std::vector<std::string> items;
    if (editable) items.push_back("builtin.cut");
    items.push_back("builtin.search");
    items.push_back("builtin.copy");
    if (editable && clipboardHasText) items.push_back("builtin.paste");
    std::erase_if(items, [&](const std::string& id) { return disabled.contains(id); });
    return items;
}

namespace {

// Into [minimum + margin, maximum − side − margin]; the lower bound wins when they cross.
double clampLowerWins(double value, double minimum, double maximum, double side, double margin) {
    // With bounds 0 to 100, side 30 and margin 5 the range is 5 to 65, so 90 becomes 65; with side
    // 120 the upper limit would be -25, and the result is 5.
    return std::min(std::max(value, minimum + margin), std::max(minimum + margin, maximum - side - margin));
}

} // namespace

double FinderDot::size(double barHeight) {
    return std::clamp(barHeight - 6, 22.0, 36.0);
}

Rect FinderDot::frame(const Rect& bar, bool rtl, const Rect& visible, double gap, double margin) {
    const double s = size(bar.height);
    double y = bar.midY() - s / 2;
    const double before = bar.minX() - gap - s;
    const double after = bar.maxX() + gap;
    auto fits = [&](double x) { return x >= visible.minX() + margin && x + s <= visible.maxX() - margin; };
    std::optional<double> x;
    for (double side : rtl ? std::array{after, before} : std::array{before, after})
        if (!x && fits(side)) x = side;
    if (!x) {
        // Neither side has room, so the dot overlaps the bar's leading top corner, with 35% of its
        // width and 40% of its height outside.
        x = rtl ? bar.maxX() - 0.65 * s : bar.minX() - 0.35 * s;
        y = bar.minY() - 0.4 * s;
    }
    return {clampLowerWins(*x, visible.minX(), visible.maxX(), s, margin),
            clampLowerWins(y, visible.minY(), visible.maxY(), s, margin), s, s};
}

Rect FinderDot::badgeFrame(const Rect& bar, bool rtl, const Rect& visible, double margin) {
    // The 9 is half of badgeSize, which centres the badge on the corner; the two must change
    // together.
    const double anchorX = rtl ? bar.minX() : bar.maxX();
    const double anchorY = bar.minY();
    return {clampLowerWins(anchorX - 9, visible.minX(), visible.maxX(), badgeSize, margin),
            clampLowerWins(anchorY - 9, visible.minY(), visible.maxY(), badgeSize, margin), badgeSize,
            badgeSize};
}

} // namespace velmo
