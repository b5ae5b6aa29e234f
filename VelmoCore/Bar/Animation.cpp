#include "Bar/Animation.h"

#include <algorithm>
#include <cmath>

namespace velmo {

namespace {

using Curve = BarAnimation::Curve;

// Within this of the target a spring counts as at rest and stands on the target.
constexpr double restTolerance = 1e-3;
// Clock readings this close to the end count as the end (seconds made from whole nanoseconds).
constexpr double timeSlack = 1e-9;
// A spring that has not come to rest by then is put on its target.
constexpr double longestSpring = 10;

// The x and y of a cubic curve from (0, 0) to (1, 1) with control points (x1, y1), (x2, y2).
double bezier(double s, double p1, double p2) {
    const double u = 1 - s;
    return 3 * u * u * s * p1 + 3 * u * s * s * p2 + s * s * s;
}

double bezierAt(double fraction, double x1, double y1, double x2, double y2) {
    // x grows with s on these curves, so halving finds the s of a given x.
    double low = 0;
    double high = 1;
    for (int round = 0; round < 40; ++round) {
        const double middle = (low + high) / 2;
        if (bezier(middle, x1, x2) < fraction)
            low = middle;
        else
            high = middle;
    }
    return bezier((low + high) / 2, y1, y2);
}

struct SpringTerms {
    double omega;
    double zeta;
};

SpringTerms terms(const BarAnimation& animation) {
    const double response = animation.response > 0 ? animation.response : 0.5;
    return {2 * M_PI / response, std::max(0.0, animation.dampingFraction)};
}

// Displacement from the target `t` seconds after a start at displacement x0 with speed v0.
double springOffset(SpringTerms s, double x0, double v0, double t) {
    if (s.zeta < 1) {
        const double wd = s.omega * std::sqrt(1 - s.zeta * s.zeta);
        const double decay = std::exp(-s.zeta * s.omega * t);
        return decay * (x0 * std::cos(wd * t) + (v0 + s.zeta * s.omega * x0) / wd * std::sin(wd * t));
    }
    if (s.zeta == 1) return std::exp(-s.omega * t) * (x0 + (v0 + s.omega * x0) * t);
    const double root = s.omega * std::sqrt(s.zeta * s.zeta - 1);
    const double r1 = -s.zeta * s.omega + root;
    const double r2 = -s.zeta * s.omega - root;
    const double c2 = (v0 - r1 * x0) / (r2 - r1);
    const double c1 = x0 - c2;
    return c1 * std::exp(r1 * t) + c2 * std::exp(r2 * t);
}

// The largest the displacement can still be from `t` on: the decaying envelope of the motion.
double springEnvelope(SpringTerms s, double x0, double v0, double t) {
    if (s.zeta < 1) {
        const double wd = s.omega * std::sqrt(1 - s.zeta * s.zeta);
        const double b = (v0 + s.zeta * s.omega * x0) / wd;
        return std::exp(-s.zeta * s.omega * t) * std::hypot(x0, b);
    }
    // Overdamped and critical motions no longer turn after their peak; their size then shrinks.
    const double step = 1.0 / 240;
    double largest = 0;
    for (double at = t; at <= t + 0.25; at += step)
        largest = std::max(largest, std::abs(springOffset(s, x0, v0, at)));
    return largest;
}

} // namespace

bool BarAnimation::snaps() const {
    switch (curve) {
    case Curve::none:
        return true;
    case Curve::spring:
        return response <= 0 && delay <= 0;
    case Curve::easeIn:
    case Curve::easeOut:
    case Curve::easeInOut:
        return duration <= 0 && delay <= 0;
    }
    return true;
}

double easedFraction(Curve curve, double fraction) {
    const double f = std::isnan(fraction) ? 1 : std::clamp(fraction, 0.0, 1.0);
    if (f == 0 || f == 1) return f;
    switch (curve) {
    case Curve::easeIn:
        return bezierAt(f, 0.42, 0, 1, 1);
    case Curve::easeOut:
        return bezierAt(f, 0, 0, 0.58, 1);
    case Curve::easeInOut:
        return bezierAt(f, 0.42, 0, 0.58, 1);
    case Curve::none:
    case Curve::spring:
        break;
    }
    return f;
}

AnimatedValue::AnimatedValue(double value) : from_(value), to_(value) {}

void AnimatedValue::jump(double value) {
    if (std::isnan(value)) return;
    animation_ = BarAnimation::snap();
    from_ = to_ = value;
    velocity_ = 0;
    start_ = restsAt_ = 0;
}

void AnimatedValue::animate(double target, const BarAnimation& animation, double now) {
    if (std::isnan(target) || target == to_) return;
    if (animation.snaps()) {
        jump(target);
        return;
    }
    const double current = value(now);
    const double speed = velocity(now);
    animation_ = animation;
    from_ = current;
    to_ = target;
    start_ = now + std::max(0.0, animation.delay);
    if (animation.curve != Curve::spring) {
        velocity_ = 0;
        restsAt_ = start_ + std::max(0.0, animation.duration);
        return;
    }
    velocity_ = speed;
    const SpringTerms s = terms(animation);
    const double x0 = from_ - to_;
    double t = 0;
    while (t < longestSpring && springEnvelope(s, x0, velocity_, t) >= restTolerance)
        t += 1.0 / 120;
    restsAt_ = start_ + t;
}

double AnimatedValue::value(double now) const {
    if (now >= restsAt_ - timeSlack) return to_;
    if (now <= start_) return from_;
    const double t = now - start_;
    if (animation_.curve == Curve::spring)
        return to_ + springOffset(terms(animation_), from_ - to_, velocity_, t);
    const double fraction = animation_.duration > 0 ? t / animation_.duration : 1;
    return from_ + (to_ - from_) * easedFraction(animation_.curve, fraction);
}

double AnimatedValue::velocity(double now) const {
    if (!moving(now) || now < start_) return 0;
    const double step = 1e-4;
    return (value(now + step) - value(now)) / step;
}

bool AnimatedValue::moving(double now) const {
    return now < restsAt_ - timeSlack;
}

} // namespace velmo
