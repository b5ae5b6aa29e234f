#pragma once

// The floating window that holds the bar, as the panel drives it. It never takes the keyboard
// focus: the application that owns the selection keeps it.
//
// Thread contract: main thread only.

#include "Base/Geometry.h"

#include <functional>

namespace velmo {

class PanelWindow {
public:
    virtual ~PanelWindow() = default;
    // Where the window is now (during a move, where the move has got to).
    virtual Rect frame() const = 0;
    // Moves the window at once.
    virtual void setFrame(const Rect& frame) = 0;
    // Moves the window over `seconds` with an ease-out curve, replacing a move in flight; calls
    // `completion` on the main thread when the move ends (not when another move replaces it).
    virtual void animateFrame(const Rect& frame, double seconds, std::function<void()> completion) = 0;
    // Ends a move in flight where it has got to, without calling its completion.
    virtual void stopAnimation() = 0;
    // Shows the window above others without activating the program.
    virtual void orderFront() = 0;
    // Takes the window off the screen.
    virtual void orderOut() = 0;
    virtual bool isVisible() const = 0;
    // The dark palette; otherwise the window follows the desktop's.
    virtual void setDarkAppearance(bool dark) = 0;
};

} // namespace velmo
