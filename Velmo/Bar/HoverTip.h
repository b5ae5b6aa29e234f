#pragma once

// The one floating tip that the bar, the collapse button and the intent circles share, as the
// bar's panel routes its tooltips through it. `owner` names who shows the tip now ("bar",
// "collapse", ...); `pending` is the show task waiting to run, if any.
//
// Thread contract: main thread only.

#include "Bar/BarAppearance.h"
#include "Base/Geometry.h"
#include "Base/Queue.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace velmo {

class HoverTip {
public:
    // What a show task shows, and where: near `anchor`, on the preferred side, clear of `avoid`.
    struct Show {
        std::int64_t delayMs = 0;
        std::string owner;
        std::string text;
        std::optional<std::string> symbol;
        Rect anchor;
        bool preferAbove = false;
        std::vector<Rect> avoid;
        BarAppearance::Theme theme = BarAppearance::Theme::automatic;
    };

    virtual ~HoverTip() = default;

    // With an owner: nothing unless that owner shows the tip now. Otherwise cancels the pending
    // show, forgets the owner and hides the tip.
    virtual void hide(const std::optional<std::string>& owner) = 0;
    // Starts a show task: after `delayMs` (0: at once) it shows the tip, only while the tip
    // exists, the task was not cancelled and `owner` still names the show's owner. The caller
    // keeps the handle in `pending`.
    virtual TaskHandle showTask(Show show) = 0;
    // Cancels the pending show, if any.
    virtual void cancelPending() = 0;

    std::optional<TaskHandle> pending;
    std::optional<std::string> owner;
};

} // namespace velmo
