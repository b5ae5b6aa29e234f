#include "Platform/Linux/LinuxWindowShapes.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>
#include <X11/extensions/shape.h>
#include <string>
#include <vector>

namespace velmo {

namespace Platform {

namespace {

std::vector<XRectangle> rectanglesOf(const PixelRegion& region) {
    std::vector<XRectangle> rectangles;
    rectangles.reserve(region.size());
    for (const auto& rect : region) {
        if (rect.width <= 0 || rect.height <= 0) continue;
        rectangles.push_back({static_cast<short>(rect.x), static_cast<short>(rect.y),
                              static_cast<unsigned short>(rect.width),
                              static_cast<unsigned short>(rect.height)});
    }
    return rectangles;
}

} // namespace

LinuxWindowShapes::LinuxWindowShapes(std::shared_ptr<X11Connection> connection)
    : connection_(std::move(connection)) {
    Display* display = connection_ ? connection_->display() : nullptr;
    if (!display) return;
    int eventBase = 0, errorBase = 0, major = 0, minor = 0;
    shapes_ =
        XShapeQueryExtension(display, &eventBase, &errorBase) && XShapeQueryVersion(display, &major, &minor);
    // Input shapes came with version 1.1.
    inputShapes_ = shapes_ && (major > 1 || (major == 1 && minor >= 1));
    const std::string selection = "_NET_WM_CM_S" + std::to_string(DefaultScreen(display));
    selection_ = XInternAtom(display, selection.c_str(), False);
    blurAtom_ = XInternAtom(display, "_KDE_NET_WM_BLUR_BEHIND_REGION", False);
    if (const auto& fixes = connection_->xFixes(); fixes.present) {
        watchWindow_ = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
        notices_ = connection_->onEvent(fixes.eventBase + XFixesSelectionNotify,
                                        [this](const XEvent& event) { noteOwner(event); });
        XFixesSelectSelectionInput(display, watchWindow_, selection_,
                                   XFixesSetSelectionOwnerNotifyMask |
                                       XFixesSelectionWindowDestroyNotifyMask |
                                       XFixesSelectionClientCloseNotifyMask);
    }
    readState();
    XFlush(display);
}

LinuxWindowShapes::~LinuxWindowShapes() {
    // Waits for a notice being handled.
    notices_ = X11Connection::Registration();
    Display* display = connection_ ? connection_->display() : nullptr;
    if (display && watchWindow_ && !connection_->lost()) {
        XDestroyWindow(display, watchWindow_);
        XFlush(display);
    }
}

void LinuxWindowShapes::setOnChange(std::function<void()> changed) {
    MutexLock guard(lock_);
    changed_ = std::move(changed);
}

void LinuxWindowShapes::readState() {
    Display* display = connection_->display();
    const bool compositing = XGetSelectionOwner(display, selection_) != 0;
    bool blur = false;
    if (compositing) {
        int count = 0;
        Atom* properties = XListProperties(display, DefaultRootWindow(display), &count);
        for (int index = 0; index < count && !blur; ++index)
            blur = properties[index] == blurAtom_;
        if (properties) XFree(properties);
    }
    compositing_ = compositing;
    blur_ = blur;
}

void LinuxWindowShapes::noteOwner(const XEvent& event) {
    const auto& notice = reinterpret_cast<const XFixesSelectionNotifyEvent&>(event);
    if (notice.window != watchWindow_ || notice.selection != selection_) return;
    readState();
    std::function<void()> changed;
    {
        MutexLock guard(lock_);
        changed = changed_;
    }
    if (changed) changed();
}

void LinuxWindowShapes::shape(WindowHandle window, int kind, const std::optional<PixelRegion>& region) {
    Display* display = connection_ ? connection_->display() : nullptr;
    if (!display || !window || connection_->lost()) return;
    // A window gone meanwhile answers BadWindow, which the process's handler passes over.
    if (!region) {
        XShapeCombineMask(display, window, kind, 0, 0, 0, ShapeSet);
    } else {
        auto rectangles = rectanglesOf(*region);
        XShapeCombineRectangles(display, window, kind, 0, 0, rectangles.data(),
                                static_cast<int>(rectangles.size()), ShapeSet, Unsorted);
    }
    XFlush(display);
}

void LinuxWindowShapes::setBoundingShape(WindowHandle window, const std::optional<PixelRegion>& region) {
    if (shapes_) shape(window, ShapeBounding, region);
}

void LinuxWindowShapes::setInputShape(WindowHandle window, const std::optional<PixelRegion>& region) {
    if (inputShapes_) shape(window, ShapeInput, region);
}

void LinuxWindowShapes::setBlurRegion(WindowHandle window, const std::optional<PixelRegion>& region) {
    Display* display = connection_ ? connection_->display() : nullptr;
    if (!display || !window || connection_->lost()) return;
    const auto rectangles = region ? rectanglesOf(*region) : std::vector<XRectangle>{};
    if (rectangles.empty()) {
        // An empty value would blur the whole window: no region is no property.
        XDeleteProperty(display, window, blurAtom_);
    } else {
        std::vector<long> values;
        values.reserve(rectangles.size() * 4);
        for (const auto& rect : rectangles) {
            values.push_back(rect.x);
            values.push_back(rect.y);
            values.push_back(rect.width);
            values.push_back(rect.height);
        }
        XChangeProperty(display, window, blurAtom_, XA_CARDINAL, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(values.data()),
                        static_cast<int>(values.size()));
    }
    XFlush(display);
}

} // namespace Platform

} // namespace velmo
