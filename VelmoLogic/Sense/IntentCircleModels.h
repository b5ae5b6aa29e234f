#pragma once

// What the intent circles' views draw: one model per circle, and the drawer that holds all of
// them in a rounded box. The presenter makes and drives them; the views write back only the hover
// flag and report taps and hovers through the closures.
//
// Thread contract: main thread only.

#include "Bar/BarAppearance.h"
#include "Base/Geometry.h"
#include "Base/Observable.h"
#include "VelmoLogic/Controller/SensePorts.h"

#include <algorithm>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace velmo {

class IntentCircleModel {
public:
    IntentCircleModel(IntentCircleSpec spec, bool isTop) : spec(std::move(spec)), isTop(isTop) {}

    const IntentCircleSpec spec;
    const bool isTop;
    Observable<double> scale{1.0};
    Observable<bool> hovering{false};
    Observable<BarAppearance::Theme> theme{BarAppearance::Theme::glass};
    Observable<bool> tiles{false};
    std::function<void(bool)> onHover = [](bool) {};
};

class IntentDrawerModel {
public:
    using Circles = std::vector<std::shared_ptr<IntentCircleModel>>;

    Observable<Circles> circles;
    Observable<int> columns{1};
    Observable<double> progress{0};
    Observable<bool> flipped{false};
    bool rtl = false;
    Observable<BarAppearance::Theme> theme{BarAppearance::Theme::glass};
    Size box;
    std::function<void(const std::string& id)> onTap = [](const std::string&) {};

    // The circles cut into rows of `columns` (at least 1) from the start; each row reversed in a
    // right-to-left interface.
    std::vector<Circles> rows() const {
        std::vector<Circles> result;
        const std::size_t width = static_cast<std::size_t>(std::max(columns.get(), 1));
        const auto& all = circles.get();
        for (std::size_t start = 0; start < all.size(); start += width) {
            Circles row(all.begin() + static_cast<std::ptrdiff_t>(start),
                        all.begin() + static_cast<std::ptrdiff_t>(std::min(start + width, all.size())));
            if (rtl) std::reverse(row.begin(), row.end());
            result.push_back(std::move(row));
        }
        return result;
    }
};

} // namespace velmo
