#pragma once

// Points, sizes and rectangles of doubles. A rectangle is an origin and a size; a negative width or
// height spans to the other side of the origin, and every edge is read from the rectangle
// standardised that way. Plain values; safe from any thread.
//
// The program has one screen space, the X root window's: the origin at the root's top left corner,
// x growing rightwards and y downwards, in logical pixels (the root's pixels divided by the
// screen's scale). Screens, the pointer, accessibility extents, window lists and every placement
// use it, so "above" a rectangle means at a smaller y, a rectangle's top edge is its minY() and
// its bottom edge its maxY(). Widgets' global geometry is the same space.

namespace velmo {

struct Point {
    double x = 0;
    double y = 0;

    bool isFinite() const;
    friend bool operator==(const Point&, const Point&) = default;
};

struct Size {
    double width = 0;
    double height = 0;

    bool isFinite() const;
    friend bool operator==(const Size&, const Size&) = default;
};

struct Rect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;

    double minX() const;
    double maxX() const;
    double midX() const { return x + width / 2; }
    double minY() const;
    double maxY() const;
    double midY() const { return y + height / 2; }

    bool isFinite() const;
    // The same area with a non-negative width and height.
    Rect standardized() const { return {minX(), minY(), maxX() - minX(), maxY() - minY()}; }
    // Half-open: a point on the minimum edges is inside, one on the maximum edges is not.
    bool contains(Point point) const;
    // Edges may coincide: a rectangle contains itself.
    bool contains(const Rect& inner) const;
    // Strict on both axes: rectangles that only share an edge or a corner do not overlap.
    bool overlaps(const Rect& other) const;
    // Standardised, then moved in by dx on the left and the right and by dy at the bottom and the
    // top; negative amounts grow it. An axis that the inset eats whole collapses to zero length at
    // its middle, so a tiny area inset by a margin stays a finite, empty place.
    Rect insetBy(double dx, double dy) const;
    // Every side moved out by `amount`.
    Rect grownBy(double amount) const { return insetBy(-amount, -amount); }

    friend bool operator==(const Rect&, const Rect&) = default;
};

// One screen in the screen space: its whole frame and the part that windows may use, without
// the menu bar and the dock.
struct ScreenGeometry {
    Rect frame;
    Rect visibleFrame;
    friend bool operator==(const ScreenGeometry&, const ScreenGeometry&) = default;
};

// Which limit a clamp keeps when the range between its limits is empty (high below low), for
// example a panel wider than the screen it is kept on.
enum class ClampWinner { low, high };

// `value` kept within low ... high. A value that is not a number counts as lying below `low`.
double clamped(double value, double low, double high, ClampWinner winner);

// A length to add up: not-a-number counts as 0, so that one unreadable width cannot poison every
// sum after it. Infinities stay.
double summable(double length);

} // namespace velmo
