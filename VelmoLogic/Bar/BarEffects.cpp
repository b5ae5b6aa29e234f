/*
 * Turns times, tokens and drag state into plain numbers for drawing: opacities, offsets, scales
 * and a gradient band. The outline, reorder and poof-frame functions compute everything anew from
 * their arguments. ClickEffects, HoverMotion and PoofRun hold keyframe runs instead: update hands
 * a token and the time to the run, and the const readers sample it at the time they are given, so
 * a new token has no effect until update has been called with it.
 */
#include "VelmoLogic/Bar/BarEffects.h"

#include "Bar/BarTiming.h"

#include <cmath>

namespace velmo {

namespace BarEffects {

namespace {

constexpr double sheenAngle = 0.3490658503988659; // 20 degrees

double pulse(double t, double period) {
    if (!std::isfinite(t)) return 0.5;
    return (std::sin(2 * M_PI * t / period) + 1) / 2;
}

} // namespace

std::optional<ShiningLook> shining(bool isShining, bool calm, bool light, double t, Size item) {
    if (!isShining) return std::nullopt;
    // The calm look is steady whatever t is: p = 0.6 gives an outline of 0.35 + 0.45 * 0.6 = 0.62,
    // with no glow and no sheen.
    const double p = calm ? 0.6 : pulse(t, 1.4);
    ShiningLook look;
    look.outlineOpacity = 0.35 + 0.45 * p;
    look.glowOpacity = calm ? 0 : 0.5 * p;
    if (calm) return look;
    const std::optional<double> progress = SheenTiming::progress(t, 2.5, 0.9);
    if (!progress) return look;
    SheenBand band;
    // In an item 100 wide and 30 high the centre runs from 50 - 120 = -70 at progress 0 to 170 at
    // progress 1, far enough for the tilted band, 50 wide, to start and end beyond the edges.
    band.center = {item.width * 0.5 + item.width * (2 * *progress - 1) * 1.2, item.height * 0.5};
    band.size = {item.width * 0.5, item.height * 2.4};
    band.angle = sheenAngle;
    band.c1 = light ? BarPalette::blueTint.withAlpha(0.5) : BarColor::white(0.45);
    band.c2 = light ? BarColor::white(0.85) : BarColor::white(0.75);
    look.sheen = band;
    return look;
}

std::optional<GhostLook> ghost(bool isGhost, bool calm, double t) {
    if (!isGhost) return std::nullopt;
    const double p = calm ? 0.5 : pulse(t, 1.6);
    return GhostLook{0.55, 0.25 + 0.55 * p, 0.6 * p};
}

ReorderLook reorder(const std::optional<BarModel::Reorder>& drag, std::int64_t index, bool isGhost,
                    double mirror) {
    ReorderLook look;
    if (!drag) return look;
    if (index == drag->from) {
        look.dragging = true;
        look.offset = drag->delta;
        // Only a real item is offered for removal when dragged outside: it shrinks to 0.85 and
        // shows the badge. A ghost keeps 1.08 there and just fades to 0.5.
        const bool shrinks = drag->outside && !isGhost;
        look.scale = shrinks ? 0.85 : 1.08;
        look.removalBadge = shrinks;
        look.opacity = drag->outside ? (isGhost ? 0.5 : 0.6) : 1;
        look.shadow = true;
        look.zIndex = 10;
        return look;
    }
    // The sign is tested before the cast, since a negative index would wrap to a huge unsigned
    // one. Items beyond the offsets stay where they are.
    if (index >= 0 && static_cast<std::size_t>(index) < drag->offsets.size()) {
        const Size& room = drag->offsets[static_cast<std::size_t>(index)];
        look.offset = {room.width * mirror, room.height};
    }
    return look;
}

ClickEffects::ClickEffects()
    : ripple_({0.1, 0}, {{Keyframe::move(0.1), Keyframe::cubic(1.0, 0.4)},
                         {Keyframe::move(1), Keyframe::linear(0, 0.4)}}),
      band_({0}, {{Keyframe::move(0), Keyframe::linear(1, 0.35)}}),
      rim_({0}, {{Keyframe::move(1), Keyframe::linear(0, 0.25)}}) {}

void ClickEffects::update(std::int64_t rippleToken, std::int64_t shineToken, double now) {
    ripple_.trigger(rippleToken, now);
    // Band and rim share one token, so they start together; the rim has faded after 0.25 s, before
    // the band's 0.35 s are over.
    band_.trigger(shineToken, now);
    rim_.trigger(shineToken, now);
}

std::pair<double, double> ClickEffects::ripple(double now) const {
    return {ripple_.value(0, now), ripple_.value(1, now)};
}

std::pair<double, double> ClickEffects::shine(double now) const {
    return {band_.value(0, now), rim_.value(0, now)};
}

bool ClickEffects::running(double now) const {
    return ripple_.running(now) || band_.running(now) || rim_.running(now);
}

namespace {

using Hover = BarAppearance::Hover;

// Fields of every hover run: scale, scaleX, scaleY, y, rotation.
KeyframeRun hoverRun(Hover style) {
    auto cubics = [](std::initializer_list<std::pair<double, double>> frames) {
        KeyframeTrack track;
        for (const auto& [value, duration] : frames)
            track.push_back(Keyframe::cubic(value, duration));
        return track;
    };
    switch (style) {
    case Hover::bounce:
        // Tracks that move together have equal total lengths, so they settle at the same moment:
        // here 0.135 + 0.1125 + 0.09 + 0.1125 = 0.45 s for both scale and y.
        return KeyframeRun({1, 1, 1, 0, 0},
                           {cubics({{1.18, 0.135}, {0.96, 0.1125}, {1.06, 0.09}, {1.08, 0.1125}}),
                            {},
                            {},
                            cubics({{-5, 0.135}, {1, 0.1125}, {-2, 0.09}, {0, 0.1125}}),
                            {}});
    case Hover::wiggle:
        return KeyframeRun({1.12, 1, 1, 0, 0},
                           {cubics({{1.15, 0.1}, {1.15, 0.1}, {1.13, 0.1}, {1.12, 0.2}}),
                            {},
                            {},
                            {},
                            cubics({{-12, 0.1}, {10, 0.1}, {-6, 0.1}, {3, 0.1}, {0, 0.1}})});
    case Hover::jelly:
        return KeyframeRun(
            {1, 1, 1, 0, 0},
            {{},
             cubics({{1.25, 0.1375}, {0.88, 0.1375}, {1.1, 0.11}, {0.97, 0.0825}, {1.08, 0.0825}}),
             cubics({{0.85, 0.1375}, {1.18, 0.1375}, {0.95, 0.11}, {1.04, 0.0825}, {1.08, 0.0825}}),
             {},
             {}});
    case Hover::shine:
        // Field 0 carries the sweep's progress here, not a scale, which is why it starts at 0.
        // Only sweep reads it under this style; glyph leaves the scale at 1.
        return KeyframeRun({0, 1, 1, 0, 0}, {{Keyframe::move(0), Keyframe::linear(1, 0.5)}, {}, {}, {}, {}});
    default:
        return KeyframeRun({1, 1, 1, 0, 0}, {{}, {}, {}, {}, {}});
    }
}

} // namespace

HoverMotion::HoverMotion(BarAppearance::Hover style) : style_(style), run_(hoverRun(style)) {}

void HoverMotion::update(std::int64_t entry, double now) {
    run_.trigger(entry, now);
}

HoverTransform HoverMotion::glyph(bool active, double now) const {
    HoverTransform transform;
    // An inactive item gets the identity at once, even while its run is still going.
    if (!active) return transform;
    if (style_ == Hover::bounce) {
        transform.scale = run_.value(0, now);
        transform.y = run_.value(3, now);
    } else if (style_ == Hover::wiggle) {
        transform.scale = run_.value(0, now);
        transform.rotation = run_.value(4, now);
    }
    return transform;
}

HoverTransform HoverMotion::cell(bool active, double now) const {
    HoverTransform transform;
    if (style_ != Hover::jelly) return transform;
    transform.zIndex = active ? 2 : 1;
    if (!active) return transform;
    transform.scaleX = run_.value(1, now);
    transform.scaleY = run_.value(2, now);
    return transform;
}

std::pair<double, double> HoverMotion::sweep(bool active, double width, double now) const {
    if (style_ != Hover::shine) return {0, 0};
    const double progress = run_.value(0, now);
    // With width 100 the band shifts from -90 at progress 0 to 90 at progress 1. An inactive item
    // still gets a shift, but opacity 0 hides it.
    return {(2 * progress - 1) * width * 0.9, active ? 1.0 : 0.0};
}

double magnifyScale(BarAppearance::Hover style, double modelScale) {
    return style == Hover::subtle ? modelScale : 1;
}

Rect hoverRegion(BarAppearance::Hover style, const Rect& row) {
    const double extra = style == Hover::push ? 15 : 0;
    return {row.x - extra, row.y, row.width + 2 * extra, row.height};
}

double poofAngle(int i) {
    // Dots sit an eighth of a turn apart, the whole ring turned by 0.4 rad so that none lies
    // exactly on an axis.
    return i * 0.125 * 2 * M_PI + 0.4;
}

PoofFrame poofFrame(bool reduce, double progress) {
    const double p = std::isfinite(progress) ? progress : 0;
    PoofFrame frame;
    frame.pictureOpacity = 1 - p;
    frame.showsDots = !reduce;
    // With reduced motion the picture only fades; scale, blur and dots keep their defaults.
    if (reduce) return frame;
    frame.pictureScale = 1 + 0.25 * p;
    frame.pictureBlur = 6 * p;
    // The bound must match the size of the dots array. At p = 1 each dot is 26 points from the
    // centre, at half size and fully faded.
    for (int i = 0; i < 8; ++i)
        frame.dots[static_cast<std::size_t>(i)] = {26 * p * std::cos(poofAngle(i)),
                                                   26 * p * std::sin(poofAngle(i))};
    frame.dotScale = 1 - 0.5 * p;
    frame.dotOpacity = 1 - p;
    return frame;
}

PoofRun::PoofRun() : run_({0}, {{Keyframe::move(0), Keyframe::linear(1, 0.3)}}) {}

} // namespace BarEffects

} // namespace velmo
