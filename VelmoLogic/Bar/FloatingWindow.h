#pragma once

// A small floating window of the bar's family (the hover tip, the collapse button) as their logic
// drives it: kept above other windows, never taking the keyboard focus, see-through, made once and
// shown again.
//
// Thread contract: main thread only.

#include "Base/Geometry.h"

namespace velmo {

class FloatingWindow {
public:
    virtual ~FloatingWindow() = default;
    virtual Rect frame() const = 0;
    virtual void setFrame(const Rect& frame) = 0;
    // Shows the window above others without activating the program.
    virtual void orderFront() = 0;
    virtual void orderOut() = 0;
    virtual bool isVisible() const = 0;
    // The dark palette; otherwise the window follows the desktop's.
    virtual void setDarkAppearance(bool dark) = 0;
    virtual bool darkAppearance() const = 0;
    // The size its content asks for, laid out now.
    virtual Size fittingSize() = 0;
};

} // namespace velmo
