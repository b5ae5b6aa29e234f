#pragma once

// How the program's see-through windows (the bar, its tips and card, the sense windows) meet the
// desktop. While a compositing manager draws the screen, a window stays whole and its clear pixels
// show what lies below; without one, clear pixels would show black, so the window is cut to what it
// paints and draws its edges over an opaque backdrop. Either way only the painted parts of a window
// that takes clicks take them, and the rest lets them through to the window below. The bar's glass
// asks for the desktop to be blurred behind it where the compositing manager offers that.
//
// What a window paints is its pixels at least half opaque: soft shadows, drawn fainter, stay out.
//
// Thread contract: main thread only (the desktop's change notices arrive there).

#include "Base/Observable.h"
#include "Base/ProcessWide.h"
#include "Platform/WindowShapes.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>

namespace velmo {

namespace SurfaceShape {

struct Parts {
    // What the window paints, in its pixels.
    Platform::PixelRegion painted;
    // False for a window the pointer passes through (a tip).
    bool takesClicks = true;
    // The window's painted parts are glass that the desktop may blur.
    bool glass = false;
};

struct Plan {
    std::optional<Platform::PixelRegion> bounding;
    std::optional<Platform::PixelRegion> input;
    std::optional<Platform::PixelRegion> blur;
    // The window draws over an opaque backdrop inside its shape.
    bool opaqueEdges = false;
    friend bool operator==(const Plan&, const Plan&) = default;
};

Plan plan(const Parts& parts, bool compositing, bool blurOffered);

// The pixels of an image whose alpha is at least half, as rectangles: rows with the same runs are
// joined into one band. `alphaOffset` is the alpha byte's place in a pixel of `bytesPerPixel`.
Platform::PixelRegion paintedRegion(const std::uint8_t* pixels, int width, int height,
                                    std::size_t bytesPerLine, std::size_t bytesPerPixel,
                                    std::size_t alphaOffset);

} // namespace SurfaceShape

class SurfaceShaper {
public:
    explicit SurfaceShaper(std::shared_ptr<Platform::WindowShapes> shapes);
    ~SurfaceShaper();
    SurfaceShaper(const SurfaceShaper&) = delete;
    SurfaceShaper& operator=(const SurfaceShaper&) = delete;

    // The program's shaper; nothing where no desktop shapes windows (tests without a display).
    static ProcessWide<std::shared_ptr<SurfaceShaper>>& shared();

    // True while no compositing manager runs: windows draw for an opaque background. Windows observe
    // it to shape and draw themselves again when a manager starts or stops.
    const Observable<bool>& opaqueEdges() const { return opaqueEdges_; }
    [[nodiscard]] Signal::Token observe(std::function<void()> changed) {
        return opaqueEdges_.subscribe(std::move(changed));
    }

    // Cuts `window` to the plan for `parts` and gives the plan; a window whose plan is what it was
    // sends nothing to the desktop.
    SurfaceShape::Plan shape(Platform::WindowHandle window, const SurfaceShape::Parts& parts);
    // The window is gone: its next namesake starts unshaped.
    void forget(Platform::WindowHandle window);

private:
    void desktopChanged();

    std::shared_ptr<Platform::WindowShapes> shapes_;
    Observable<bool> opaqueEdges_;
    bool blurOffered_ = false;
    std::map<Platform::WindowHandle, SurfaceShape::Plan> applied_;
};

} // namespace velmo
