/*
 * Evaluates keyframe tracks and springs as functions of a time the caller passes in, so nothing
 * advances between calls. KeyframeRun stores the start time of its last trigger and reads its
 * tracks through keyframeValue; Spring stores the position, velocity and time of its last
 * retargeting and computes from those. Times handed to one object must come from the same
 * timeline, in seconds, as motionSeconds gives.
 */
#include "Bar/Keyframes.h"

#include <cmath>

namespace velmo {

double motionSeconds(const Time::Clock& clock) {
    return static_cast<double>(clock.monotonicNow()) / 1e9;
}

namespace {

struct Anchor {
    double value;
    double duration;
    Keyframe::Kind kind;
};

// Turns the track into points whose duration is the time taken to reach them from the previous
// one. Moves and frames without a positive finite duration become jumps.
std::vector<Anchor> anchors(const KeyframeTrack& track, double initial) {
    std::vector<Anchor> points{{initial, 0, Keyframe::Kind::move}};
    for (const Keyframe& frame : track) {
        const double duration = std::isfinite(frame.duration) && frame.duration > 0 ? frame.duration : 0;
        if (frame.kind == Keyframe::Kind::move || duration == 0) {
            // A jump after another jump, or at the start, overwrites it: `initial` 0 followed by a
            // move to 5 leaves a single point of 5.
            if (points.back().duration == 0)
                points.back().value = frame.value;
            else
                points.push_back({frame.value, 0, Keyframe::Kind::move});
        } else {
            points.push_back({frame.value, duration, frame.kind});
        }
    }
    return points;
}

double hermite(double p0, double p1, double m0, double m1, double u) {
    const double u2 = u * u;
    const double u3 = u2 * u;
    return (2 * u3 - 3 * u2 + 1) * p0 + (u3 - 2 * u2 + u) * m0 + (-2 * u3 + 3 * u2) * p1 + (u3 - u2) * m1;
}

} // namespace

double keyframeValue(const KeyframeTrack& track, double initial, double elapsed) {
    const std::vector<Anchor> points = anchors(track, initial);
    double time = std::isfinite(elapsed) ? elapsed : 0;
    if (time < 0) return points.front().value;
    for (std::size_t i = 1; i < points.size(); ++i) {
        const Anchor& to = points[i];
        const double from = points[i - 1].value;
        if (to.duration == 0) continue;
        if (time < to.duration) {
            const double u = time / to.duration;
            if (to.kind == Keyframe::Kind::linear) return from + (to.value - from) * u;
            // Slopes are half the difference of the neighbouring values, with the segment's own
            // end standing in for a missing neighbour. From 0 to 10 and back to 0, the first
            // segment has slopes 5 and 0 and passes 5.625 at its middle.
            const double before = i >= 2 ? points[i - 2].value : from;
            const double after = i + 1 < points.size() ? points[i + 1].value : to.value;
            return hermite(from, to.value, (to.value - before) / 2, (after - from) / 2, u);
        }
        time -= to.duration;
    }
    return points.back().value;
}

double keyframeDuration(const KeyframeTrack& track) {
    double total = 0;
    for (const Keyframe& frame : track)
        if (frame.kind != Keyframe::Kind::move && std::isfinite(frame.duration) && frame.duration > 0)
            total += frame.duration;
    return total;
}

KeyframeRun::KeyframeRun(std::vector<double> initial, std::vector<KeyframeTrack> tracks)
    : initial_(std::move(initial)), tracks_(std::move(tracks)) {
    initial_.resize(tracks_.size(), 0);
}

void KeyframeRun::trigger(std::int64_t token, double now) {
    // The first token is only recorded; a run starts when a later one differs, and restarts even
    // if still in progress.
    if (!token_) {
        token_ = token;
        return;
    }
    if (*token_ == token) return;
    token_ = token;
    start_ = now;
}

double KeyframeRun::value(std::size_t field, double now) const {
    if (field >= tracks_.size()) return 0;
    if (!start_) return initial_[field];
    return keyframeValue(tracks_[field], initial_[field], now - *start_);
}

std::vector<double> KeyframeRun::values(double now) const {
    std::vector<double> result;
    result.reserve(tracks_.size());
    for (std::size_t field = 0; field < tracks_.size(); ++field)
        result.push_back(value(field, now));
    return result;
}

bool KeyframeRun::running(double now) const {
    if (!start_) return false;
    double longest = 0;
    for (const KeyframeTrack& track : tracks_)
        longest = std::max(longest, keyframeDuration(track));
    return now - *start_ < longest;
}

Spring::Spring(double response, double dampingFraction, double value)
    : stiffnessRoot_(2 * M_PI / (response > 0 ? response : 1)), damping_(std::max(0.0, dampingFraction)),
      target_(value), from_(value) {}

void Spring::setTarget(double target, double now) {
    // Value and velocity are read while from_, start_ and target_ still describe the old motion;
    // changing one earlier would make the spring jump.
    const double current = value(now);
    velocity_ = velocity(now);
    from_ = current;
    start_ = now;
    target_ = target;
}

void Spring::reset(double value) {
    // start_ may stay: with no displacement and no velocity the value is the target at any time.
    target_ = from_ = value;
    velocity_ = 0;
}

// x(t) = target + displacement(t): the damped oscillator's solution from the displacement and
// velocity it had at its last retargeting.
double Spring::value(double now) const {
    const double t = std::max(0.0, now - start_);
    const double x0 = from_ - target_;
    const double v0 = velocity_;
    const double w = stiffnessRoot_;
    // At 1, wd would be 0 and divide by zero, so 1 and above take the critically damped form.
    if (damping_ < 1) {
        const double wd = w * std::sqrt(1 - damping_ * damping_);
        const double decay = std::exp(-damping_ * w * t);
        return target_ + decay * (x0 * std::cos(wd * t) + (v0 + damping_ * w * x0) / wd * std::sin(wd * t));
    }
    const double decay = std::exp(-w * t);
    return target_ + decay * (x0 + (v0 + w * x0) * t);
}

double Spring::velocity(double now) const {
    const double step = 1e-4;
    return (value(now + step) - value(now)) / step;
}

bool Spring::settled(double now) const {
    // Speed counts too, because an oscillating spring crosses its target while still moving.
    return std::abs(value(now) - target_) < 1e-3 && std::abs(velocity(now)) < 1e-2;
}

std::optional<double> Timeline::nextFrame(double drawnAt) const {
    if (paused_) return std::nullopt;
    return drawnAt + interval_;
}

} // namespace velmo
