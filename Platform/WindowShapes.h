#pragma once

// The shapes of the program's own floating windows on the desktop, and whether a compositing
// manager draws the screen. Without one, the see-through parts of a window show as black: the
// window is then cut to what it paints (its bounding shape). Whether or not one runs, the parts that
// take no clicks let them through to the window below (its input shape). Where the compositing
// manager offers it, a window asks for the desktop to be blurred behind a region of it.
//
// Regions are lists of rectangles in the window's own pixels, origin at its top left. Nothing (no
// region) means the whole window, as a window is before it is shaped; an empty region means none of
// it. A window is named by its handle on the desktop (the X window's identifier); requests about a
// window that is gone do nothing.
//
// Thread contract: calls from the main thread; `setOnChange`'s callback runs on the thread that
// serves the desktop's events (the main thread in the program).

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace velmo {

namespace Platform {

using WindowHandle = std::uint64_t;

struct PixelRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    friend bool operator==(const PixelRect&, const PixelRect&) = default;
};

using PixelRegion = std::vector<PixelRect>;

class WindowShapes {
public:
    virtual ~WindowShapes() = default;

    // Whether a compositing manager draws the screen now.
    virtual bool compositing() const = 0;
    // Whether the compositing manager blurs behind the region a window asks for.
    virtual bool offersBlur() const = 0;
    // Called after a compositing manager started or stopped (and with it, possibly, the blur).
    virtual void setOnChange(std::function<void()> changed) = 0;

    // The part of the window that is shown; nothing shows it all.
    virtual void setBoundingShape(WindowHandle window, const std::optional<PixelRegion>& region) = 0;
    // The part of the window that takes the pointer; nothing makes it all of the shown part.
    virtual void setInputShape(WindowHandle window, const std::optional<PixelRegion>& region) = 0;
    // The region blurred behind the window; nothing asks for no blur.
    virtual void setBlurRegion(WindowHandle window, const std::optional<PixelRegion>& region) = 0;
};

} // namespace Platform

} // namespace velmo
