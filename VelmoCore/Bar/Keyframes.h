#pragma once

// The motion kit of the bar's views: keyframe runs replayed whenever a trigger value changes, a
// damped spring, and the clock-driven redraw pacing. Times are seconds of one steady clock, which
// the views read from an injectable `Time::Clock` (`motionSeconds`). Pure values; each object is
// used from one thread (the main thread in the views).

#include "Base/Time.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace velmo {

// Seconds of the clock's monotonic reading.
double motionSeconds(const Time::Clock& clock);

struct Keyframe {
    enum class Kind {
        move,   // jump to the value
        linear, // reach it after `duration` along a straight line
        cubic,  // reach it along a smooth curve through the neighbouring keyframes
    };
    Kind kind = Kind::move;
    double value = 0;
    double duration = 0;

    static Keyframe move(double value) { return {Kind::move, value, 0}; }
    static Keyframe linear(double value, double duration) { return {Kind::linear, value, duration}; }
    static Keyframe cubic(double value, double duration) { return {Kind::cubic, value, duration}; }
};

using KeyframeTrack = std::vector<Keyframe>;

// The track's value `elapsed` seconds into a run that starts from `initial`. The cubic curve is a
// Catmull-Rom spline whose ends take the slope of their one neighbour.
double keyframeValue(const KeyframeTrack& track, double initial, double elapsed);
// How long one run of the track lasts.
double keyframeDuration(const KeyframeTrack& track);

// Several tracks played together from their initial values each time the trigger changes (up or
// down); a change during a run restarts it. The first trigger seen starts nothing: before the
// first run the initial values hold, after a run each field keeps its last keyframe's value.
class KeyframeRun {
public:
    KeyframeRun(std::vector<double> initial, std::vector<KeyframeTrack> tracks);

    // Reports the trigger's value at `now`.
    void trigger(std::int64_t token, double now);
    // The fields at `now`, one per track.
    std::vector<double> values(double now) const;
    double value(std::size_t field, double now) const;
    // True while a run is playing (a clock-driven view keeps redrawing).
    bool running(double now) const;

private:
    std::vector<double> initial_;
    std::vector<KeyframeTrack> tracks_;
    std::optional<std::int64_t> token_;
    std::optional<double> start_;
};

// A mass on a damped spring, given as the response (seconds of one undamped period) and the
// damping fraction (1: critically damped). Retargeting keeps the current position and velocity.
class Spring {
public:
    Spring(double response, double dampingFraction, double value = 0);

    void setTarget(double target, double now);
    // Jumps to `value` at rest.
    void reset(double value);
    double value(double now) const;
    double target() const { return target_; }
    // Within 0.001 of the target and nearly at rest.
    bool settled(double now) const;

private:
    double velocity(double now) const;

    double stiffnessRoot_; // angular frequency
    double damping_;
    double target_;
    double start_ = 0;
    double from_;
    double velocity_ = 0;
};

// Pacing of a clock-driven redraw: at most `maxRate` frames a second, none while paused (a paused
// timeline draws once when asked and then waits).
class Timeline {
public:
    explicit Timeline(double maxRate = 30) : interval_(1 / maxRate) {}

    void setPaused(bool paused) { paused_ = paused; }
    bool paused() const { return paused_; }
    // When the next frame is due after one drawn at `drawnAt`; nothing while paused.
    std::optional<double> nextFrame(double drawnAt) const;
    double interval() const { return interval_; }

private:
    double interval_;
    bool paused_ = false;
};

} // namespace velmo
