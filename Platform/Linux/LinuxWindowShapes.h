#pragma once

// Window shapes through the X Shape extension. A compositing manager owns the selection
// `_NET_WM_CM_S<screen>` while it runs: its owner is watched through XFixes notices on the shared
// connection, so a manager that starts, stops or dies is noticed as it happens. Blur behind a window
// is asked through the property `_KDE_NET_WM_BLUR_BEHIND_REGION` (the rectangles as CARDINALs), which
// a compositing manager that blurs announces by keeping a property of that name on the root window.
//
// The requests about a window go on the connection that made it (the toolkit's), in order with the
// toolkit's own: the toolkit gives a window it makes the whole shape back, and maps it after the cut
// it was shown with. Sent on another connection, the cut could reach the server before the window or
// before that reset, and the window would be mapped whole, its clear pixels black.
//
// Thread contract: as the interface's; the window requests go out on the thread that calls them. The
// change callback runs on the shared connection's dispatching thread. Without an X server, the Shape
// extension or XFixes, nothing composites and shaping does nothing; nor does shaping without the
// windows' connection.

#include "Base/Mutex.h"
#include "Platform/Linux/X11Connection.h"
#include "Platform/WindowShapes.h"

#include <atomic>
#include <cstdint>
#include <memory>

struct xcb_connection_t;

namespace velmo {

namespace Platform {

class LinuxWindowShapes : public WindowShapes {
public:
    // `windows`: the connection the shaped windows are made on; it outlives this.
    LinuxWindowShapes(std::shared_ptr<X11Connection> connection, xcb_connection_t* windows);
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
    void shape(WindowHandle window, std::uint8_t kind, const std::optional<PixelRegion>& region);

    std::shared_ptr<X11Connection> connection_;
    xcb_connection_t* windows_ = nullptr;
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
