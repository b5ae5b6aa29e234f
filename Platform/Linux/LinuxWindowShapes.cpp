#include "Platform/Linux/LinuxWindowShapes.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>
#include <cstdlib>
#include <string>
#include <vector>
#include <xcb/shape.h>
#include <xcb/xcb.h>

namespace velmo {

namespace Platform {

namespace {

std::vector<xcb_rectangle_t> rectanglesOf(const PixelRegion& region) {
    std::vector<xcb_rectangle_t> rectangles;
    rectangles.reserve(region.size());
    for (const auto& rect : region) {
        if (rect.width <= 0 || rect.height <= 0) continue;
        rectangles.push_back({static_cast<std::int16_t>(rect.x), static_cast<std::int16_t>(rect.y),
                              static_cast<std::uint16_t>(rect.width),
                              static_cast<std::uint16_t>(rect.height)});
    }
    return rectangles;
}

} // namespace

LinuxWindowShapes::LinuxWindowShapes(std::shared_ptr<X11Connection> connection, xcb_connection_t* windows)
    : connection_(std::move(connection)), windows_(windows) {
    Display* display = connection_ ? connection_->display() : nullptr;
    if (!display) return;
    if (windows_ && !xcb_connection_has_error(windows_)) {
        const auto* extension = xcb_get_extension_data(windows_, &xcb_shape_id);
        if (extension && extension->present) {
            auto* version =
                xcb_shape_query_version_reply(windows_, xcb_shape_query_version(windows_), nullptr);
            if (version) {
                shapes_ = true;
                // Input shapes came with version 1.1.
                inputShapes_ = version->major_version > 1 ||
                               (version->major_version == 1 && version->minor_version >= 1);
                std::free(version);
            }
        }
    }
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

void LinuxWindowShapes::shape(WindowHandle window, std::uint8_t kind,
                              const std::optional<PixelRegion>& region) {
    if (!window || xcb_connection_has_error(windows_)) return;
    const auto id = static_cast<xcb_window_t>(window);
    // A window gone meanwhile answers BadWindow, which the toolkit reports and passes over.
    if (!region) {
        xcb_shape_mask(windows_, XCB_SHAPE_SO_SET, kind, id, 0, 0, XCB_NONE);
    } else {
        const auto rectangles = rectanglesOf(*region);
        xcb_shape_rectangles(windows_, XCB_SHAPE_SO_SET, kind, XCB_CLIP_ORDERING_UNSORTED, id, 0, 0,
                             static_cast<std::uint32_t>(rectangles.size()), rectangles.data());
    }
    xcb_flush(windows_);
}

void LinuxWindowShapes::setBoundingShape(WindowHandle window, const std::optional<PixelRegion>& region) {
    if (shapes_) shape(window, XCB_SHAPE_SK_BOUNDING, region);
}

void LinuxWindowShapes::setInputShape(WindowHandle window, const std::optional<PixelRegion>& region) {
    if (inputShapes_) shape(window, XCB_SHAPE_SK_INPUT, region);
}

void LinuxWindowShapes::setBlurRegion(WindowHandle window, const std::optional<PixelRegion>& region) {
    // The atom is known once the shared connection is.
    if (!windows_ || !window || !blurAtom_ || xcb_connection_has_error(windows_)) return;
    const auto id = static_cast<xcb_window_t>(window);
    const auto rectangles = region ? rectanglesOf(*region) : std::vector<xcb_rectangle_t>{};
    if (rectangles.empty()) {
        // An empty value would blur the whole window: no region is no property.
        xcb_delete_property(windows_, id, static_cast<xcb_atom_t>(blurAtom_));
    } else {
        std::vector<std::uint32_t> values;
        values.reserve(rectangles.size() * 4);
        for (const auto& rect : rectangles) {
            values.push_back(static_cast<std::uint32_t>(rect.x));
            values.push_back(static_cast<std::uint32_t>(rect.y));
            values.push_back(rect.width);
            values.push_back(rect.height);
        }
        xcb_change_property(windows_, XCB_PROP_MODE_REPLACE, id, static_cast<xcb_atom_t>(blurAtom_),
                            XCB_ATOM_CARDINAL, 32, static_cast<std::uint32_t>(values.size()), values.data());
    }
    xcb_flush(windows_);
}

} // namespace Platform

} // namespace velmo
