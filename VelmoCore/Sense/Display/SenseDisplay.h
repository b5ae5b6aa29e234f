#pragma once
// How much of the bar a selection gets at once in sense mode, what the small basic bar holds, and
// where the finder dot and its badge sit beside the bar. Pure values and functions.
#include "Base/Geometry.h"
#include "Selection/SelectionGesture.h"
#include "Sense/Display/SenseSettings.h"
#include "Sense/Facts/SenseStageZero.h"

#include <optional>
#include <set>
#include <string>
#include <vector>

namespace velmo {

// Ordered: a later stage may only lower it.
enum class SenseLevel { none = 0, chip = 1, full = 2 };

namespace SenseDisplayPolicy {
SenseLevel initialLevel(const SenseSettings& settings, std::optional<SelectionGesture> gesture,
                        bool optionHeld, const std::optional<std::string>& appBundleID, const SenseS0& s0);
bool showsDot(const SenseSettings& settings, SenseLevel level);
} // namespace SenseDisplayPolicy

struct SenseDisplay {
    SenseLevel level = SenseLevel::none;

    explicit SenseDisplay(SenseLevel initial) : level(initial) {}
    // Lowers the level unless `isProtected`; true when it changed.
    bool propose(SenseLevel proposed, bool isProtected);
    // Raises the level to full; true when it changed.
    bool userExpand();
};

namespace SenseBasicBar {
std::vector<std::string> items(bool editable, bool clipboardHasText, const std::set<std::string>& disabled);
} // namespace SenseBasicBar

namespace FinderDot {
inline constexpr double badgeSize = 18;
double size(double barHeight);
Rect frame(const Rect& bar, bool rtl, const Rect& visible, double gap, double margin);
Rect badgeFrame(const Rect& bar, bool rtl, const Rect& visible, double margin);
} // namespace FinderDot

} // namespace velmo
