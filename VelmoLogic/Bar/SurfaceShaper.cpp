/*
 * Turns a window's painted pixels into rectangles, derives the cut, click and blur regions from
 * them, and passes on to the desktop only the regions that differ from the last plan applied to
 * that window. The plan itself depends on nothing but its arguments; SurfaceShaper adds the state,
 * which is the compositing flag, the blur offer and the plans by window. A desktop change empties
 * those plans, so the next shape() call for a window sends all three regions again.
 */
#include "VelmoLogic/Bar/SurfaceShaper.h"

#include <utility>
#include <vector>

namespace velmo {

namespace SurfaceShape {

Plan plan(const Parts& parts, bool compositing, bool blurOffered) {
    Plan plan;
    plan.opaqueEdges = !compositing;
    // With a compositing manager the clear pixels show what lies below; without one the window is
    // cut to what it paints.
    if (!compositing) plan.bounding = parts.painted;
    // Set in both cases: a window that takes no clicks gets an empty region, which is not the same
    // as an absent one.
    plan.input = parts.takesClicks ? parts.painted : Platform::PixelRegion{};
    if (compositing && blurOffered && parts.glass && !parts.painted.empty()) plan.blur = parts.painted;
    return plan;
}

Platform::PixelRegion paintedRegion(const std::uint8_t* pixels, int width, int height,
                                    std::size_t bytesPerLine, std::size_t bytesPerPixel,
                                    std::size_t alphaOffset) {
    Platform::PixelRegion region;
    if (!pixels || width <= 0 || height <= 0) return region;
    // The open bands: the runs of the row above, each with the rectangle it grows.
    std::vector<std::pair<int, int>> previousRuns;
    std::vector<std::size_t> previousRects;
    std::vector<std::pair<int, int>> runs;
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* line = pixels + static_cast<std::size_t>(y) * bytesPerLine + alphaOffset;
        runs.clear();
        int start = -1;
        // x runs one past the last pixel, where painted is false without a read, so a run that
        // reaches the right edge is closed too.
        for (int x = 0; x <= width; ++x) {
            const bool painted = x < width && line[static_cast<std::size_t>(x) * bytesPerPixel] >= 128;
            if (painted && start < 0) start = x;
            if (!painted && start >= 0) {
                runs.emplace_back(start, x);
                start = -1;
            }
        }
        // If rows 4 and 5 both hold the run {2, 5}, they give one rectangle {2, 4, 3, 2}. A blank
        // row in between empties previousRects, so equal runs after it open new rectangles.
        if (runs == previousRuns) {
            for (const auto index : previousRects)
                ++region[index].height;
            continue;
        }
        previousRects.clear();
        for (const auto& [from, to] : runs) {
            previousRects.push_back(region.size());
            region.push_back({from, y, to - from, 1});
        }
        previousRuns = runs;
    }
    return region;
}

} // namespace SurfaceShape

SurfaceShaper::SurfaceShaper(std::shared_ptr<Platform::WindowShapes> shapes)
    : shapes_(std::move(shapes)), opaqueEdges_(!shapes_->compositing()), blurOffered_(shapes_->offersBlur()) {
    shapes_->setOnChange([this] { desktopChanged(); });
}

SurfaceShaper::~SurfaceShaper() {
    // The callback holds a bare this, and shapes_ is shared and may outlive the shaper.
    shapes_->setOnChange(nullptr);
}

ProcessWide<std::shared_ptr<SurfaceShaper>>& SurfaceShaper::shared() {
    static ProcessWide<std::shared_ptr<SurfaceShaper>> shaper;
    return shaper;
}

void SurfaceShaper::desktopChanged() {
    blurOffered_ = shapes_->offersBlur();
    // Every window is shaped anew when it draws for the new desktop.
    applied_.clear();
    // Comes last: windows that shape themselves again on this signal must meet the new blur offer
    // and no remembered plans.
    opaqueEdges_.setAlways(!shapes_->compositing());
}

SurfaceShape::Plan SurfaceShaper::shape(Platform::WindowHandle window, const SurfaceShape::Parts& parts) {
    auto next = SurfaceShape::plan(parts, !opaqueEdges_.get(), blurOffered_);
    const auto found = applied_.find(window);
    const SurfaceShape::Plan* before = found == applied_.end() ? nullptr : &found->second;
    if (!before || before->bounding != next.bounding) shapes_->setBoundingShape(window, next.bounding);
    if (!before || before->input != next.input) shapes_->setInputShape(window, next.input);
    if (!before || before->blur != next.blur) shapes_->setBlurRegion(window, next.blur);
    applied_[window] = next;
    return next;
}

void SurfaceShaper::forget(Platform::WindowHandle window) {
    applied_.erase(window);
}

} // namespace velmo
