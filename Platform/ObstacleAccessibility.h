#pragma once

// The accessibility tree of another application, as far as the bar's obstacle probe walks it:
// the element at a point, its role, frame and parent, a group's children and the focused element.
//
// Roles use the program's role names ("AXButton", "AXMenuButton", "AXPopUpButton",
// "AXRadioButton", "AXCheckBox", "AXToolbar", "AXGroup", ...); a backend maps its toolkit's roles
// onto them. Points and frames are in the primary screen's top-left space, logical pixels.
//
// Every call waits at most the time-out the tree was opened with; a call that fails, times out or
// answers with a value of the wrong kind gives nothing (an empty list for children), never an
// error.
//
// Thread contract: safe from any thread; the probe runs off the main thread. One tree is used by
// one thread at a time.

#include "Base/Geometry.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace velmo {

namespace Platform {

// One element of the tree; equal values name the same element.
struct ObstacleElement {
    std::string id;
    friend bool operator==(const ObstacleElement&, const ObstacleElement&) = default;
};

class AccessibilityTree {
public:
    virtual ~AccessibilityTree() = default;
    virtual std::optional<ObstacleElement> focusedElement() = 0;
    virtual std::optional<ObstacleElement> elementAt(Point point) = 0;
    virtual std::optional<std::string> role(const ObstacleElement& element) = 0;
    virtual std::optional<Rect> frame(const ObstacleElement& element) = 0;
    virtual std::optional<ObstacleElement> parent(const ObstacleElement& element) = 0;
    // At most the first `limit` children.
    virtual std::vector<ObstacleElement> children(const ObstacleElement& element, std::size_t limit) = 0;
};

class ObstacleAccessibility {
public:
    virtual ~ObstacleAccessibility() = default;
    // The tree of the application with that process; nothing when it has none. Each call on it
    // waits at most `callTimeout`.
    virtual std::unique_ptr<AccessibilityTree> application(std::int32_t pid,
                                                           std::chrono::milliseconds callTimeout) = 0;
};

} // namespace Platform

} // namespace velmo
