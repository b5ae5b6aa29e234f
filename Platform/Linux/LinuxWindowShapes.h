#pragma once

// Window shapes through the X Shape extension on the shared connection. A compositing manager
// owns the selection `_NET_WM_CM_S<screen>` while it runs: its owner is watched through XFixes
// notices, so a manager that starts, stops or dies is noticed as it happens. Blur behind a window is
// asked through the property `_KDE_NET_WM_BLUR_BEHIND_REGION` (the rectangles as CARDINALs), which a
// compositing manager that blurs announces by keeping a property of that name on the root window.
//
// Thread contract: as the interface's. The change callback runs on the connection's dispatching
// thread. Without an X server, the Shape extension or XFixes, nothing composites and shaping does
// nothing.

#include "Base/Mutex.h"
#include "Platform/Linux/X11Connection.h"
#include "Platform/WindowShapes.h"

#include <atomic>
#include <memory>

namespace velmo {

namespace Platform {

class LinuxWindowShapes : public WindowShapes {
public:
    explicit LinuxWindowShapes(std::shared_ptr<X11Connection> connection);
    ~LinuxWindowShapes() override;
    LinuxWindowShapes(const LinuxWindowShapes&) = delete;
    LinuxWindowShapes& operator=(const LinuxWindowShapes&) = delete;

    bool compositing() const override { return compositing_.load(); }
    bool offersBlur() const override { return blur_.load(); }
    void setOnChange(std::function<void()> changed) override EXCLUDES(lock_);
    void setBoundingShape(WindowHandle window, const std::optional<PixelRegion>& region) override;
    void setInputShape(WindowHandle window, const std::optional<PixelRegion>& region) override;
    void setBlurRegion(WindowHandle window, const std::optional<PixelRegion>& region) override;

private:
    void noteOwner(const _XEvent& event) EXCLUDES(lock_);
    void readState();
    void shape(WindowHandle window, int kind, const std::optional<PixelRegion>& region);

    std::shared_ptr<X11Connection> connection_;
    bool shapes_ = false;
    bool inputShapes_ = false;
    unsigned long selection_ = 0;
    unsigned long blurAtom_ = 0;
    unsigned long watchWindow_ = 0;
    std::atomic<bool> compositing_{false};
    std::atomic<bool> blur_{false};
    Mutex lock_;
    std::function<void()> changed_ GUARDED_BY(lock_);
    X11Connection::Registration notices_;
};

} // namespace Platform

} // namespace velmo
