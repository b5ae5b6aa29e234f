#pragma once

// The record of the selection the bar (or the summon dot) shows now: the selection it was decided
// for, the level sense mode shows it at, the whole bar kept behind a reduced one, the summon dot and
// the spelling fix a run from a sense suggestion may paste. A plain value the application state
// owns; the selection road writes it with every new bar.
//
// Coordinates: screen points, origin top-left. Thread contract: main thread only.

#include "Bar/BarAppearance.h"
#include "Base/Geometry.h"
#include "Selection/SelectionContext.h"
#include "Sense/Display/SenseDisplay.h"
#include "VelmoLogic/Bar/BarItem.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace velmo {

class BarPresenter;

struct ShownSelection {
    // The selection the latest bar was decided for.
    std::optional<SelectionContext> context;
    // The level the selection shows at (a chip, the summon dot alone or the whole bar).
    SenseLevel level = SenseLevel::full;
    // The whole bar behind a chip or the summon dot.
    std::vector<BarItem> fullItems;
    // Where the summon dot stands for the selection, and the look of the bar it brings; none: no dot.
    std::optional<std::pair<Rect, BarAppearance>> summon;
    // A run from a sense suggestion, by the token and the text of its selection: when it pastes a
    // text other than the one selected, the fixed notice shows.
    struct PendingFix {
        std::int64_t token = 0;
        std::string original;
    };
    std::optional<PendingFix> fix;

    // Where a notice about the bar hangs: under the visible bar and the selection it stands beside
    // (so that it never covers the selected text), else under the summon dot, else at the pointer.
    Rect noticeAnchor(const BarPresenter& bar, Point mouse) const;
};

} // namespace velmo
