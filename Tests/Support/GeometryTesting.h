#pragma once

// Readable failure messages for the geometry values: GoogleTest finds these printers by argument
// lookup.

#include "Base/Geometry.h"

#include <ostream>

namespace velmo {

inline void PrintTo(const Point& point, std::ostream* out) {
    *out << "(" << point.x << ", " << point.y << ")";
}

inline void PrintTo(const Size& size, std::ostream* out) {
    *out << size.width << " x " << size.height;
}

inline void PrintTo(const Rect& rect, std::ostream* out) {
    *out << "(" << rect.x << ", " << rect.y << ", " << rect.width << ", " << rect.height << ")";
}

} // namespace velmo
