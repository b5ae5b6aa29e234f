#pragma once

// How the bar's views move from one value to the next: `BarAnimation` names the motion of a change
// (a timing curve over a duration, a damped spring, or a snap), and `AnimatedValue` plays it out
// on the clock. The views retarget their values whenever the model changes and read them at every
// frame; a value at rest asks for no frame. Times are seconds of one steady clock. Pure values;
// each object is used from one thread (the main thread in the views).

#include <optional>

namespace velmo {

// How a change is animated: an easing curve over a duration, or a spring; `none` snaps.
struct BarAnimation {
    enum class Curve { none, easeIn, easeOut, easeInOut, spring };
    Curve curve = Curve::none;
    double duration = 0; // seconds, for the easing curves
    double response = 0; // seconds, for springs
    double dampingFraction = 0;
    double delay = 0; // seconds
    static BarAnimation snap() { return {}; }
    static BarAnimation ease(Curve curve, double duration, double delay = 0) {
        return {curve, duration, 0, 0, delay};
    }
    static BarAnimation springy(double response, double damping, double delay = 0) {
        return {Curve::spring, 0, response, damping, delay};
    }
    // True when the change takes no time at all.
    bool snaps() const;
    friend bool operator==(const BarAnimation&, const BarAnimation&) = default;
};

// The eased fraction of an easing curve at `fraction` (0 ... 1, clamped) of its duration: the
// standard cubic curves (ease-in 0.42, 0, 1, 1; ease-out 0, 0, 0.58, 1; both 0.42, 0, 0.58, 1).
// `spring` and `none` give the fraction itself.
double easedFraction(BarAnimation::Curve curve, double fraction);

// One number moving to its target. A new target starts from where the value is at that moment;
// a spring also keeps its speed, so a retarget in flight bends the motion instead of jumping. A
// delay holds the value where it was until it runs out. Not-a-number targets are ignored.
class AnimatedValue {
public:
    explicit AnimatedValue(double value = 0);

    // Moves to `target` under `animation` from `now`; a target equal to the current one changes
    // nothing, so a running motion is not restarted by the same value.
    void animate(double target, const BarAnimation& animation, double now);
    // Stands at `value` at once.
    void jump(double value);

    double value(double now) const;
    double target() const { return to_; }
    // True until the motion has come to rest (a spring within a thousandth of its target).
    bool moving(double now) const;

private:
    double velocity(double now) const;

    BarAnimation animation_;
    double from_;
    double to_;
    double start_ = 0;
    double velocity_ = 0;
    double restsAt_ = 0;
};

} // namespace velmo
