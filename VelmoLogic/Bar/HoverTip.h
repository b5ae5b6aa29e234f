#pragma once

// The one small floating tip of the program, shared by every control that shows one (bar items,
// the collapse button, the dot beside the bar, intent circles). A caller names itself with an owner
// tag when it asks for the tip and names the same tag when it withdraws it, so that it never hides
// a tip another caller has taken over. A request takes the tip at once and is shown after its delay
// (on a later turn of the main thread even with no delay), unless a newer request or a hide came
// first; the tip on screen stays as it is until then.
//
// Thread contract: main thread only.

#include "Bar/BarAppearance.h"
#include "Base/Geometry.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace velmo {

class HoverTip {
public:
    struct Request {
        // Shortened by the tip itself.
        std::string text;
        // A symbol's name drawn before the text.
        std::optional<std::string> symbol;
        std::string owner;
        // The anchor in screen coordinates.
        Rect near;
        bool preferAbove = true;
        // Screen rectangles the tip must not cover.
        std::vector<Rect> avoid;
        BarAppearance::Theme theme = BarAppearance::Theme::glass;
        std::int64_t delayMs = 0;
    };

    virtual ~HoverTip() = default;
    // Cancels the pending request and takes the tip for `request.owner`.
    virtual void show(Request request) = 0;
    // With a tag, does nothing unless that tag owns the tip; without one, always hides it.
    virtual void hide(const std::optional<std::string>& owner = std::nullopt) = 0;
};

} // namespace velmo
