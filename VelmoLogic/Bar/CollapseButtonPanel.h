#pragma once

// The collapse button's own small window beside the bar, as the bar's panel uses it: the panel
// hides it when a new bar comes and counts its frame as part of the bar.
//
// Thread contract: main thread only.

#include "Base/Geometry.h"

#include <optional>

namespace velmo {

class CollapseButtonPanel {
public:
    virtual ~CollapseButtonPanel() = default;
    // Hides the button; it may already be hidden.
    virtual void hide() = 0;
    // The button's window inset by 10 on every side while it shows, else nothing.
    virtual std::optional<Rect> visibleFrame() const = 0;
};

} // namespace velmo
