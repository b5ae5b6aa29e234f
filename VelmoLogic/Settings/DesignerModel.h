#pragma once

// The bar layout designer's drag in progress and the measured frames of its canvas, cells and
// tray, all in the page's one coordinate space. Held by the settings model so that it outlives a
// rebuild of the page's views; never saved.
//
// Every field but `drag` notifies only when its value changes (rectangles and points component by
// component); `drag` notifies on every write, an equal one included, and on every change in place.
//
// Thread contract: main thread only.

#include "Base/Geometry.h"
#include "Base/Observable.h"
#include "VelmoLogic/Settings/AlwaysObservable.h"

#include <optional>
#include <string>

namespace velmo {

class DesignerModel {
public:
    enum class Source { canvas, tray };

    struct Drag {
        // The dragged item; for a filler dragged out of the tray, the new filler's identifier.
        std::string id;
        Source source = Source::canvas;
        Point start;   // where the gesture began
        Point pointer; // where the pointer is now
        friend bool operator==(const Drag&, const Drag&) = default;
    };

    AlwaysObservable<std::optional<Drag>> drag;
    Observable<Rect> canvasFrame;
    Observable<Point> cellsOrigin;
    Observable<double> cellsWidth{0.0};
    Observable<Rect> trayFrame;
    Observable<std::optional<std::string>> hoverID;
};

} // namespace velmo
