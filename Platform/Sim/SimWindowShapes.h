#pragma once

// Window shapes kept in memory, with a compositing manager and its blur a test starts and stops.
// Windows are whatever handles the test names. Main thread only.

#include "Platform/WindowShapes.h"

#include <map>
#include <utility>

namespace velmo {

namespace Platform {

class SimWindowShapes : public WindowShapes {
public:
    struct Shapes {
        std::optional<PixelRegion> bounding;
        std::optional<PixelRegion> input;
        std::optional<PixelRegion> blur;
    };

    bool compositing() const override { return compositing_; }
    bool offersBlur() const override { return compositing_ && blur_; }
    void setOnChange(std::function<void()> changed) override { changed_ = std::move(changed); }
    void setBoundingShape(WindowHandle window, const std::optional<PixelRegion>& region) override {
        ++requests_;
        windows_[window].bounding = region;
    }
    void setInputShape(WindowHandle window, const std::optional<PixelRegion>& region) override {
        ++requests_;
        windows_[window].input = region;
    }
    void setBlurRegion(WindowHandle window, const std::optional<PixelRegion>& region) override {
        ++requests_;
        windows_[window].blur = region;
    }

    // A compositing manager starts (offering blur or not) or stops.
    void setCompositing(bool compositing, bool offersBlur = false) {
        compositing_ = compositing;
        blur_ = offersBlur;
        if (changed_) changed_();
    }
    // What was last asked for `window`: all of it, no blur, for a window never shaped.
    Shapes shapes(WindowHandle window) const {
        const auto found = windows_.find(window);
        return found == windows_.end() ? Shapes{} : found->second;
    }
    int requests() const { return requests_; }

private:
    bool compositing_ = false;
    bool blur_ = false;
    std::function<void()> changed_;
    std::map<WindowHandle, Shapes> windows_;
    int requests_ = 0;
};

} // namespace Platform

} // namespace velmo
