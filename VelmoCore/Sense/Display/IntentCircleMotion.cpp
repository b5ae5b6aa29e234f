/*
 * Computes animation progress from elapsed seconds alone, with no state between frames. Opening
 * staggers the circles by index, and openTotal uses the same stagger, so its end matches that of
 * the last circle.
 */
#include "Sense/Display/IntentCircleMotion.h"

#include <algorithm>
#include <cmath>

namespace velmo {

namespace IntentCircleMotion {

namespace {

constexpr double fadeDuration = 0.15;

} // namespace

double stagger(IntentCircleLayout kind) {
    switch (kind) {
    case IntentCircleLayout::orbit:
        return 0.02;
    case IntentCircleLayout::cascade:
        return 0.025;
    case IntentCircleLayout::drawer:
        return 0;
    }
    return 0;
}

double open(double elapsed, int index, IntentCircleLayout kind) {
    const double x = (elapsed - static_cast<double>(index) * stagger(kind)) / openDuration;
    // The negated test also sends NaN to 0.
    if (!(x > 0)) return 0;
    if (x >= 1) return 1;
    if (kind == IntentCircleLayout::cascade) return 1 - std::pow(1 - x, 3);
    // Overshoots to about 1.11 near x = 0.31, then settles; the x >= 1 case above pins the end to
    // exactly 1.
    return 1 - std::cos(10 * x) * std::exp(-7 * x);
}

double close(double elapsed) {
    if (!(elapsed > 0)) return elapsed <= 0 ? 1 : 0;
    return std::max(0.0, 1 - elapsed / closeDuration);
}

double fade(double elapsed) {
    const double progress = elapsed / fadeDuration;
    if (!(progress > 0)) return 0;
    return std::min(progress, 1.0);
}

double openTotal(int count, IntentCircleLayout kind) {
    // Five cascade circles take 4 * 0.025 + 0.34 = 0.44 seconds.
    return std::max(static_cast<double>(count) - 1, 0.0) * stagger(kind) + openDuration;
}

} // namespace IntentCircleMotion

} // namespace velmo
