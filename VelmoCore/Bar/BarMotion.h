#pragma once

// The arithmetic of the bar's pointer-driven motion, in points: where its animations start, how
// long an item waits under the spread motion, how much items near the pointer grow, and how the
// push hover effect widens and scales the hovered item and its neighbours. Items wider than an
// icon item (36) are damped by 36 divided by their width. Pure functions; safe from any thread.
//
// Input that is not a number: a pointer position gives the bar's middle, as one far outside does; a
// distance gives no delay and no magnification; a width is not damped; an inset lifts nothing.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace velmo {

namespace BarMotion {

// The pointer's x measured from the bar's left edge (the bar is centred in its panel), kept within
// the bar; the bar's middle when the pointer is more than `slack` beyond either side.
double originX(double mouseX, double panelMinX, double panelWidth, double barWidth, double slack);
// The pointer's y measured down from the bar's top (the bar rests on the panel's bottom edge,
// `panelMaxY`), kept within the bar; its middle when the pointer is more than `slack` away.
double originY(double mouseY, double panelMaxY, double barHeight, double slack);

// `maxDelay` seconds in proportion to `distance` up to `maxDistance`; 0 without a positive
// `maxDistance`.
double spreadDelay(double distance, double maxDistance, double maxDelay);

// 1 at or beyond `radius` from the pointer, growing linearly to 1 + maxExtra at the pointer for
// items no wider than an icon item (less for wider ones).
double magnifyScale(double distance, double itemWidth, double radius, double maxExtra);

// Per item in order: 18 extra points for the hovered item and 6 for each neighbour (damped), 0 for
// the others and for all when nothing valid is hovered.
std::vector<double> pushExtras(std::span<const double> widths, std::optional<std::int64_t> hovered);
// Per item in order: 1.35 for the hovered item and 1.12 for each neighbour (the part above 1
// damped), 1 for the others and for all when nothing valid is hovered.
std::vector<double> pushScales(std::span<const double> widths, std::optional<std::int64_t> hovered);

// How far a tooltip is lifted: the inset, at least 0 and at most `wanted`.
double tooltipLift(double inset, double wanted);

} // namespace BarMotion

} // namespace velmo
