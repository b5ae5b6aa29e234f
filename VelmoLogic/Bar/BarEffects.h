#pragma once

// The numbers behind the bar's effects, apart from drawing: the shining and ghost outlines and the
// sheen, the look of items during a reorder drag, the click ripple and click shine, the hover
// styles' keyframe motion and sweep, the hover region, and the poof. Each stateful piece is a
// keyframe run restarted by its trigger (a token of the bar model); the views keep one per item or
// bar and draw what it gives at the current time.
//
// Thread contract: main thread only (plain values; no locking).

#include "Bar/BarAppearance.h"
#include "Bar/BarPalette.h"
#include "Bar/Keyframes.h"
#include "Base/Geometry.h"
#include "VelmoLogic/Bar/BarModel.h"

#include <array>
#include <cstdint>
#include <optional>

namespace velmo {

namespace BarEffects {

// The sheen's band, in the item's coordinates: a rectangle rotated by `angle` radians about its
// centre, filled across with transparent, c1, c2, c1, transparent.
struct SheenBand {
    Point center;
    Size size;
    double angle = 0;
    BarColor c1;
    BarColor c2;
};

struct ShiningLook {
    double outlineOpacity = 0; // of the accent colour, line 1.2
    double glowOpacity = 0;    // accent shadow of radius 5
    std::optional<SheenBand> sheen;
};
// `t`: seconds on the reference clock (only its phase matters). Nothing when not shining.
std::optional<ShiningLook> shining(bool isShining, bool calm, bool light, double t, Size item);

struct GhostLook {
    double itemOpacity = 0.55;
    double outlineOpacity = 0; // accent, line 1.5
    double glowOpacity = 0;    // accent shadow of radius 6
};
std::optional<GhostLook> ghost(bool isGhost, bool calm, double t);

struct ReorderLook {
    bool dragging = false;
    double scale = 1;
    Size offset;
    double opacity = 1;
    bool shadow = false; // black 0.35, radius 8, 3 down
    bool removalBadge = false;
    int zIndex = 0;
};
// `mirror`: -1 in a right-to-left interface, else 1; the dragged item's own offset is never mirrored.
ReorderLook reorder(const std::optional<BarModel::Reorder>& drag, std::int64_t index, bool isGhost,
                    double mirror);

// Click ripple and click shine of one bar, started by the model's tokens.
class ClickEffects {
public:
    ClickEffects();
    void update(std::int64_t rippleToken, std::int64_t shineToken, double now);
    // The ripple circle's scale and opacity (0.1 and 0 at rest).
    std::pair<double, double> ripple(double now) const;
    // The shine band's progress and the rim's opacity (0 and 0 at rest).
    std::pair<double, double> shine(double now) const;
    bool running(double now) const;

private:
    KeyframeRun ripple_;
    KeyframeRun band_;
    KeyframeRun rim_;
};

// How a hover style moves an item's glyph row (`GlyphFX`) or the whole item (`CellFX`).
struct HoverTransform {
    double scale = 1;
    double scaleX = 1;
    double scaleY = 1;
    double y = 0;        // points down
    double rotation = 0; // degrees, clockwise on screen
    std::optional<int> zIndex;
};

// One item's hover motion under one style: bounce and wiggle move the glyph row, jelly the whole
// item, shine sweeps a band; every entry of the pointer restarts the style's run.
class HoverMotion {
public:
    explicit HoverMotion(BarAppearance::Hover style);
    void update(std::int64_t entry, double now);
    HoverTransform glyph(bool active, double now) const;
    HoverTransform cell(bool active, double now) const;
    // The sweep band's shift across a slot of `width` ((2p - 1) * width * 0.9) and its opacity.
    std::pair<double, double> sweep(bool active, double width, double now) const;
    bool running(double now) const { return run_.running(now); }
    BarAppearance::Hover style() const { return style_; }

private:
    BarAppearance::Hover style_;
    KeyframeRun run_;
};

// The magnified scale an item draws at: its model scale under `subtle`, else 1.
double magnifyScale(BarAppearance::Hover style, double modelScale);
// The hover region of the row, widened at both ends under `push`.
Rect hoverRegion(BarAppearance::Hover style, const Rect& row);

// The poof of a removed item.
struct PoofFrame {
    double pictureScale = 1;
    double pictureBlur = 0;
    double pictureOpacity = 1;
    // Offsets of the eight dots from the centre (right and down), their scale and opacity.
    std::array<Point, 8> dots{};
    double dotScale = 1;
    double dotOpacity = 1;
    bool showsDots = true;
};
// The direction of dot `i`, radians from the rightward axis towards the downward one.
double poofAngle(int i);
PoofFrame poofFrame(bool reduce, double progress);

class PoofRun {
public:
    PoofRun();
    void update(std::int64_t token, double now) { run_.trigger(token, now); }
    double progress(double now) const { return run_.value(0, now); }
    bool running(double now) const { return run_.running(now); }

private:
    KeyframeRun run_;
};

} // namespace BarEffects

} // namespace velmo
